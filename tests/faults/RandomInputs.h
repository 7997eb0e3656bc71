// Deterministic garbage for the fault tests: the same bytes on every run and platform.
#pragma once

#include <QByteArray>
#include <QRandomGenerator>

#include <iterator>

inline QByteArray RandomBytes(quint32 seed, qsizetype size) {
    QRandomGenerator random(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& b : bytes)
        b = char(random.bounded(256));
    return bytes;
}

// A service answer of random bytes behind the sentinel, cut into fields by "#" (the random
// bytes hold more of them), many fields being indices a table has, is near or overflows.
inline QByteArray RandomRuleTableAnswer(quint32 seed) {
    static const QByteArray indices[] = {"5",
                                         "07",
                                         "99",
                                         "100",
                                         "-1",
                                         " 12 ",
                                         "\t3",
                                         "",
                                         "0000000000000000000000000042",
                                         "18446744073709551621"};
    QRandomGenerator random(seed);
    QByteArray answer = "qomra#";
    for (int field = 0; field < 120; ++field) {
        if (random.bounded(2) == 0) {
            answer += indices[random.bounded(int(std::size(indices)))];
        } else {
            for (int n = random.bounded(12); n > 0; --n)
                answer += char(random.bounded(256));
        }
        answer += '#';
    }
    return answer;
}
