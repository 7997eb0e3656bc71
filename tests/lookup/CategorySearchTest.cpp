#include "lookup/CategorySearch.h"
#include "CatalogueEncoder.h"
#include "CategoryGenerator.h"
#include "lookup/CategoryLookup.h"
#include "platform/CodePage936.h"

#include <QSet>
#include <QTest>

#include <algorithm>

namespace {

struct Texts {
    QString prefixText;
    QString categoryText;
};

Texts Publish(const QList<CategoryRow>& rows) {
    const PublishedCatalogue published = CatalogueEncoder().Publish(rows);
    if (!published.error.isEmpty())
        qFatal("fixture refused: %s", qPrintable(published.error));
    return {DecodeCodePage936(published.prefixFile), DecodeCodePage936(published.categoryFile)};
}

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

QStringList Lines(const CategorySearchResult& result) {
    QStringList lines;
    for (const CategoryMatch& match : result.matches)
        lines << match.identifier + u'\t' + match.path;
    return lines;
}

// A record's stored leaf or prefix text, as the publisher writes it.
QString Encoded(const QString& plain, CatalogueEncoder::TextKind kind) {
    CatalogueEncoder encoder;
    return encoder.EncodeText(plain, kind).text;
}

} // namespace

class CategorySearchTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void matches_data() {
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("one leaf") << QStringList{u"连衣裙"_qs}
                                  << QStringList{u"1031910\t服装==>女装==>连衣裙"_qs};
        QTest::newRow("every text, sorted by path")
            << QStringList{u"服装"_qs, u"裙"_qs}
            << QStringList{u"1031911\t服装==>女装==>半身裙"_qs,
                           u"1031910\t服装==>女装==>连衣裙"_qs};
        QTest::newRow("texts in any order, across levels")
            << QStringList{u"连衣"_qs, u"装==>女"_qs}
            << QStringList{u"1031910\t服装==>女装==>连衣裙"_qs};
        QTest::newRow("Latin letters in either case")
            << QStringList{u"tENT"_qs}
            << QStringList{u"123\tOutdoor==>Camping==>TENT poles"_qs,
                           u"23\tOutdoor==>Camping==>Tent"_qs};
        QTest::newRow("accented Latin letters too")
            << QStringList{u"CRÈME SOUFFLÉ"_qs} << QStringList{u"88\tCafé==>Crème soufflé"_qs};
        QTest::newRow("a stored backslash reads as 、")
            << QStringList{u"手机、配件"_qs} << QStringList{u"50012\t数码==>手机、配件==>贴膜"_qs};
        QTest::newRow("a path the category line would not show")
            << QStringList{u"测试"_qs}
            << QStringList{u"778\t测试==>Error类目"_qs, u"779\t测试err==>or类目"_qs};
        QTest::newRow("not as a backslash") << QStringList{u"\\"_qs} << QStringList{};
        QTest::newRow("not as the stored ^") << QStringList{u"^"_qs} << QStringList{};
        QTest::newRow("no path holds both") << QStringList{u"女装"_qs, u"数码"_qs} << QStringList{};
        QTest::newRow("an empty text matches nothing")
            << QStringList{u"服装"_qs, QString()} << QStringList{};
        QTest::newRow("no text") << QStringList{} << QStringList{};
    }
    void matches() {
        QFETCH(QStringList, texts);
        QFETCH(QStringList, lines);
        const Texts t = Publish(kRows);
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
        QCOMPARE(Lines(result), (QStringList{u"88\tCafé==>Crème soufflé"_qs,
                                             u"123\tOutdoor==>Camping==>TENT poles"_qs}));
        QCOMPARE(SearchCategories(t.prefixText, t.categoryText, {u"e"_qs}, 0).matches.size(), 0);
    }

    // Each identifier once, with the record and the prefix that the lookup would take.
    void recordsAsTheLookupReadsThem() {
        using Kind = CatalogueEncoder::TextKind;
        const QString prefixText = u"i1d" + Encoded(u"上^"_qs, Kind::Prefix) + u"i1d" +
                                   Encoded(u"后^"_qs, Kind::Prefix) + u"i2d" +
                                   Encoded(u"末^"_qs, Kind::Prefix);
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
        const QString prefixText = u"i1d" + Encoded(u"一^"_qs, Kind::Prefix) + u"i01d" +
                                   Encoded(u"零一^"_qs, Kind::Prefix) + u"i";
        const QString leaf = Encoded(u"甲"_qs, Kind::Leaf);
        QString categoryText;
        for (int k = 1; k <= 3000; ++k)
            categoryText += QString::number(k) + u"*i1d" + leaf + u'#';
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
        const QList<CategoryRow> rows = GenerateCategories(3000);
        const Texts t = Publish(rows);
        QVERIFY(!t.categoryText.isEmpty());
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
                if (lookup.path.contains(text) && !lookup.path.contains(u"error")) {
                    ++expected;
                    QVERIFY2(matched.contains(row.identifier), qPrintable(row.identifier));
                }
            }
            QCOMPARE(result.total, expected);
            // All of them, in order: by path, then by identifier as a number.
            const auto before = [](const CategoryMatch& a, const CategoryMatch& b) {
                if (a.path != b.path)
                    return a.path < b.path;
                if (a.identifier.size() != b.identifier.size())
                    return a.identifier.size() < b.identifier.size();
                return a.identifier < b.identifier;
            };
            QVERIFY(std::is_sorted(result.matches.cbegin(), result.matches.cend(), before));
        }
    }

    void foldsLatinLettersOnly() {
        QCOMPARE(FoldLatinCase(u"AbÇ Ωmega ＡＢ 女装"_qs), u"abç Ωmega ａｂ 女装"_qs);
    }
};

QTEST_GUILESS_MAIN(CategorySearchTest)
#include "CategorySearchTest.moc"
