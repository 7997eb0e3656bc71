#include "lookup/TextExtraction.h"

#include <QTest>

// Makes the optional usable as a test column, which has to be a type known to Qt's meta-type
// system.
Q_DECLARE_METATYPE(std::optional<QString>)

class TextExtractionTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void extractByMarkers_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("field");
        const QString page = u"a<b>x<c>123</c>z"_qs;
        QTest::newRow("all three") << page << u"<b>"_qs << u"<c>"_qs << u"</c>"_qs << u"123"_qs;
        // A blank first marker is left out of the search, and the field is then found by the
        // second marker alone. A blank end marker, in contrast, gives an empty field.
        QTest::newRow("first blank") << page << QString() << u"<c>"_qs << u"</c>"_qs << u"123"_qs;
        QTest::newRow("first absent") << page << u"<q>"_qs << u"<c>"_qs << u"</c>"_qs << QString();
        QTest::newRow("end blank") << page << u"<b>"_qs << u"<c>"_qs << u"  "_qs << QString();
        QTest::newRow("all empty") << QString() << QString() << QString() << QString() << QString();
        // Were the two spaces searched for, the match would lie behind the first </c> and the
        // field would be 2; 1 shows that they count as blank.
        QTest::newRow("spaces-only first is skipped")
            << u"<c>1</c>  <c>2</c>"_qs << u"  "_qs << u"<c>"_qs << u"</c>"_qs << u"1"_qs;
        // Trimming serves only to decide whether a marker is blank. The search uses it as given,
        // and " <b>" with its space does not occur in the text.
        QTest::newRow("first searched untrimmed")
            << u"<b><c>5</c>"_qs << u" <b>"_qs << u"<c>"_qs << u"</c>"_qs << QString();
        // Each marker is looked for behind the one before it. Here <c> stands only ahead of <b>,
        // so there is no field, although all three markers occur.
        QTest::newRow("second only before first")
            << u"<c>1</c><b>x</c>"_qs << u"<b>"_qs << u"<c>"_qs << u"</c>"_qs << QString();
        QTest::newRow("end only before the markers")
            << u"</c><b><c>12"_qs << u"<b>"_qs << u"<c>"_qs << u"</c>"_qs << QString();
        // The nearest end marker closes the field, even at length zero; the 9 before the later
        // </c> is not picked up.
        QTest::newRow("end right after the markers")
            << u"<b><c></c>9</c>"_qs << u"<b>"_qs << u"<c>"_qs << u"</c>"_qs << QString();
        QTest::newRow("first occurrences win")
            << u"<b>1<c>2</c><b>3<c>4</c>"_qs << u"<b>"_qs << u"<c>"_qs << u"</c>"_qs << u"2"_qs;
        QTest::newRow("case matters") << page << u"<B>"_qs << u"<c>"_qs << u"</c>"_qs << QString();
        QTest::newRow("high code units") << u"\u9000\uFFFE12\uFFFF\u8000"_qs << u"\u9000"_qs
                                         << QString() << u"\uFFFF"_qs << u"\uFFFE12"_qs;
    }
    void extractByMarkers() {
        QFETCH(QString, text);
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, end);
        QFETCH(QString, field);
        // An absent marker and an empty field give the same result, since QCOMPARE treats null and
        // empty strings as equal.
        QCOMPARE(ExtractByMarkers(text, first, second, end), field);
    }

    void extractBetween_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("open");
        QTest::addColumn<QString>("close");
        QTest::addColumn<QString>("between");
        QTest::newRow("digits") << u"i12d34"_qs << u"i"_qs << u"d"_qs << u"12"_qs;
        QTest::newRow("nothing between") << u"id5"_qs << u"i"_qs << u"d"_qs << QString();
        // Unlike in ExtractByMarkers(), the close marker is not looked for behind the open one:
        // its first occurrence counts. In d1i2d that is the d in front of the i, so the result is
        // empty despite the later d.
        QTest::newRow("close before open") << u"d1i2d"_qs << u"i"_qs << u"d"_qs << QString();
        QTest::newRow("close before open, later")
            << u"xdi12d"_qs << u"i"_qs << u"d"_qs << QString();
        QTest::newRow("long markers") << u"<a>xy</a>"_qs << u"<a>"_qs << u"</a>"_qs << u"xy"_qs;
        QTest::newRow("open absent") << u"12d"_qs << u"i"_qs << u"d"_qs << QString();
        QTest::newRow("close absent") << u"i12"_qs << u"i"_qs << u"d"_qs << QString();
        QTest::newRow("empty text") << QString() << u"i"_qs << u"d"_qs << QString();
        // An empty open marker counts as found at the start with length zero, so everything before
        // c is returned.
        QTest::newRow("empty open is at 1") << u"abc"_qs << QString() << u"c"_qs << u"ab"_qs;
        // Both searches stop at the first a, which leaves nothing in between; X is not returned.
        QTest::newRow("same marker") << u"aXa"_qs << u"a"_qs << u"a"_qs << QString();
        QTest::newRow("high code units")
            << u"\uFFFF\u9000\u8000"_qs << u"\uFFFF"_qs << u"\u8000"_qs << u"\u9000"_qs;
    }
    void extractBetween() {
        QFETCH(QString, text);
        QFETCH(QString, open);
        QFETCH(QString, close);
        QFETCH(QString, between);
        QCOMPARE(ExtractBetween(text, open, close), between);
    }

    void decodeUnicodeEscapes_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<QString>>("decoded");
        using R = std::optional<QString>;
        QTest::newRow("one escape") << u"x\\u0041y"_qs << R(u"xAy"_qs);
        QTest::newRow("chinese") << u"\\u4e2d\\u6587 ok"_qs << R(u"中文 ok"_qs);
        QTest::newRow("upper-case digits") << u"\\u4E2D"_qs << R(u"中"_qs);
        QTest::newRow("capital U is no escape") << u"a\\U0041"_qs << R(u"a\\U0041"_qs);
        QTest::newRow("no escape") << u"plain 文本"_qs << R(u"plain 文本"_qs);
        // Empty input decodes to an empty string, which is a value and differs from R(), the
        // failed decoding.
        QTest::newRow("empty") << QString() << R(QString());
        QTest::newRow("FFFF") << u"\\uFFFF"_qs << R(u"\uFFFF"_qs);
        QTest::newRow("upper half passes through")
            << u"\u9000\\u0041\uFFFE"_qs << R(u"\u9000A\uFFFE"_qs);
        QTest::newRow("decoded backslash is not searched again")
            << u"\\u005cu0041"_qs << R(u"\\u0041"_qs);
        // A backslash does not protect the next one. The first stays as text and the second starts
        // the escape, giving \A.
        QTest::newRow("double backslash") << u"\\\\u0041"_qs << R(u"\\A"_qs);
        QTest::newRow("not hex") << u"\\u00zz"_qs << R();
        // This row and the next three hold four characters that a general hexadecimal parser such
        // as QString::toInt() may accept because of prefix, sign or leading blank. Only four
        // hexadecimal digits are allowed.
        QTest::newRow("0x prefix") << u"\\u0x41"_qs << R();
        QTest::newRow("plus sign") << u"\\u+041"_qs << R();
        QTest::newRow("minus sign") << u"\\u-041"_qs << R();
        QTest::newRow("leading blank") << u"\\u 041"_qs << R();
        // One bad escape discards the whole text, including the A already decoded.
        QTest::newRow("bad escape after a good one") << u"\\u0041\\u00g0"_qs << R();
        QTest::newRow("short escape swallows the next") << u"\\u12\\u0041"_qs << R();
        QTest::newRow("\\u at the very end") << u"ab\\u"_qs << R(u"ab\\u"_qs);
        QTest::newRow("\\u then two") << u"ab\\u12"_qs << R(u"ab\\u12"_qs);
        QTest::newRow("\\u then three") << u"\\u0041\\u123"_qs << R(u"A\\u123"_qs);
        QTest::newRow("\\u twice at the end") << u"x\\u\\u"_qs << R(u"x\\u\\u"_qs);
        QTest::newRow("exactly four at the end") << u"\\u0041"_qs << R(u"A"_qs);
    }
    void decodeUnicodeEscapes() {
        QFETCH(QString, text);
        QFETCH(std::optional<QString>, decoded);
        QCOMPARE(DecodeUnicodeEscapes(text), decoded);
    }

    void offerIdFromUrl_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("numberZero");
        QTest::addColumn<QString>("id");
        QTest::newRow("html") << u"http://m.vorlena.test/offer/12345.html"_qs << false
                              << u"12345"_qs;
        QTest::newRow("no dot") << u"https://m.vorlena.test/offer/678"_qs << false << u"678"_qs;
        // The identifier runs from behind offer/ to the next dot, so 12.3.html gives 12. The dots
        // in the host name come earlier and do not count.
        QTest::newRow("first dot")
            << u"http://m.vorlena.test/offer/12.3.html"_qs << false << u"12"_qs;
        // Lower-case "http" has to occur somewhere in the address, and "Https" does not contain
        // it.
        QTest::newRow("Https only")
            << u"Https://m.vorlena.test/offer/12345.html"_qs << true << QString();
        QTest::newRow("no offer/") << u"http://m.vorlena.test/item/1.html"_qs << true << QString();
        QTest::newRow("no http") << u"m.vorlena.test/offer/5.html"_qs << true << QString();
        QTest::newRow("http anywhere")
            << u"m.vorlena.test/offer/9.html?from=http"_qs << false << u"9"_qs;
        // An address of the right form without an identifier gives an empty text, not number zero;
        // number zero stands for a missing "http" or "offer/".
        QTest::newRow("nothing after") << u"http://m.vorlena.test/offer/"_qs << false << QString();
        QTest::newRow("dot first") << u"http://m.vorlena.test/offer/.html"_qs << false << QString();
        QTest::newRow("text zero") << u"http://m.vorlena.test/offer/0.html"_qs << false << u"0"_qs;
        QTest::newRow("first offer/")
            << u"http://a.test/offer/1/offer/2.html"_qs << false << u"1/offer/2"_qs;
        QTest::newRow("empty") << QString() << true << QString();
    }
    void offerIdFromUrl() {
        QFETCH(QString, url);
        QFETCH(bool, numberZero);
        QFETCH(QString, id);
        const OfferId result = OfferIdFromUrl(url);
        QCOMPARE(result.isNumberZero, numberZero);
        // For number zero the id column is only a filler, so the text is left unchecked.
        if (!numberZero)
            QCOMPARE(result.text, id);
        QCOMPARE(result == OfferId::NumberZero(), numberZero);
    }

    // Neither "0" nor an empty text may compare equal to number zero, or an offer with identifier
    // 0 would be taken for an unusable address.
    void numberZeroIsNotTheTextZero() {
        QVERIFY(OfferId::Text(u"0"_qs) != OfferId::NumberZero());
        QVERIFY(OfferId::Text(QString()) != OfferId::NumberZero());
    }

    void isNumericText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("numeric");
        QTest::newRow("spaces around") << u" 123 "_qs << true;
        QTest::newRow("leading zeros") << u"0012"_qs << true;
        QTest::newRow("negative decimal") << u"-1.5"_qs << true;
        QTest::newRow("plus") << u"+2"_qs << true;
        QTest::newRow("exponent") << u"1e5"_qs << true;
        QTest::newRow("signed exponent") << u"1.5E-3"_qs << true;
        QTest::newRow("point first") << u".5"_qs << true;
        QTest::newRow("point last") << u"5."_qs << true;
        // Blank input is no number: at least one digit is needed, which also rules out the point
        // alone further down.
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("two spaces") << u"  "_qs << false;
        QTest::newRow("letter after") << u"12a"_qs << false;
        QTest::newRow("inner space") << u"1 2"_qs << false;
        QTest::newRow("two points") << u"1.2.3"_qs << false;
        QTest::newRow("thousands") << u"1,000"_qs << false;
        QTest::newRow("hex") << u"0x1F"_qs << false;
        QTest::newRow("inf") << u"inf"_qs << false;
        QTest::newRow("nan") << u"nan"_qs << false;
        QTest::newRow("currency") << u"¥5"_qs << false;
        // Only spaces are trimmed from the ends, not other white space.
        QTest::newRow("tab is not trimmed") << u"\t5"_qs << false;
        QTest::newRow("exponent without digits") << u"1e"_qs << false;
        QTest::newRow("exponent alone") << u"e5"_qs << false;
        QTest::newRow("two signs") << u"--1"_qs << false;
        QTest::newRow("point alone") << u"."_qs << false;
        // These are digits to QChar::isDigit(), but only ASCII 0 to 9 may count.
        QTest::newRow("full-width digits") << u"１２"_qs << false;
    }
    void isNumericText() {
        QFETCH(QString, text);
        QFETCH(bool, numeric);
        QCOMPARE(IsNumericText(text), numeric);
    }

    void stripControlAndQuotes_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("stripped");
        QTest::newRow("quote and spaces") << u"  a\"b c  "_qs << u"ab c"_qs;
        // Spaces are trimmed first and the characters removed afterwards. The tab shields the
        // space behind it from trimming, and the space remains once the tab is gone.
        QTest::newRow("tab in front keeps the space") << u"\t x"_qs << u" x"_qs;
        QTest::newRow("spaces only") << u"   "_qs << QString();
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("every kind") << u"a\r\nb\tc'd\"e"_qs << u"abcde"_qs;
        QTest::newRow("not trimmed again") << u"\" a \""_qs << u" a "_qs;
        QTest::newRow("tab only") << u"\t"_qs << QString();
        QTest::newRow("other text stays") << u"中\u9000\uFFFF"_qs << u"中\u9000\uFFFF"_qs;
    }
    void stripControlAndQuotes() {
        QFETCH(QString, text);
        QFETCH(QString, stripped);
        QCOMPARE(StripControlAndQuotes(text), stripped);
    }
};

QTEST_GUILESS_MAIN(TextExtractionTest)
#include "TextExtractionTest.moc"
