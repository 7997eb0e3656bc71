#include "platform/CodePage936.h"
#include "platform/Text.h"

#include <QRandomGenerator>
#include <QStringDecoder>
#include <QTest>

namespace {
// The converter itself, over the whole body in one call: what the fast path must equal.
QString Reference(const QByteArray& bytes) {
    QStringDecoder decoder("windows-936", QStringDecoder::Flag::Stateless);
    return decoder.decode(bytes);
}

// Bytes where code page 936 has its corners: ASCII, lead bytes, trail bytes in the ASCII
// range, the single-byte 0x80 and 0xFF.
QByteArray RandomBytes(QRandomGenerator& random, int length) {
    static const unsigned char corners[] = {0x00, 0x20, 0x3F, 0x40, 0x41, 0x7E, 0x7F,
                                            0x80, 0x81, 0xA1, 0xB0, 0xD6, 0xFE, 0xFF};
    QByteArray bytes;
    for (int i = 0; i < length; ++i)
        bytes += random.bounded(2) ? char(corners[random.bounded(int(sizeof corners))])
                                   : char(random.bounded(256));
    return bytes;
}
} // namespace

class CodePage936Test : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void decodesLikeTheConverter_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("ascii") << QByteArray("<html>offer</html>");
        QTest::newRow("chinese") << QByteArray("\xD6\xD0\xCE\xC4");
        QTest::newRow("euro and 0xFF") << QByteArray("\x80 \xFF");
        QTest::newRow("lead byte at the end") << QByteArray("ab\xD6");
        QTest::newRow("lead before ascii") << QByteArray("\xD6"
                                                         "a\xD0\xCE");
        QTest::newRow("ascii-range trail") << QByteArray("\x81\x40\x81\x7E");
        QTest::newRow("trail 0x7F") << QByteArray("\x81\x7F"
                                                  "ab");
        QTest::newRow("two leads then end") << QByteArray("\xD6\xD6");
        QTest::newRow("nul inside") << QByteArray("a\0\xD6\xD0", 4);
    }
    void decodesLikeTheConverter() {
        QFETCH(QByteArray, bytes);
        QCOMPARE(DecodeCodePage936(bytes), Reference(bytes));
    }

    void randomBytesDecodeLikeTheConverter() {
        QRandomGenerator random(936);
        for (int round = 0; round < 20000; ++round) {
            const QByteArray bytes = RandomBytes(random, 1 + random.bounded(16));
            if (DecodeCodePage936(bytes) != Reference(bytes))
                QFAIL(qPrintable(u"differs on "_qs + QString::fromLatin1(bytes.toHex(' '))));
        }
    }

    void positionsMatchAPlainSearch() {
        QRandomGenerator random(42);
        const QString alphabet = u"ab<>访问受限了\u9000"_qs;
        auto randomText = [&](int length) {
            QString s;
            for (int i = 0; i < length; ++i)
                s += alphabet[random.bounded(int(alphabet.size()))];
            return s;
        };
        for (int round = 0; round < 20000; ++round) {
            const QString t = randomText(random.bounded(300));
            const QString p = randomText(1 + random.bounded(4));
            const qsizetype expected = t.isEmpty() ? 0 : t.indexOf(p) + 1;
            if (text::Pos(t, p) != expected)
                QFAIL(qPrintable(u"differs for "_qs + p + u" in "_qs + t));
        }
    }
};

QTEST_GUILESS_MAIN(CodePage936Test)
#include "CodePage936Test.moc"
