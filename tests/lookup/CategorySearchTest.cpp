/*
 * Checks the search that lists categories whose readable path holds all the given texts, using the
 * single-identifier look-up as the yardstick. Texts come either from rows run through the real
 * encoder and decoded again, or from strings put together by hand where the layout matters. A
 * search result carries the matches, ordered by path and cut to a limit, and a total counted
 * before that cut. Several tests ask the look-up for each listed identifier and expect the same
 * path. One Linux test also measures how much memory a search adds.
 */
#include "lookup/CategorySearch.h"
#include "CatalogueEncoder.h"
#include "CategoryGenerator.h"
#include "lookup/CategoryLookup.h"
#include "lookup/SingleQuery.h"
#include "platform/CodePage936.h"

#include <QFile>
#include <QSet>
#include <QTest>

#include <algorithm>

namespace {

// Publish() fills this by position, so the prefix text has to stay the first field. Both are
// QStrings and the compiler would not notice a swap.
struct Texts {
    QString prefixText;
    QString categoryText;
};

Texts Publish(const QList<CategoryRow>& rows) {
    const PublishedCatalogue published = CatalogueEncoder().Publish(rows);
    // A refused fixture ends the whole run here with the encoder's message, instead of showing up
    // later as a puzzling search failure.
    if (!published.error.isEmpty())
        qFatal("fixture refused: %s", qPrintable(published.error));
    // The encoder returns file bytes in code page 936, while the search takes text, so both files
    // are decoded first.
    return {DecodeCodePage936(published.prefixFile), DecodeCodePage936(published.categoryFile)};
}

// Rows 1 and 2 differ only in the leaf. 23 is the tail of 123, and their leaves "Tent" and "TENT
// poles" differ in case. Row 3 stores a backslash, and row 6 has accented letters. The expected
// totals and orders below depend on these rows.
const QList<CategoryRow> kRows = {
    {1, u"1031910"_qs, u"服装^女装^连衣裙"_qs},
    {2, u"1031911"_qs, u"服装^女装^半身裙"_qs},
    {3, u"50012"_qs, u"数码^手机\\配件^贴膜"_qs},
    {4, u"23"_qs, u"Outdoor^Camping^Tent"_qs},
    {5, u"123"_qs, u"Outdoor^Camping^TENT poles"_qs},
    {6, u"88"_qs, u"Café^Crème soufflé"_qs},
    {7, u"777"_qs, u"测试^error类目"_qs},
    {8, u"778"_qs, u"测试^Error类目"_qs}, // the category line looks for "error" as it stands
    {9, u"779"_qs, u"测试err^or类目"_qs}, // "error" across levels reads "err==>or"
};

// Keeps the order of the result, so comparing these lines checks the sorting as well as the
// content.
QStringList Lines(const CategorySearchResult& result) {
    QStringList lines;
    for (const CategoryMatch& match : result.matches)
        lines << match.identifier + u'\t' + match.path;
    return lines;
}

// A record's stored leaf or prefix text, as the publisher writes it.
QString Encoded(const QString& plain, CatalogueEncoder::TextKind kind) {
    // Each call uses a new encoder, so nothing is carried over from one text to the next.
    CatalogueEncoder encoder;
    return encoder.EncodeText(plain, kind).text;
}

// Every character escaped: a valid encoding of any text.
QString L(const QString& plain) {
    QString out;
    for (QChar c : plain)
        out += QChar(u'\x01') + c;
    return out;
}

#ifdef Q_OS_LINUX
// The peak resident memory of this process in bytes since the last reset, or -1 where the
// system does not say.
qint64 PeakResidentBytes() {
    QFile status(u"/proc/self/status"_qs);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // A line such as "VmHWM:   5120 kB" loses its first six characters, is trimmed and split, and
    // gives 5120 * 1024 = 5242880 bytes.
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    }
    return -1;
}

// Writing "5" to clear_refs sets the peak back to the present resident size. False means the file
// could not be opened or the byte was not taken, and the caller then skips its test.
bool ResetPeakResidentBytes() {
    QFile clear(u"/proc/self/clear_refs"_qs);
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}
#endif

} // namespace

class CategorySearchTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void matches_data() {
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("one leaf") << QStringList{u"连衣裙"_qs}
                                  << QStringList{u"1031910\t服装==>女装==>连衣裙"_qs};
        // The order is that of UTF-16 units and not of identifiers: 半 (U+534A) comes before 连
        // (U+8FDE), so 1031911 is listed first.
        QTest::newRow("every text, sorted by path")
            << QStringList{u"服装"_qs, u"裙"_qs}
            << QStringList{u"1031911\t服装==>女装==>半身裙"_qs,
                           u"1031910\t服装==>女装==>连衣裙"_qs};
        // Each text has to occur somewhere in the joined path, in any order. The second one spans
        // the "==>" between two levels.
        QTest::newRow("texts in any order, across levels")
            << QStringList{u"连衣"_qs, u"装==>女"_qs}
            << QStringList{u"1031910\t服装==>女装==>连衣裙"_qs};
        // Case is ignored for matching but not for sorting: "TENT" comes before "Tent" because "E"
        // is below "e".
        QTest::newRow("Latin letters in either case")
            << QStringList{u"tENT"_qs}
            << QStringList{u"123\tOutdoor==>Camping==>TENT poles"_qs,
                           u"23\tOutdoor==>Camping==>Tent"_qs};
        QTest::newRow("accented Latin letters too")
            << QStringList{u"CRÈME SOUFFLÉ"_qs} << QStringList{u"88\tCafé==>Crème soufflé"_qs};
        QTest::newRow("a stored backslash reads as 、")
            << QStringList{u"手机、配件"_qs} << QStringList{u"50012\t数码==>手机、配件==>贴膜"_qs};
        // Row 777 also holds 测试 but is left out, since its path contains "error" in lower case.
        QTest::newRow("a path the category line would not show")
            << QStringList{u"测试"_qs}
            << QStringList{u"778\t测试==>Error类目"_qs, u"779\t测试err==>or类目"_qs};
        // The search reads the path as shown, so the stored separators in this row and the next
        // match nothing.
        QTest::newRow("not as a backslash") << QStringList{u"\\"_qs} << QStringList{};
        QTest::newRow("not as the stored ^") << QStringList{u"^"_qs} << QStringList{};
        QTest::newRow("no path holds both") << QStringList{u"女装"_qs, u"数码"_qs} << QStringList{};
        // One empty text spoils the whole query, even next to a text that does match.
        QTest::newRow("an empty text matches nothing")
            << QStringList{u"服装"_qs, QString()} << QStringList{};
        QTest::newRow("no text") << QStringList{} << QStringList{};
    }
    void matches() {
        QFETCH(QStringList, texts);
        QFETCH(QStringList, lines);
        const Texts t = Publish(kRows);
        // A limit of -1 returns all matches, which is why the total can be compared with the
        // number of lines below.
        const CategorySearchResult result =
            SearchCategories(t.prefixText, t.categoryText, texts, -1);
        QCOMPARE(Lines(result), lines);
        QCOMPARE(result.total, lines.size());
    }

    void limitKeepsTheFirstByPath() {
        const Texts t = Publish(kRows);
        const CategorySearchResult result =
            SearchCategories(t.prefixText, t.categoryText, {u"E"_qs}, 2);
        // Crème, Tent, TENT poles and the two paths with "Error" and "err==>or"; not the one with
        // "error"
        QCOMPARE(result.total, 5);
        // The limit is applied after sorting, and the total above still counts all five. "Café"
        // sorts before "Outdoor", and "TENT poles" before "Tent", so "Tent" is the first path cut
        // off.
        QCOMPARE(Lines(result), (QStringList{u"88\tCafé==>Crème soufflé"_qs,
                                             u"123\tOutdoor==>Camping==>TENT poles"_qs}));
        // A limit of 0 returns no matches, unlike -1.
        QCOMPARE(SearchCategories(t.prefixText, t.categoryText, {u"e"_qs}, 0).matches.size(), 0);
    }

    // Each identifier once, with the record and the prefix that the lookup would take.
    void recordsAsTheLookupReadsThem() {
        using Kind = CatalogueEncoder::TextKind;
        // Index 1 occurs twice, and nothing follows entry 2 to close it.
        const QString prefixText = u"i1d" + Encoded(u"上^"_qs, Kind::Prefix) + u"i1d" +
                                   Encoded(u"后^"_qs, Kind::Prefix) + u"i2d" +
                                   Encoded(u"末^"_qs, Kind::Prefix);
        // Identifier 5 occurs twice, 6 names the absent index 9, 8 names the unclosed entry 2, and
        // 7 has no "#".
        const QString categoryText =
            u"5*i1d" + Encoded(u"甲"_qs, Kind::Leaf) + u"#5*i1d" + Encoded(u"乙"_qs, Kind::Leaf) +
            u"#6*i9d" + Encoded(u"丙"_qs, Kind::Leaf) + u"#8*i2d" + Encoded(u"戊"_qs, Kind::Leaf) +
            u"#7*i1d" + Encoded(u"丁"_qs, Kind::Leaf);
        const auto search = [&](const QString& text) {
            return Lines(SearchCategories(prefixText, categoryText, {text}, -1));
        };
        QCOMPARE(search(u"甲"_qs), QStringList{u"5\t上==>甲"_qs}); // the first entry of index 1
        QCOMPARE(search(u"乙"_qs), QStringList{});                 // 5 is taken by its first record
        QCOMPARE(search(u"丙"_qs), QStringList{u"6\t丙"_qs});      // no entry 9: the leaf alone
        QCOMPARE(search(u"戊"_qs), QStringList{u"8\t戊"_qs});      // entry 2 has no "i" after it
        QCOMPARE(search(u"丁"_qs), QStringList{});                 // the last record lacks its "#"
        // The same paths as the lookup of each identifier gives.
        QCOMPARE(LookupCategoryPath(u"5"_qs, prefixText, categoryText).path, u"上==>甲"_qs);
        QCOMPARE(LookupCategoryPath(u"6"_qs, prefixText, categoryText).path, u"丙"_qs);
        QCOMPARE(LookupCategoryPath(u"8"_qs, prefixText, categoryText).path, u"戊"_qs);
        QVERIFY(!LookupCategoryPath(u"7"_qs, prefixText, categoryText).found);
    }

    // Identifiers and indexes are compared as the text they are: "05" is not "5", however
    // many records there are and however short each one is.
    void identifiersAsTextsOnShortRecords() {
        using Kind = CatalogueEncoder::TextKind;
        // Indexes 1 and 01 would be the same number but lead to different prefixes, so the path
        // shows which entry was taken.
        const QString prefixText = u"i1d" + Encoded(u"一^"_qs, Kind::Prefix) + u"i01d" +
                                   Encoded(u"零一^"_qs, Kind::Prefix) + u"i";
        const QString leaf = Encoded(u"甲"_qs, Kind::Leaf);
        QString categoryText;
        for (int k = 1; k <= 3000; ++k)
            categoryText += QString::number(k) + u"*i1d" + leaf + u'#';
        // Of these three records "05" and "005" are new, while the second "5" repeats one from the
        // loop and is ignored. That makes 3000 + 2 = 3002 matches.
        categoryText += u"05*i01d" + leaf + u"#5*i01d" + leaf + u"#005*i1d" + leaf + u'#';
        const CategorySearchResult all = SearchCategories(prefixText, categoryText, {u"甲"_qs}, -1);
        QCOMPARE(all.total, 3002);
        QSet<QString> identifiers;
        for (const CategoryMatch& match : all.matches)
            identifiers << match.identifier;
        QCOMPARE(identifiers.size(), 3002);
        QVERIFY(identifiers.contains(u"05"_qs) && identifiers.contains(u"005"_qs));
        const auto lines = [&](const QString& text) {
            return Lines(SearchCategories(prefixText, categoryText, {text}, -1));
        };
        // The repeated "5" also names index 01. It would be listed here if it replaced the first
        // record.
        QCOMPARE(lines(u"零一"_qs), QStringList{u"05\t零一==>甲"_qs});
        for (const QString& id : {u"5"_qs, u"05"_qs, u"005"_qs}) {
            QVERIFY(all.matches.end() !=
                    std::find_if(all.matches.begin(), all.matches.end(), [&](const auto& m) {
                        return m.identifier == id &&
                               m.path == LookupCategoryPath(id, prefixText, categoryText).path;
                    }));
        }
    }

    // On a catalogue of real size and shape, every match reads as the lookup gives it, and
    // every category whose looked-up path holds the text is among the matches.
    void agreesWithTheLookupOnAGeneratedCatalogue() {
        // The generated rows are kept because their identifiers are looked up one by one below, to
        // count the expected matches without using the search.
        const QList<CategoryRow> rows = GenerateCategories(3000);
        const Texts t = Publish(rows);
        QVERIFY(!t.categoryText.isEmpty());
        // The texts contain no Latin letters, so the plain contains() further down gives the same
        // answer as a search that ignores case.
        for (const QString& text : {u"、"_qs, u"==>"_qs, u"用品"_qs}) {
            const CategorySearchResult result =
                SearchCategories(t.prefixText, t.categoryText, {text}, -1);
            QVERIFY2(result.total > 0, qPrintable(text));
            QSet<QString> matched;
            for (const CategoryMatch& match : result.matches) {
                matched << match.identifier;
                QCOMPARE(match.path,
                         LookupCategoryPath(match.identifier, t.prefixText, t.categoryText).path);
            }
            qsizetype expected = 0;
            for (const CategoryRow& row : rows) {
                const CategoryLookup lookup =
                    LookupCategoryPath(row.identifier, t.prefixText, t.categoryText);
                // The search leaves out paths with "error", so the count has to leave them out
                // too. The check is case-sensitive: "Error" stays in.
                if (lookup.path.contains(text) && !lookup.path.contains(u"error")) {
                    ++expected;
                    QVERIFY2(matched.contains(row.identifier), qPrintable(row.identifier));
                }
            }
            // Each expected row was found among the matches above. Equal counts now show that the
            // search adds nothing beyond them.
            QCOMPARE(result.total, expected);
            // All of them, in order: by path, then by identifier as a number.
            const auto before = [](const CategoryMatch& a, const CategoryMatch& b) {
                if (a.path != b.path)
                    return a.path < b.path;
                // For digits without leading zeros, shorter means smaller: "23" comes before
                // "123", although plain text order would reverse them.
                if (a.identifier.size() != b.identifier.size())
                    return a.identifier.size() < b.identifier.size();
                return a.identifier < b.identifier;
            };
            QVERIFY(std::is_sorted(result.matches.cbegin(), result.matches.cend(), before));
        }
    }

    // Whatever the layout, `search` lists an identifier exactly when `category` finds a path
    // for it that the category line shows, and with that path.
    void agreesWithTheLookupOnOddLayouts_data() {
        QTest::addColumn<QString>("categoryText");
        QTest::addColumn<QString>("prefixText");
        QTest::addColumn<QStringList>("listed"); // sorted
        const QString a = L(u"甲"_qs);
        // Both entries are closed: the first by the "i" of entry 2, the second by the final "i".
        const QString entries = u"i1d"_qs + L(u"上^"_qs) + u"i2d"_qs + L(u"下^"_qs) + u'i';
        QTest::newRow("an identifier only inside a longer one")
            << u"15*i1d"_qs + a + u'#' << entries << QStringList{u"15"_qs};
        // Record 7 names index 1, and its leaf holds "5*i1d" as plain text. Record 8 has no "d",
        // so all of it is leaf, including the "3*".
        QTest::newRow("an identifier inside another record's text")
            << u"7*i1d5*i1d"_qs + a + u"#8*"_qs + a + u"3*"_qs + a + u'#' << entries
            << QStringList{u"7"_qs, u"8"_qs};
        // The expected list is sorted as text, which puts "123" before "23" and "9".
        QTest::newRow("records a line each")
            << u"\n23*i1d"_qs + a + u"#\r\n123*i1d"_qs + L(u"甲乙"_qs) + u"#\n\r9*"_qs + a + u'#'
            << entries << QStringList{u"123"_qs, u"23"_qs, u"9"_qs};
        QTest::newRow("records apart by blanks")
            << u" \t\n23*i1d"_qs + a + u"# \t123*i2d"_qs + L(u"甲乙"_qs) + u"#\r\n 9*"_qs + a +
                   u"#\n\t "_qs
            << entries << QStringList{u"123"_qs, u"23"_qs, u"9"_qs};
        QTest::newRow("a blank inside a record")
            << u"7*i1d 5*i1d"_qs + a + u"#\t8* 3*"_qs + a + u'#' << entries
            << QStringList{u"7"_qs, u"8"_qs};
        QTest::newRow("prefix entries apart by blanks")
            << u"5*i1d"_qs + a + u"#6*i2d"_qs + a + u'#'
            << u" \ni1d"_qs + L(u"上^"_qs) + u"\r\n\ti2d"_qs + L(u"下^"_qs) + u" i"_qs
            << QStringList{u"5"_qs, u"6"_qs};
        QTest::newRow("an identifier twice")
            << u"5*i1d"_qs + a + u"#5*i2d"_qs + a + u'#' << entries << QStringList{u"5"_qs};
        // The middle record has nothing before its "*" and is not listed.
        QTest::newRow("identifiers that are not digits")
            << u"ab*i1d"_qs + a + u"#*i1d"_qs + a + u"#1.5*"_qs + a + u'#' << entries
            << QStringList{u"1.5"_qs, u"ab"_qs};
        QTest::newRow("the last record without its #")
            << u"4*i1d"_qs + a + u"#6*i1d"_qs + a << entries << QStringList{u"4"_qs};
    }
    void agreesWithTheLookupOnOddLayouts() {
        QFETCH(QString, categoryText);
        QFETCH(QString, prefixText);
        // Each closed record in the table has 甲 in its path, so this search should list them all.
        // The check at the end relies on that: a row with a shown path lacking 甲 would fail there.
        const CategorySearchResult all = SearchCategories(prefixText, categoryText, {u"甲"_qs}, -1);
        QSet<QString> listed;
        for (const CategoryMatch& match : all.matches) {
            listed << match.identifier;
            QCOMPARE(LookupCategoryPath(match.identifier, prefixText, categoryText).path,
                     match.path);
        }
        // A QSet has no fixed order, so the values are sorted before they are compared with the
        // column.
        QStringList sorted = listed.values();
        sorted.sort();
        // QTEST compares with the "listed" column by name, so that column is not fetched above,
        // where the name is used for the set.
        QTEST(sorted, "listed");
        // Every text that stands before a "*" is an identifier that the look-up may take.
        for (qsizetype star = categoryText.indexOf(u'*'); star >= 0;
             star = categoryText.indexOf(u'*', star + 1)) {
            // Tries each ending of up to 12 characters before the star. For "15*" these are "15"
            // and "5", and further on also pieces with "#" or blanks in them, which should not be
            // found.
            for (qsizetype from = std::max<qsizetype>(0, star - 12); from < star; ++from) {
                const QString id = categoryText.mid(from, star - from);
                const CategoryLookup lookup = LookupCategoryPath(id, prefixText, categoryText);
                const bool shown = lookup.found && IsShownCategory(lookup.path);
                // Comparing for equality checks both directions: a shown identifier has to be
                // listed, and one that is not found or not shown must be absent.
                QVERIFY2(listed.contains(id) == shown, qPrintable(id));
            }
        }
    }

    // Records that share a prefix thousands of characters long: the search holds each
    // path as its prefix and its leaf, and joins them only for what it returns.
    void memoryFollowsTheCatalogueNotItsPaths() {
#ifndef Q_OS_LINUX
        QSKIP("peak resident memory is read from /proc");
#else
        QString upper;
        // Adds levels "Level0^", "Level1^" and so on until the text reaches 4000 characters, which
        // happens at Level456 with 4003.
        for (int k = 0; upper.size() < 4000; ++k)
            upper += u"Level" + QString::number(k) + u'^';
        const QString prefixText =
            u"i1d"_qs + Encoded(upper, CatalogueEncoder::TextKind::Prefix) + u'i';
        QString categoryText;
        // Each record takes 13 characters, as in "100000*i1d", an escaped leaf of two and "#".
        // Filling 409600 characters takes 31508 records, hence the bound of 30000 below.
        for (int k = 100000; categoryText.size() < 400 * 1024; ++k)
            categoryText += QString::number(k) + u"*i1d" + L(u"叶"_qs) + u'#';
        // The reset comes after both texts are built, so that their construction does not count
        // towards the growth.
        if (!ResetPeakResidentBytes() || PeakResidentBytes() < 0)
            QSKIP("the system does not let the peak resident memory be read and reset");
        const qint64 before = PeakResidentBytes();
        // The query matches "Level12==>" with case ignored. It lies in the shared prefix, so all
        // records match, but only 50 paths are returned.
        const CategorySearchResult result =
            SearchCategories(prefixText, categoryText, {u"level12==>"_qs}, 50);
        const qint64 growth = PeakResidentBytes() - before;
        QCOMPARE(result.matches.size(), 50);
        QVERIFY(result.total > 30000);
        QVERIFY(result.matches.first().path.startsWith(u"Level0==>Level1==>"_qs));
        // Every path joined would be about 240 MB, twice that with the Latin letters folded;
        // the catalogue itself is below 1 MB.
        QVERIFY2(growth < 48 * 1024 * 1024, qPrintable(QString::number(growth)));
#endif
    }

    void foldsLatinLettersOnly() {
        // Accented and full-width Latin capitals are folded too, while the Greek Ω and the Chinese
        // characters stay as they are.
        QCOMPARE(FoldLatinCase(u"AbÇ Ωmega ＡＢ 女装"_qs), u"abç Ωmega ａｂ 女装"_qs);
    }
};

QTEST_GUILESS_MAIN(CategorySearchTest)
#include "CategorySearchTest.moc"
