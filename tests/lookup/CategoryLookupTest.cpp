/*
 * Checks how a category identifier is turned into a readable path from two encoded texts, one of
 * records and one of shared upper levels. A record names an upper-level entry by its index, and
 * the expected path is that entry's text followed by the record's own leaf. One table of rows
 * feeds both the direct look-up and an index built from the same texts, so the two have to agree
 * on each row. A smaller table checks the reading of a single upper-level entry.
 */
#include "lookup/CategoryLookup.h"
#include "lookup/CatalogueIndex.h"
#include "lookup/CatalogueText.h"

#include <QTest>

namespace {

// Every character escaped: a valid encoding of any text, independent of the shift.
QString L(const QString& plain) {
    // "ab" becomes escape, a, escape, b. Rows that test the shift itself write bare characters by
    // hand instead, such as "abc".
    QString out;
    for (QChar c : plain)
        out += QChar(kCatalogueEscape) + c;
    return out;
}

// For id 5 and index 1 this gives "5*i1d", the escaped leaf, then "#". A record without its "#"
// does not count, so rows that need an unclosed one spell it out.
QString Record(const QString& id, const QString& index, const QString& leaf) {
    return id + u"*i" + index + u'd' + L(leaf) + u'#';
}

// No closing mark is added: an entry ends at the "i" that begins the next one. A list of entries
// therefore needs one more "i" at its end, or its last entry is not found.
QString Entry(const QString& index, const QString& upper) {
    return u'i' + index + u'd' + L(upper);
}

} // namespace

class CategoryLookupTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Values have to be streamed into a row in the order and with the types of these columns. The
    // found flag is separate from the path because a record can be found and still give an empty
    // path, as "5*#" does.
    void lookupCategoryPath_data() {
        QTest::addColumn<QString>("prefixText");
        QTest::addColumn<QString>("categoryText");
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("path");
        // In a path each "^" is shown as "==>", so index 11, stored as "鞋靴^男鞋^", gives
        // "鞋靴==>男鞋==>" and the leaf follows directly. The last "i" closes entry 11.
        const QString prefixes =
            Entry(u"1"_qs, u"服装^"_qs) + Entry(u"11"_qs, u"鞋靴^男鞋^"_qs) + u'i';
        // The text "23*" first occurs inside "123*", so a plain search for 23 would hit the wrong
        // record. Index and leaf both differ, which makes such a mix-up show in the path.
        const QString twoRecords =
            Record(u"123"_qs, u"1"_qs, u"一二三"_qs) + Record(u"23"_qs, u"11"_qs, u"二三"_qs);

        QTest::newRow("prefix and leaf") << prefixes << Record(u"5"_qs, u"1"_qs, u"男装"_qs)
                                         << u"5"_qs << true << u"服装==>男装"_qs;
        QTest::newRow("23 after 123 takes its own record")
            << prefixes << twoRecords << u"23"_qs << true << u"鞋靴==>男鞋==>二三"_qs;
        QTest::newRow("123 itself")
            << prefixes << twoRecords << u"123"_qs << true << u"服装==>一二三"_qs;
        // No "#" stands before the first record, so the start of the text has to count as a record
        // start too.
        QTest::newRow("record at the very start")
            << prefixes
            << Record(u"23"_qs, u"1"_qs, u"甲"_qs) + Record(u"123"_qs, u"1"_qs, u"乙"_qs)
            << u"23"_qs << true << u"服装==>甲"_qs;
        QTest::newRow("identifier twice: the first record wins")
            << prefixes
            << Record(u"1"_qs, u"1"_qs, u"甲"_qs) + Record(u"5"_qs, u"1"_qs, u"乙"_qs) +
                   Record(u"5"_qs, u"1"_qs, u"丙"_qs)
            << u"5"_qs << true << u"服装==>乙"_qs;
        // An identifier is a record's own: one that stands only inside another record is none.
        QTest::newRow("inside a longer identifier: not found")
            << prefixes << Record(u"9123"_qs, u"1"_qs, u"甲"_qs) << u"123"_qs << false << QString();
        // This "5*" follows the "d" of record 7, so it belongs to that record's leaf.
        QTest::newRow("inside another record's text: not found")
            << prefixes << u"7*i1d5*i1dabc#"_qs << u"5"_qs << false << QString();
        QTest::newRow("after the record's own identifier: not found")
            << prefixes << u"7*5*i1dabc#"_qs << u"5"_qs << false << QString();
        // The first "5*" lies in the leaf of record 7. The search has to go on past that hit to
        // the real record, which has index 11.
        QTest::newRow("inside another record, its own record later")
            << prefixes << u"7*i1d5*abc#"_qs + Record(u"5"_qs, u"11"_qs, u"乙"_qs) << u"5"_qs
            << true << u"鞋靴==>男鞋==>乙"_qs;
        // A record begins past the blanks after the "#" before it, whichever they are.
        QTest::newRow("records apart by spaces and tabs")
            << prefixes
            << u" \t"_qs + Record(u"4"_qs, u"1"_qs, u"甲"_qs) + u" \t \r\n"_qs +
                   Record(u"23"_qs, u"11"_qs, u"乙"_qs) + u"\n "_qs
            << u"23"_qs << true << u"鞋靴==>男鞋==>乙"_qs;
        QTest::newRow("first record after leading blanks")
            << prefixes << u"\t \n"_qs + Record(u"4"_qs, u"1"_qs, u"甲"_qs) << u"4"_qs << true
            << u"服装==>甲"_qs;
        QTest::newRow("after blanks, still not the tail of a longer identifier")
            << prefixes << u" "_qs + Record(u"123"_qs, u"1"_qs, u"甲"_qs) + u"\t"_qs << u"23"_qs
            << false << QString();
        QTest::newRow("a blank inside another record is no record start")
            << prefixes << u"7*i1d 5*i1dabc#"_qs << u"5"_qs << false << QString();
        // Blanks before a record are skipped and are not part of its identifier, so " 23" finds
        // nothing although the text holds " 23*".
        QTest::newRow("an identifier with a space before it is none")
            << prefixes << u" "_qs + Record(u"23"_qs, u"1"_qs, u"甲"_qs) << u" 23"_qs << false
            << QString();
        // Entries apart by blanks: the blank before an "i" is the entry's text, as the plain
        // search reads it (a space can be an encoded character), and every entry is found.
        QTest::newRow("prefix entries apart by line breaks")
            << u"\n"_qs + Entry(u"1"_qs, u"服装^"_qs) + u"\r\n"_qs + Entry(u"11"_qs, u"鞋靴^"_qs) +
                   u"\ni"_qs
            << Record(u"5"_qs, u"11"_qs, u"乙"_qs) << u"5"_qs << true << u"鞋靴==>\u0011乙"_qs;
        // Units that a UTF-16 reader would take for a byte-order mark are text here.
        QTest::newRow("path that begins with U+FEFF")
            << QString() << u"5*i0d\uFEFC"_qs + L(u"a"_qs) + u'#' << u"5"_qs << true
            << u"\uFEFFa"_qs;
        // The stored unit is three below the expected one, as with "abc" for "deg": U+FFFB reads
        // as U+FFFE. The empty prefix text has no entry 0, so the path is the leaf alone.
        QTest::newRow("path that begins with U+FFFE")
            << QString() << u"5*i0d\uFFFB"_qs + L(u"ab"_qs) + u'#' << u"5"_qs << true
            << u"\uFFFEab"_qs;
        QTest::newRow("prefix that begins with U+FEFF")
            << u"i1d\uFEFC"_qs + L(u"^"_qs) + u'i' << Record(u"5"_qs, u"1"_qs, u"x"_qs) << u"5"_qs
            << true << u"\uFEFF==>x"_qs;
        QTest::newRow("CRLF-separated file") << prefixes
                                             << Record(u"4"_qs, u"1"_qs, u"甲"_qs) + u"\r\n"_qs +
                                                    Record(u"23"_qs, u"11"_qs, u"乙"_qs)
                                             << u"23"_qs << true << u"鞋靴==>男鞋==>乙"_qs;
        QTest::newRow("an identifier with a line break before it is none")
            << prefixes << u"\n"_qs + Record(u"23"_qs, u"1"_qs, u"甲"_qs) << u"\n23"_qs << false
            << QString();
        // The unclosed "123*i1d" at the end holds a second "23*", which must not be taken.
        QTest::newRow("line-separated file: first occurrence")
            << prefixes << u"\n"_qs + Record(u"23"_qs, u"1"_qs, u"甲"_qs) + u"\n123*i1d"_qs
            << u"23"_qs << true << u"服装==>甲"_qs;
        QTest::newRow("no record") << prefixes << twoRecords << u"7"_qs << false << QString();
        QTest::newRow("identifier needs its star")
            << prefixes << u"55i1d"_qs + L(u"甲"_qs) + u'#' << u"55"_qs << false << QString();
        QTest::newRow("missing #")
            << prefixes << u"5*i1d"_qs + L(u"男装"_qs) << u"5"_qs << false << QString();
        QTest::newRow("last record without #: earlier one found")
            << prefixes << Record(u"4"_qs, u"1"_qs, u"甲"_qs) + u"5*i1d"_qs << u"4"_qs << true
            << u"服装==>甲"_qs;
        // The unclosed record is the one asked for here. In the row above it only stood behind the
        // wanted record and did no harm.
        QTest::newRow("last record without #: not found")
            << prefixes << Record(u"4"_qs, u"1"_qs, u"甲"_qs) + u"5*i1d"_qs + L(u"乙"_qs) << u"5"_qs
            << false << QString();
        // A missing entry is no failure: the record is found and its path begins with the leaf.
        // The stored backslash is shown as "、".
        QTest::newRow("missing prefix entry: leaf alone")
            << prefixes << Record(u"5"_qs, u"2"_qs, u"男装\\女装"_qs) << u"5"_qs << true
            << u"男装、女装"_qs;
        // Entry 1 is present but has no "i" after it, so it is treated like a missing one.
        QTest::newRow("last entry without a following i")
            << Entry(u"1"_qs, u"服装^"_qs) << Record(u"5"_qs, u"1"_qs, u"男装"_qs) << u"5"_qs
            << true << u"男装"_qs;
        QTest::newRow("empty prefix text")
            << QString() << Record(u"5"_qs, u"1"_qs, u"男装"_qs) << u"5"_qs << true << u"男装"_qs;
        QTest::newRow("empty files") << QString() << QString() << u"5"_qs << false << QString();
        QTest::newRow("formatting of ^ and \\")
            << prefixes << Record(u"5"_qs, u"9"_qs, u"服装\\鞋帽^运动鞋\\跑鞋"_qs) << u"5"_qs
            << true << u"服装、鞋帽==>运动鞋、跑鞋"_qs;
        QTest::newRow("empty record is found, empty")
            << prefixes << u"5*#"_qs << u"5"_qs << true << QString();
        // With no "d" there is no index to split off, so no prefix is looked for either.
        QTest::newRow("record without d: whole record is the leaf")
            << prefixes << u"5*"_qs + L(u"鞋"_qs) + u'#' << u"5"_qs << true << u"鞋"_qs;
        // The first "d" ends the index. Any later "i" or "d" is leaf text.
        QTest::newRow("i and d inside the leaf") << prefixes << Record(u"5"_qs, u"1"_qs, u"kid"_qs)
                                                 << u"5"_qs << true << u"服装==>kid"_qs;
        // Entry 11 stands first and also begins with "i1", so the match has to include the "d"
        // after the index.
        QTest::newRow("index 1 is not index 11")
            << Entry(u"11"_qs, u"甲^"_qs) + Entry(u"1"_qs, u"乙^"_qs) + u'i'
            << Record(u"5"_qs, u"1"_qs, u"丙"_qs) << u"5"_qs << true << u"乙==>丙"_qs;
        QTest::newRow("shifted leaf is decoded")
            << prefixes << u"5*i1dabc#"_qs << u"5"_qs << true << u"服装==>deg"_qs;
        // A bad leaf does not turn the result into "not found": the prefix is still shown, with
        // nothing after its "==>".
        QTest::newRow("leaf that fails to decode counts as empty")
            << prefixes << u"5*i1d\u7FFE#"_qs << u"5"_qs << true << u"服装==>"_qs;
        QTest::newRow("prefix that fails to decode counts as empty")
            << u"i1d\u7FFEi"_qs << Record(u"5"_qs, u"1"_qs, u"男装"_qs) << u"5"_qs << true
            << u"男装"_qs;
    }
    void lookupCategoryPath() {
        QFETCH(QString, prefixText);
        QFETCH(QString, categoryText);
        QFETCH(QString, id);
        QFETCH(bool, found);
        QFETCH(QString, path);
        const CategoryLookup result = LookupCategoryPath(id, prefixText, categoryText);
        // A failed QCOMPARE leaves the test function, so the path is compared only when the found
        // flag is right. A null and an empty QString compare equal here.
        QCOMPARE(result.found, found);
        QCOMPARE(result.path, path);
    }

    // The index that the category command builds once gives what the look-up gives.
    void catalogueIndex_data() { lookupCategoryPath_data(); }
    // Both texts go in once at construction, and after that the index is asked by identifier
    // alone.
    void catalogueIndex() {
        QFETCH(QString, prefixText);
        QFETCH(QString, categoryText);
        QFETCH(QString, id);
        QFETCH(bool, found);
        QFETCH(QString, path);
        CatalogueIndex index(prefixText, categoryText);
        const CategoryLookup result = index.Lookup(id);
        QCOMPARE(result.found, found);
        QCOMPARE(result.path, path);
        // A second look-up reads the same index.
        QCOMPARE(index.Lookup(id).path, path);
    }

    // The expected value is the decoded entry as stored, with its "^" kept. The change to "==>"
    // shows only in full paths.
    void lookupPrefix_data() {
        QTest::addColumn<QString>("prefixText");
        QTest::addColumn<QString>("index");
        QTest::addColumn<QString>("prefix");
        const QString entries = Entry(u"7"_qs, u"家具^"_qs) + Entry(u"8"_qs, u"灯具^"_qs) + u'i';
        QTest::newRow("first entry") << entries << u"7"_qs << u"家具^"_qs;
        QTest::newRow("last entry before the final i") << entries << u"8"_qs << u"灯具^"_qs;
        QTest::newRow("absent index") << entries << u"9"_qs << QString();
        QTest::newRow("no following i") << Entry(u"7"_qs, u"家具^"_qs) << u"7"_qs << QString();
        QTest::newRow("empty text") << QString() << u"7"_qs << QString();
        // The "i" straight after "i7d" closes entry 7 with no text. The expected value is the same
        // as for an absent index.
        QTest::newRow("empty entry") << u"i7di8d"_qs + L(u"x"_qs) + u'i' << u"7"_qs << QString();
        QTest::newRow("shifted entry") << u"i7dabci"_qs << u"7"_qs << u"deg"_qs;
    }
    void lookupPrefix() {
        QFETCH(QString, prefixText);
        QFETCH(QString, index);
        QFETCH(QString, prefix);
        QCOMPARE(LookupPrefix(prefixText, index), prefix);
    }
};

// Runs the slots under a QCoreApplication, so no display is needed. The Q_OBJECT class is defined
// in a .cpp file, so its moc output is included below it.
QTEST_GUILESS_MAIN(CategoryLookupTest)
#include "CategoryLookupTest.moc"
