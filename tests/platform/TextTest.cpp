/*
 * Pins down the text functions mostly through tables of input and expected output. Positions count
 * from 1, slices are clipped to the text, and the parsers accept only a narrow set of spellings.
 * Each slot ending in _data fills the rows that QTest then feeds one by one to the slot of the
 * same name. Where a parser must refuse, the table holds a marker no accepted row uses, -1 or an
 * empty string, and the test turns it into a check that no value came back.
 */
#include "platform/Text.h"

#include <QTest>

class TextTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void position_data() {
        QTest::addColumn<QString>("t");
        QTest::addColumn<QString>("p");
        QTest::addColumn<int>("pos");
        // "ca" begins at index 2, which is position 3 when counting from 1. That leaves 0 free to
        // mean absent.
        QTest::newRow("found") << u"abcabc"_qs << u"ca"_qs << 3;
        QTest::newRow("first char") << u"abc"_qs << u"a"_qs << 1;
        QTest::newRow("absent") << u"abc"_qs << u"x"_qs << 0;
        QTest::newRow("case differs") << u"Http"_qs << u"http"_qs << 0;
        // An empty text contains nothing, not even the empty pattern, while in a non-empty text
        // the empty pattern is found at 1. The emptiness of the text therefore has to be decided
        // first.
        QTest::newRow("empty text contains nothing") << QString() << QString() << 0;
        QTest::newRow("empty text, pattern") << QString() << u"a"_qs << 0;
        QTest::newRow("empty pattern is at 1") << u"abc"_qs << QString() << 1;
        // The two Chinese characters take one UTF-16 unit each and the emoji takes two, so x is
        // the fifth unit although it is the fourth character.
        QTest::newRow("code units, not letters") << u"中文\U0001F600x"_qs << u"x"_qs << 5;
    }
    void position() {
        QFETCH(QString, t);
        QFETCH(QString, p);
        QFETCH(int, pos);
        QCOMPARE(text::Pos(t, p), pos);
        // Contains has to agree with Pos in every row, including the ones with an empty text or
        // pattern.
        QCOMPARE(text::Contains(t, p), pos > 0);
    }

    void slices_data() {
        QTest::addColumn<QString>("t");
        QTest::addColumn<int>("s");
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("right");
        QTest::addColumn<QString>("mid");
        // The start counts from 1 as well: three characters from position 2 of "abcdef" are "bcd".
        QTest::newRow("inside") << u"abcdef"_qs << 2 << 3 << u"abc"_qs << u"def"_qs << u"bcd"_qs;
        // A count beyond the end is cut to what is there: Left and Right give the whole text, and
        // Mid gives the single character from position 2 on.
        QTest::newRow("too many") << u"ab"_qs << 2 << 5 << u"ab"_qs << u"ab"_qs << u"b"_qs;
        QTest::newRow("zero") << u"ab"_qs << 1 << 0 << QString() << QString() << QString();
        // Only Mid uses the start. Position 3 lies behind a text of two characters and gives an
        // empty string, while Left and Right still return one character each.
        QTest::newRow("start past end") << u"ab"_qs << 3 << 1 << u"a"_qs << u"b"_qs << QString();
    }
    void slices() {
        QFETCH(QString, t);
        QFETCH(int, s);
        QFETCH(int, n);
        QFETCH(QString, left);
        QFETCH(QString, right);
        QFETCH(QString, mid);
        QCOMPARE(text::Left(t, n), left);
        QCOMPARE(text::Right(t, n), right);
        QCOMPARE(text::Mid(t, s, n), mid);
    }

    void trimming_data() {
        QTest::addColumn<QString>("t");
        QTest::addColumn<QString>("trimmed");
        QTest::addColumn<bool>("blank");
        QTest::newRow("spaces") << u"  a b  "_qs << u"a b"_qs << false;
        QTest::newRow("tabs survive") << u"\ta\t"_qs << u"\ta\t"_qs << false;
        // Only the outer spaces go. The line break that remains is text, so the value is not
        // blank.
        QTest::newRow("line breaks survive") << u" \r\n "_qs << u"\r\n"_qs << false;
        QTest::newRow("only spaces") << u"   "_qs << QString() << true;
        QTest::newRow("empty") << QString() << QString() << true;
        QTest::newRow("ideographic space stays") << u"\u3000x"_qs << u"\u3000x"_qs << false;
    }
    void trimming() {
        QFETCH(QString, t);
        QFETCH(QString, trimmed);
        QFETCH(bool, blank);
        QCOMPARE(text::Trim(t), trimmed);
        QCOMPARE(text::IsBlank(t), blank);
    }

    // What a pasted address loses: spaces, tabs and line breaks at both ends, nothing inside.
    void trimmingBlanks_data() {
        QTest::addColumn<QString>("t");
        QTest::addColumn<QString>("trimmed");
        QTest::newRow("spaces") << u"  a b  "_qs << u"a b"_qs;
        QTest::newRow("tabs") << u"\ta\t"_qs << u"a"_qs;
        QTest::newRow("line breaks") << u"\r\na\r\n"_qs << u"a"_qs;
        // The tab between the letters stays while the mixed run at either end is removed
        // completely, in whatever order its characters come.
        QTest::newRow("mixed") << u" \t\r\n a\tb \n\t"_qs << u"a\tb"_qs;
        QTest::newRow("only blanks") << u" \t\r\n"_qs << QString();
        QTest::newRow("other controls stay") << u"\x01a\x0b"_qs << u"\x01a\x0b"_qs;
        QTest::newRow("ideographic space stays") << u"\u3000x"_qs << u"\u3000x"_qs;
    }
    void trimmingBlanks() {
        QFETCH(QString, t);
        QFETCH(QString, trimmed);
        QCOMPARE(text::TrimBlanks(t), trimmed);
    }

    void replacing_data() {
        QTest::addColumn<QString>("t");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("result");
        // The search runs from the left: the first two letters become "b" and the single "a" left
        // over no longer matches, which gives "ba".
        QTest::newRow("non-overlapping") << u"aaa"_qs << u"aa"_qs << u"b"_qs << u"ba"_qs;
        // The replacement contains the searched text. The search has to go on behind what was
        // inserted, or it would find the same place again without end.
        QTest::newRow("inserted text not searched again")
            << u"class=x"_qs << u"class="_qs << u"class=\""_qs << u"class=\"x"_qs;
        // An empty search text leaves the input as it is, rather than matching between all the
        // characters.
        QTest::newRow("empty from") << u"abc"_qs << QString() << u"x"_qs << u"abc"_qs;
        QTest::newRow("to empty") << u"a^b^"_qs << u"^"_qs << QString() << u"ab"_qs;
    }
    void replacing() {
        QFETCH(QString, t);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, result);
        QCOMPARE(text::ReplaceAll(t, from, to), result);
    }

    void hex4_data() {
        QTest::addColumn<QString>("t");
        QTest::addColumn<int>("value"); // -1: not four hex digits
        QTest::newRow("lower") << u"4e2d"_qs << 0x4e2d;
        QTest::newRow("upper") << u"FFFF"_qs << 0xFFFF;
        // This row and the next two are four characters long, so the length alone does not rule
        // them out. Common number parsers take a prefix, a sign or leading blanks, so every
        // character has to be a hex digit.
        QTest::newRow("0x prefix") << u"0x1F"_qs << -1;
        QTest::newRow("sign") << u"+1FF"_qs << -1;
        QTest::newRow("blank") << u" 1FF"_qs << -1;
        QTest::newRow("short") << u"1FF"_qs << -1;
        QTest::newRow("letters") << u"00zz"_qs << -1;
    }
    void hex4() {
        QFETCH(QString, t);
        QFETCH(int, value);
        const auto parsed = text::ParseHex4(t);
        // The marker is negative and real values are not, so its sign says whether a result is
        // expected.
        QCOMPARE(parsed.has_value(), value >= 0);
        if (parsed)
            QCOMPARE(int(*parsed), value);
    }

    void wholeNumbers_data() {
        QTest::addColumn<QString>("t");
        QTest::addColumn<qint64>("value"); // -1: refused
        QTest::newRow("plain") << u"89"_qs << qint64(89);
        QTest::newRow("spaces") << u" 5 "_qs << qint64(5);
        QTest::newRow("leading zeros") << u"007"_qs << qint64(7);
        // Leading zeros do not count towards the length limit, so 29 digits with the value 5 are
        // accepted.
        QTest::newRow("leading zeros past 18 digits")
            << u"00000000000000000000000000005"_qs << qint64(5);
        // This value would still fit in 64 bits. It is refused for its 19 digits, not for an
        // overflow.
        QTest::newRow("19 digits") << u"1000000000000000000"_qs << qint64(-1);
        QTest::newRow("sign") << u"+5"_qs << qint64(-1);
        QTest::newRow("negative") << u"-1"_qs << qint64(-1);
        QTest::newRow("fraction") << u"5.0"_qs << qint64(-1);
        QTest::newRow("tab") << u"5\t"_qs << qint64(-1);
        QTest::newRow("empty") << QString() << qint64(-1);
        // Unicode counts this character as a digit too, so a test for digits in general would let
        // it through.
        QTest::newRow("full-width digit") << u"５"_qs << qint64(-1);
    }
    void wholeNumbers() {
        QFETCH(QString, t);
        QFETCH(qint64, value);
        const auto parsed = text::ParsePlainWholeNumber(t);
        QCOMPARE(parsed.has_value(), value >= 0);
        if (parsed)
            QCOMPARE(*parsed, value);
    }

    void decimals_data() {
        QTest::addColumn<QString>("t");
        QTest::addColumn<QString>("tenths"); // empty: not a number
        QTest::newRow("2.0") << u"2.0"_qs << u"20"_qs;
        QTest::newRow("2.04 rounds down") << u"2.04"_qs << u"20"_qs;
        // Tenths are the value times ten, rounded to a whole number: 2.05 gives 20.5 and then 21,
        // and -2.05 gives -21. Binary floating point cannot hold 2.05 exactly, so going through it
        // could tip such a halfway case either way.
        QTest::newRow("2.05 halfway away from zero") << u"2.05"_qs << u"21"_qs;
        QTest::newRow("-2.05") << u"-2.05"_qs << u"-21"_qs;
        QTest::newRow("2.1") << u"2.1"_qs << u"21"_qs;
        QTest::newRow("3") << u"3"_qs << u"30"_qs;
        QTest::newRow("spaces") << u" 12 "_qs << u"120"_qs;
        QTest::newRow("exponent") << u"2.15e1"_qs << u"215"_qs;
        // 5E-2 is 0.05, or half a tenth, which rounds away from zero to 1.
        QTest::newRow("negative exponent") << u"5E-2"_qs << u"1"_qs;
        QTest::newRow("leading point") << u".96"_qs << u"10"_qs;
        QTest::newRow("trailing point") << u"2."_qs << u"20"_qs;
        // Minus a tenth of a tenth rounds to zero, and the sign has to go with it: the text is
        // "0", not "-0".
        QTest::newRow("tiny negative") << u"-0.01"_qs << u"0"_qs;
        // Thirty digits fit in no built-in integer and would lose digits as a double, so the
        // result is exact only if the digits are kept.
        QTest::newRow("long") << u"123456789012345678901234567890"_qs
                              << u"1234567890123456789012345678900"_qs;
        QTest::newRow("abc") << u"abc"_qs << QString();
        QTest::newRow("inner space") << u"1 2"_qs << QString();
        QTest::newRow("12a") << u"12a"_qs << QString();
        QTest::newRow("inf") << u"inf"_qs << QString();
        QTest::newRow("nan") << u"nan"_qs << QString();
        QTest::newRow("hex") << u"0x10"_qs << QString();
        QTest::newRow("thousands") << u"1,000"_qs << QString();
        QTest::newRow("two points") << u"1.2.3"_qs << QString();
        QTest::newRow("bare exponent") << u"1e"_qs << QString();
        QTest::newRow("sign only") << u"-"_qs << QString();
        QTest::newRow("point only") << u"."_qs << QString();
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("tab around") << u"\t1"_qs << QString();
    }
    void decimals() {
        QFETCH(QString, t);
        QFETCH(QString, tenths);
        const auto parsed = text::ParseDecimalNumber(t);
        // An empty expected text means the input must be refused. Zero is no such case, as it is
        // written "0".
        QCOMPARE(parsed.has_value(), !tenths.isEmpty());
        if (parsed)
            QCOMPARE(text::TenthsRounded(*parsed), tenths);
    }

    void integerTextComparison() {
        QVERIFY(text::CompareIntegerTexts(u"21"_qs, u"20"_qs) > 0);
        // An alphabetical comparison would put "100" before "99", because 1 sorts before 9. The
        // length has to count before the digits do.
        QVERIFY(text::CompareIntegerTexts(u"100"_qs, u"99"_qs) > 0);
        QVERIFY(text::CompareIntegerTexts(u"-21"_qs, u"20"_qs) < 0);
        // Between two negative numbers the order of the digits turns round: 21 is larger than 20,
        // but -21 is smaller than -20. Only the sign of the result is checked, not its size.
        QVERIFY(text::CompareIntegerTexts(u"-21"_qs, u"-20"_qs) < 0);
        QCOMPARE(text::CompareIntegerTexts(u"20"_qs, u"20"_qs), 0);
    }
};

QTEST_APPLESS_MAIN(TextTest)
#include "TextTest.moc"
