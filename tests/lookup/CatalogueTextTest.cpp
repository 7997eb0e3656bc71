/*
 * Checks the decoding of catalogue text with tables of encoded and expected strings. A character
 * is shifted up by 3 plus the last decimal digit of the character decoded before it. U+0001,
 * called E in the row names, makes the next character stand as it is. A shift past 32767 makes the
 * whole decoding fail.
 */
#include "lookup/CatalogueText.h"

#include <QTest>

Q_DECLARE_METATYPE(std::optional<QString>)

class CatalogueTextTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The digit is that of the code read as a signed 16-bit number, without the sign: 0x9000 is
    // 36864 - 65536 = -28672, so 2. Read as unsigned it would be 4.
    void runningDigit_data() {
        QTest::addColumn<int>("unit");
        QTest::addColumn<int>("digit");
        QTest::newRow("U+9000 from its negative code") << 0x9000 << 2;
        QTest::newRow("'5' is 53") << 0x35 << 3;
        QTest::newRow("U+8000 is -32768") << 0x8000 << 8;
        QTest::newRow("U+FFFF is -1") << 0xFFFF << 1;
        QTest::newRow("U+7FFF") << 0x7FFF << 7;
        QTest::newRow("zero") << 0 << 0;
    }
    void runningDigit() {
        QFETCH(int, unit);
        QFETCH(int, digit);
        QCOMPARE(CatalogueRunningDigit(char16_t(unit)), digit);
    }

    void decode_data() {
        QTest::addColumn<QString>("encoded");
        // R() means that decoding failed, while R(QString()) is a success with an empty text.
        QTest::addColumn<std::optional<QString>>("decoded");
        using R = std::optional<QString>;
        // p1 = c1 + 3, p2 = c2 + 3 + R(p1), p3 = c3 + 3 + R(p2)
        QTest::newRow("c1 c2 c3") << u"abc"_qs << R(u"deg"_qs); // 97+3, 98+3+0, 99+3+1
        QTest::newRow("chinese") << u"\u4E2D\u6587x"_qs
                                 << R(u"\u4E30\u6590{"_qs); // 20016 (6), 25991+3+6, 120+3+0
        QTest::newRow("empty") << QString() << R(QString());
        // The literal is split because a hex escape takes in every hex digit after it: "\x01Ab"
        // would be one character.
        QTest::newRow("starts with E") << u"\x01"
                                          "Ab"_qs
                                       << R(u"Aj"_qs); // 98+3+5
        QTest::newRow("run of E acts as one") << u"x\x01\x01\x01yz"_qs << R(u"{y~"_qs);
        QTest::newRow("E at the end") << u"ab\x01"_qs << R(u"de"_qs);
        QTest::newRow("only E") << u"\x01\x01"_qs << R(QString());
        QTest::newRow("digit of U+9000 is 2") << u"\x01\u9000"
                                                 "a"_qs
                                              << R(u"\u9000f"_qs);
        QTest::newRow("negative code shifts") << u"\u9000"_qs << R(u"\u9003"_qs);
        QTest::newRow("negative code crosses zero") << u"\x01"
                                                       "a\uFFFF"_qs
                                                    << R(u"a\t"_qs); // -1+3+7
        QTest::newRow("literal then shifted") << u"a\x01"
                                                 "bc"_qs
                                              << R(u"dbn"_qs); // 99+3+8
        QTest::newRow("up to 32767") << u"\u7FFC"_qs << R(u"\u7FFF"_qs);
        QTest::newRow("overflow of the first") << u"\u7FFD"_qs << R();
        // The tab is literal and gives digit 9, so 32756 + 3 + 9 = 32768, one too many. The next
        // row starts one lower and just fits.
        QTest::newRow("overflow by the running digit") << u"\x01\t\u7FF4"_qs << R(); // +3+9
        QTest::newRow("just below with the digit") << u"\x01\t\u7FF3"_qs << R(u"\t\u7FFF"_qs);
        QTest::newRow("literal is never shifted") << u"\x01\u7FFF"_qs << R(u"\u7FFF"_qs);
        // What was decoded before the overflow is dropped too.
        QTest::newRow("overflow late in the text") << u"abc\u7FFE"_qs << R();
    }
    void decode() {
        QFETCH(QString, encoded);
        QFETCH(std::optional<QString>, decoded);
        QCOMPARE(DecodeCatalogueText(encoded), decoded);
    }
};

QTEST_GUILESS_MAIN(CatalogueTextTest)
#include "CatalogueTextTest.moc"
