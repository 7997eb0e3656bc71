/*
 * Follows category paths from a table to the two published files and back. ParseCategoryTable()
 * turns text into rows, the encoder writes them as a prefix file and a category file, and the
 * lookup code or CheckCatalogue() must recover the same paths. The tests begin with single
 * strings, go on to the exact layout, the refusals and the parser, and end with 20,000 generated
 * rows. Both files are code page 936 bytes, so whatever is written must survive that encoding
 * unchanged.
 */
#include "CatalogueEncoder.h"
#include "CatalogueCheck.h"
#include "CategoryGenerator.h"
#include "CategoryTable.h"

#include "lookup/CatalogueText.h"
#include "lookup/CategoryLookup.h"
#include "platform/CodePage936.h"

#include <QSet>
#include <QTest>

using Kind = CatalogueEncoder::TextKind;
// Makes the enum known to Qt's meta-type system, so that a data column can carry it. The macro has
// to stand outside any namespace.
Q_DECLARE_METATYPE(CatalogueEncoder::TextKind)

namespace {

// Turns a stored path into the form a lookup returns: "A\B^C" becomes "A、B==>C". Neither
// replacement produces a character the other looks for, so their order does not matter.
QString Formatted(QString path) {
    return path.replace(u"^"_qs, u"==>"_qs).replace(u"\\"_qs, u"、"_qs);
}

} // namespace

class CatalogueEncoderTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // In these rows R is the last decimal digit of the preceding plain character's code. For
    // "abc": 97 - 3 = 94 is "^", 98 - 3 - 7 = 88 is "X", 99 - 3 - 8 = 88 is "X" again. Where the
    // shifted character may not stand, U+0001 (E below) is written, followed by the plain
    // character.
    void encodeText_data() {
        QTest::addColumn<QString>("plain");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("encoded");
        QTest::addColumn<int>("refusedAt");
        // Shifted: c1 = p1 - 3, c2 = p2 - 3 - R(p1), ...
        QTest::newRow("shifted") << u"abc"_qs << Kind::Leaf << u"^XX"_qs << -1;
        // U+670D drops by 3 to U+670A. Its code is 26381, so R is 1 and U+88C5 drops by 4 to
        // U+88C1.
        QTest::newRow("shifted chinese") << u"服装"_qs << Kind::Leaf << u"\u670A\u88C1"_qs << -1;
        QTest::newRow("empty") << QString() << Kind::Leaf << QString() << -1;
        // 38 - 3 = 35 is "#", which ends a record in the category file. The prefix file has no
        // such mark, so the next row keeps it.
        QTest::newRow("shifted # is escaped in a leaf")
            << u"&"_qs << Kind::Leaf << u"\x01&"_qs << -1;
        QTest::newRow("shifted # stands in a prefix") << u"&"_qs << Kind::Prefix << u"#"_qs << -1;
        QTest::newRow("shifted * is escaped in a leaf")
            << u"-"_qs << Kind::Leaf << u"\x01-"_qs << -1;
        QTest::newRow("shifted * stands in a prefix") << u"-"_qs << Kind::Prefix << u"*"_qs << -1;
        // Only the written character counts: with R = 3 the plain "#" becomes 35 - 3 - 3 = 29,
        // which needs no escape.
        QTest::newRow("plain # whose shifted form is fine")
            << u"5#"_qs << Kind::Leaf << u"2\x1D"_qs << -1;
        QTest::newRow("plain * whose shifted form is fine")
            << u"a*"_qs << Kind::Leaf << u"^ "_qs << -1;
        // "i" opens each entry of the prefix file, so it may not appear there as encoded text. 100
        // ends in 0, hence 108 - 3 - 0 = 105, which is "i".
        QTest::newRow("shifted i is escaped in a prefix")
            << u"dl"_qs << Kind::Prefix << u"a\x01l"_qs << -1;
        QTest::newRow("shifted i stands in a leaf") << u"dl"_qs << Kind::Leaf << u"ai"_qs << -1;
        QTest::newRow("shifted form would be E")
            << u"\x04"_qs << Kind::Leaf << u"\x01\x04"_qs << -1;
        // U+4E00 - 3 = U+4DFD has no place in the code page, while the plain character has one, so
        // the escape saves it.
        QTest::newRow("shifted form not in code page 936")
            << u"一"_qs << Kind::Leaf << u"\x01一"_qs << -1;
        // U+8000 is -32768 as a signed 16-bit number, and subtracting 3 would leave that range.
        QTest::newRow("shifted form below -32768")
            << u"\u8000"_qs << Kind::Prefix << u"\x01\u8000"_qs << -1;
        // "6" has R = 4, so "*" shifts to 42 - 3 - 4 = 35, the forbidden "#". Escaping would put a
        // plain "*" into the leaf, which is forbidden as well, so neither form is left. The
        // position counts from 0.
        QTest::newRow("6* in a leaf is refused") << u"6*"_qs << Kind::Leaf << QString() << 1;
        QTest::newRow("6* in a prefix") << u"6*"_qs << Kind::Prefix << u"3#"_qs << -1;
        // The escape character cannot be carried even behind another escape, so a name containing
        // it is refused.
        QTest::newRow("E itself is refused") << u"甲\x01"_qs << Kind::Prefix << QString() << 1;
        QTest::newRow("not in code page 936 at all")
            << u"ab\u0E01"_qs << Kind::Leaf << QString() << 2;
    }
    void encodeText() {
        QFETCH(QString, plain);
        QFETCH(Kind, kind);
        QFETCH(QString, encoded);
        QFETCH(int, refusedAt);
        CatalogueEncoder encoder;
        const CatalogueEncoder::EncodedText result = encoder.EncodeText(plain, kind);
        QCOMPARE(result.refusedAt, refusedAt);
        // A refused text has only a position to check; its "encoded" column is a placeholder.
        if (refusedAt >= 0)
            return;
        QCOMPARE(result.text, encoded);
        // Passes only if the code page holds each written character; a substituted one would come
        // back different.
        QCOMPARE(DecodeCodePage936(EncodeCodePage936(result.text)), result.text);
        QCOMPARE(DecodeCatalogueText(result.text), std::optional<QString>(plain));
    }

    // The identifiers are deliberately out of order, and the last path has a single level, so its
    // prefix is empty.
    void publishLayout() {
        const QList<CategoryRow> rows = {{1, u"23"_qs, u"女装^上衣^T恤"_qs},
                                         {2, u"1"_qs, u"女装^上衣^衬衫"_qs},
                                         {3, u"123"_qs, u"鞋靴^男鞋^皮鞋^商务皮鞋"_qs},
                                         {4, u"9"_qs, u"一次性用品"_qs}};
        CatalogueEncoder encoder;
        const PublishedCatalogue published = encoder.Publish(rows);
        QCOMPARE(published.error, QString());
        QCOMPARE(published.prefixCount, 3);
        // Expected pieces are encoded by the same encoder; this test fixes the framing around
        // them, and encodeText() the encoding itself.
        auto leaf = [&](const QString& plain) {
            return encoder.EncodeText(plain, Kind::Leaf).text;
        };
        auto upper = [&](const QString& plain) {
            return encoder.EncodeText(plain, Kind::Prefix).text;
        };
        const QString prefixText = DecodeCodePage936(published.prefixFile);
        const QString categoryText = DecodeCodePage936(published.categoryFile);
        // Shorter identifiers first; prefixes numbered as they first appear; a closing "i".
        QCOMPARE(categoryText, u"1*i1d"_qs + leaf(u"衬衫"_qs) + u"#9*i2d"_qs +
                                   leaf(u"一次性用品"_qs) + u"#23*i1d"_qs + leaf(u"T恤"_qs) +
                                   u"#123*i3d"_qs + leaf(u"商务皮鞋"_qs) + u'#');
        // Numbers follow the sorted records, not the input: "9" comes before "123", so its empty
        // prefix gets 2 and the shoe prefix gets 3, although the rows arrive the other way round.
        // An empty prefix still has an entry, "i2d", with nothing after it.
        QCOMPARE(prefixText, u"i1d"_qs + upper(u"女装^上衣^"_qs) + u"i2di3d"_qs +
                                 upper(u"鞋靴^男鞋^皮鞋^"_qs) + u'i');
        for (const CategoryRow& row : rows) {
            const CategoryLookup found =
                LookupCategoryPath(row.identifier, prefixText, categoryText);
            QVERIFY2(found.found, qPrintable(row.identifier));
            QCOMPARE(found.path, Formatted(row.path));
        }
    }

    // Each row parses without error, so the refusal comes from Publish(). "mentions" lists
    // fragments the message must contain, not its full wording.
    void refusals_data() {
        QTest::addColumn<QByteArray>("table");
        QTest::addColumn<QStringList>("mentions");
        QTest::newRow("leaf 6*") << QByteArrayLiteral("# c\n5\t甲^乙\n7\t服装^鞋^6*\n")
                                 << QStringList{u"line 3:"_qs, u"U+002A"_qs, u"position 7"_qs};
        QTest::newRow("duplicate identifier") << QByteArrayLiteral("5\tA^B\n6\tA^D\n5\tA^C\n")
                                              << QStringList{u"line 3:"_qs, u"line 1"_qs};
        QTest::newRow("identifier not digits")
            << QByteArrayLiteral("5a\tA^B\n") << QStringList{u"line 1:"_qs};
        QTest::newRow("empty identifier")
            << QByteArrayLiteral("\tA^B\n") << QStringList{u"line 1:"_qs};
        QTest::newRow("empty level")
            << QByteArrayLiteral("1\tA\n5\tA^^B\n") << QStringList{u"line 2:"_qs};
        QTest::newRow("empty path") << QByteArrayLiteral("5\t\n") << QStringList{u"line 1:"_qs};
        QTest::newRow("escape character in a name")
            << QByteArrayLiteral("5\tA^\x01x\n") << QStringList{u"line 1:"_qs, u"U+0001"_qs};
        QTest::newRow("prefix refused, earliest line named")
            << QByteArrayLiteral("1\tok^a\n22\t\xE0\xB8\x81^a\n3\t\xE0\xB8\x81^b\n")
            << QStringList{u"line 2:"_qs, u"prefix"_qs, u"U+0E01"_qs};
        QTest::newRow("every refused line is named")
            << QByteArrayLiteral("1\tx^6*\n2\tok\n3\ty^6*\n")
            << QStringList{u"line 1:"_qs, u"line 3:"_qs};
    }
    void refusals() {
        QFETCH(QByteArray, table);
        QFETCH(QStringList, mentions);
        const CategoryTable parsed = ParseCategoryTable(table);
        QCOMPARE(parsed.error, QString());
        CatalogueEncoder encoder;
        const PublishedCatalogue published = encoder.Publish(parsed.rows);
        for (const QString& m : mentions)
            QVERIFY2(published.error.contains(m), qPrintable(published.error));
        // One refused row empties both results, so a caller cannot end up with half a catalogue.
        QVERIFY(published.prefixFile.isEmpty());
        QVERIFY(published.categoryFile.isEmpty());
    }

    // "line" is the number expected in the single parsed row; 0 stands for no row at all.
    void parseTable_data() {
        QTest::addColumn<QByteArray>("table");
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("error");
        QTest::newRow("bom, crlf, comment, blank line")
            << QByteArrayLiteral("\xEF\xBB\xBF# head\r\n\r\n5\t甲^乙\r\n") << 3 << u"5"_qs
            << u"甲^乙"_qs << QString();
        QTest::newRow("last line without break")
            << QByteArrayLiteral("5\tA\\B^C") << 1 << u"5"_qs << u"A\\B^C"_qs << QString();
        // Only the first tab separates; later ones belong to the path.
        QTest::newRow("tab inside the path stays")
            << QByteArrayLiteral("5\ta\tb\n") << 1 << u"5"_qs << u"a\tb"_qs << QString();
        // The row before the faulty line stays in the result, so callers have to look at the error
        // and not just at the rows.
        QTest::newRow("missing tab")
            << QByteArrayLiteral("1\tok\n5 甲\n") << 1 << u"1"_qs << u"ok"_qs
            << u"line 2: expected an identifier, a tab and a path"_qs;
        QTest::newRow("invalid utf-8") << QByteArrayLiteral("5\t\xFF\n") << 0 << QString()
                                       << QString() << u"line 1: not valid UTF-8"_qs;
    }
    void parseTable() {
        QFETCH(QByteArray, table);
        QFETCH(int, line);
        QFETCH(QString, id);
        QFETCH(QString, path);
        QFETCH(QString, error);
        const CategoryTable parsed = ParseCategoryTable(table);
        QCOMPARE(parsed.error, error);
        QCOMPARE(parsed.rows.size(), line > 0 ? 1 : 0);
        if (line > 0) {
            QCOMPARE(parsed.rows[0].line, line);
            QCOMPARE(parsed.rows[0].identifier, id);
            QCOMPARE(parsed.rows[0].path, path);
        }
    }

    void generatedCatalogueResolvesCompletely() {
        const QList<CategoryRow> rows = GenerateCategories(20000);
        QCOMPARE(rows.size(), 20000);
        // The same count must give the same rows again, while a different second argument must
        // change them.
        const QList<CategoryRow> again = GenerateCategories(20000);
        QVERIFY(std::equal(rows.begin(), rows.end(), again.begin(), again.end(),
                           [](const CategoryRow& a, const CategoryRow& b) {
                               return a.identifier == b.identifier && a.path == b.path;
                           }));
        QVERIFY(GenerateCategories(10, 2).first().path != GenerateCategories(10, 1).first().path);

        QSet<QString> ids;
        int withBackslash = 0;
        for (const CategoryRow& row : rows) {
            ids.insert(row.identifier);
            const qsizetype levels = row.path.count(u'^') + 1;
            QVERIFY2(levels >= 3 && levels <= 5, qPrintable(row.path));
            withBackslash += row.path.contains(u'\\') ? 1 : 0;
        }
        // Duplicates have to be ruled out here, since the hash of expected paths below would
        // silently merge them.
        QCOMPARE(ids.size(), rows.size());
        QVERIFY(withBackslash > 0);

        CatalogueEncoder encoder;
        const PublishedCatalogue published = encoder.Publish(rows);
        QCOMPARE(published.error, QString());
        QVERIFY(published.prefixCount < rows.size() / 4); // upper paths are shared

        // Re-read through the table format, as the command writes and reads it.
        const CategoryTable reread = ParseCategoryTable(WriteCategoryTable(rows));
        QCOMPARE(reread.rows.size(), rows.size());

        const CatalogueCheck check = CheckCatalogue(published.prefixFile, published.categoryFile);
        QCOMPARE(check.problems, QStringList());
        QCOMPARE(check.categories.size(), rows.size());
        // Keyed by identifier because the check lists categories in published order, which differs
        // from the table's. An unknown identifier yields an empty string and fails the comparison.
        QHash<QString, QString> expected;
        for (const CategoryRow& row : reread.rows)
            expected.insert(row.identifier, Formatted(row.path));
        for (const CheckedCategory& c : check.categories)
            QCOMPARE(c.lookup.path, expected.value(c.identifier));
    }

    // The input has a repeated identifier, one that is not a number and also points to a missing
    // prefix, and a final piece without its closing "#".
    void checkReportsUnreadableRecords() {
        const CatalogueCheck check = CheckCatalogue(
            QByteArrayLiteral("i1dai"), QByteArrayLiteral("5*i1da#5*i1db#x*i2dc#7*i1d"));
        // Matches the three records closed by "#": faulty ones are still listed, and problems are
        // reported beside them.
        QCOMPARE(check.categories.size(), 3);
        // Four problems from three faulty places, because record "x" is reported twice, once for
        // its identifier and once for its prefix number.
        QCOMPARE(check.problems.size(), 4);
        QVERIFY(check.problems[0].contains(u"5: appears more than once"_qs));
        QVERIFY(check.problems[1].contains(u"\"x\""_qs));
        QVERIFY(check.problems[2].contains(u"x: no prefix entry 2"_qs));
        QVERIFY(check.problems[3].contains(u"after the last record"_qs));
    }
};

QTEST_GUILESS_MAIN(CatalogueEncoderTest)
#include "CatalogueEncoderTest.moc"
