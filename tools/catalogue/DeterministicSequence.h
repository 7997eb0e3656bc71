// splitmix64: the same sequence of numbers on every platform and Qt version.
#pragma once

#include <QtGlobal>

class DeterministicSequence {
public:
    explicit DeterministicSequence(quint64 seed)
        : m_state(seed) {}
    quint64 Next() {
        quint64 z = (m_state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    int Below(int n) { return int(Next() % quint64(n)); }

private:
    quint64 m_state;
};
