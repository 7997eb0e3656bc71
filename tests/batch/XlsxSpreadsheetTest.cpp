/*
 * Writes workbooks with XlsxSpreadsheet into temporary folders and checks what ends up on disk.
 * Each test follows the same order: AddWorkbookWithSheet, SetCellText for the cells, then Show,
 * which saves the file and opens it through the link opener. The result is read back by openpyxl
 * through ReadXlsx, or as raw XML through XlsxPart where openpyxl would blur the difference.
 * RecordingLinkOpener keeps the opened addresses, so the tests can compare them with WrittenPath.
 */
#include "batch/XlsxSpreadsheet.h"
#include "XlsxReadBack.h"
#include "support/Recorders.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Passed to the sheet as its clock. It fixes the stamp in the file name to 20240102_030405, so
// names can be compared exactly and two sheets are sure to collide.
QDateTime FixedTime() {
    return QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5));
}

} // namespace

class XlsxSpreadsheetTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cellsStayText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("stored"); // empty: no cell at all
        QTest::newRow("formula-like =") << u"=1+2"_qs << u"=1+2"_qs;
        QTest::newRow("leading +") << u"+1"_qs << u"+1"_qs;
        QTest::newRow("leading -") << u"-1"_qs << u"-1"_qs;
        QTest::newRow("leading @") << u"@SUM(A1)"_qs << u"@SUM(A1)"_qs;
        // Stored as a number, this would lose its leading zeros.
        QTest::newRow("digits") << u"0012"_qs << u"0012"_qs;
        QTest::newRow("spaces kept") << u"  a  "_qs << u"  a  "_qs;
        QTest::newRow("Chinese") << u"女装==>连衣裙"_qs << u"女装==>连衣裙"_qs;
        QTest::newRow("empty writes no cell") << QString() << QString();
        // 32766 + 2 = 32768 units, one over the limit of 32767: the "y" stays and the "z" goes.
        const QString longText = QString(32766, u'x') + u"yz";
        QTest::newRow("cut to the cell limit") << longText << longText.left(32767);
        // The emoji takes two UTF-16 units, the 32767th and 32768th. A plain cut at 32767 would
        // leave a lone high surrogate, so the text ends one unit earlier, at 32766.
        const QString pairAtCut = QString(32766, u'x') + u"\U0001F600";
        QTest::newRow("pair at the cut dropped whole") << pairAtCut << pairAtCut.left(32766);
        // What XML cannot hold becomes U+FFFD; the rest of the cell and the file stay readable.
        QTest::newRow("U+FFFF") << u"耳机\uffff蓝牙"_qs << u"耳机\ufffd蓝牙"_qs;
        QTest::newRow("U+FFFE") << u"a\ufffeb"_qs << u"a\ufffdb"_qs;
        QTest::newRow("U+FDD0") << u"a\ufdd0b"_qs << u"a\ufffdb"_qs;
        QTest::newRow("plane-1 non-character") << u"a\U0001FFFFb"_qs << u"a\ufffdb"_qs;
        // Only the surrogate is replaced. The "b" after it is not its partner and must survive.
        QTest::newRow("lone high surrogate") << u"a"_qs + QChar(0xD83D) + u"b" << u"a\ufffdb"_qs;
        QTest::newRow("lone low surrogate") << u"a"_qs + QChar(0xDE00) << u"a\ufffd"_qs;
        QTest::newRow("NUL does not cut") << u"ab"_qs + QChar(0) + u"cd" << u"ab\ufffdcd"_qs;
        QTest::newRow("control character") << u"a\x01"
                                              "b\x1b"
                                              "c"_qs
                                           << u"a\ufffdb\ufffdc"_qs;
        QTest::newRow("tab and line breaks kept") << u"a\tb\nc"_qs << u"a\tb\nc"_qs;
        QTest::newRow("pair kept") << u"a\U0001F600"_qs << u"a\U0001F600"_qs;
        // The text has exactly 32760 + 7 = 32767 units, but escaping its underscore makes the
        // written form 6 longer. The limit applies with that growth counted, so 32761 units come
        // back: the run of "x" and one underscore.
        const QString escapesAtCut = QString(32760, u'x') + u"_x0041_";
        QTest::newRow("escape form at the cell limit")
            << escapesAtCut << escapesAtCut.left(32767 - 6);
    }
    void cellsStayText() {
        QFETCH(QString, text);
        QFETCH(QString, stored);
        QTemporaryDir dir;
        RecordingLinkOpener links;
        XlsxSpreadsheet sheet(dir.path(), links, FixedTime);
        sheet.AddWorkbookWithSheet();
        sheet.SetCellText(1, 1, u"商品名称"_qs);
        // Row first, then column: row 2, column 3 is the cell C2 expected below.
        sheet.SetCellText(2, 3, text);
        sheet.Show();

        QVERIFY(!sheet.WrittenPath().isEmpty());
        // Show must open the saved file once, at the very path that WrittenPath reports.
        QCOMPARE(links.opened, QList<QUrl>{QUrl::fromLocalFile(sheet.WrittenPath())});
        const XlsxContent content = ReadXlsx(sheet.WrittenPath());
        QVERIFY2(content.error.isEmpty(), qPrintable(content.error));
        QCOMPARE(content.sheets.size(), 1);
        QMap<QString, QString> expected{{u"A1"_qs, u"商品名称"_qs}};
        if (!stored.isEmpty())
            expected.insert(u"C2"_qs, stored);
        QCOMPARE(CellListing(content.values), CellListing(expected));
        // The text alone would not prove it: a formula also reads back as "=1+2", but with type
        // "f" instead of "s".
        for (const QString& type : content.types)
            QCOMPARE(type, u"s"_qs);
    }

    void namesAreTimeStampedAndUnique() {
        QTemporaryDir dir;
        RecordingLinkOpener links;
        XlsxSpreadsheet first(dir.path(), links, FixedTime);
        // Same folder and same clock as the first sheet, so both want the same name. The second
        // must take " (2)" and leave the first file alone.
        XlsxSpreadsheet second(dir.path(), links, FixedTime);
        for (XlsxSpreadsheet* sheet : {&first, &second}) {
            sheet->AddWorkbookWithSheet();
            sheet->SetCellText(1, 1, u"x"_qs);
            sheet->Show();
        }
        first.Show(); // written once only
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 2);
        QCOMPARE(QFileInfo(first.WrittenPath()).fileName(),
                 u"商品类目查询_20240102_030405.xlsx"_qs);
        QCOMPARE(QFileInfo(second.WrittenPath()).fileName(),
                 u"商品类目查询_20240102_030405 (2).xlsx"_qs);
        // The second Show of the first sheet has neither written nor opened anything again. The
        // outer parentheses keep the macro from splitting its arguments at the commas inside the
        // braces.
        QCOMPARE(links.opened, (QList<QUrl>{QUrl::fromLocalFile(first.WrittenPath()),
                                            QUrl::fromLocalFile(second.WrittenPath())}));
        QVERIFY(ReadXlsx(second.WrittenPath()).error.isEmpty());
    }

    // openpyxl does not undo the workbook's "_xHHHH_" escape the way spreadsheet programs do,
    // so the shared strings are read as they stand: each literal escape form keeps its text
    // through an escaped underscore.
    void escapeFormsAreWrittenLiterally_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("stored");
        QTest::newRow("escape form") << u"x_x0041_y"_qs << u"x_x005F_x0041_y"_qs;
        QTest::newRow("escaped underscore") << u"_x005F_"_qs << u"_x005F_x005F_"_qs;
        // The middle underscore closes the first form and opens the second, so a search that goes
        // on after the closing underscore would miss the second one. Both opening underscores have
        // to be escaped.
        QTest::newRow("two in a row") << u"_x0041_x0042_"_qs << u"_x005F_x0041_x005F_x0042_"_qs;
        QTest::newRow("lower-case hex") << u"_x00e9_"_qs << u"_x005F_x00e9_"_qs;
        // Neither is an escape form: G is no hex digit, and the second has only three digits and
        // no closing underscore. Both stay as they are.
        QTest::newRow("not an escape form") << u"_x00G1_ _x001"_qs << u"_x00G1_ _x001"_qs;
    }
    void escapeFormsAreWrittenLiterally() {
        QFETCH(QString, text);
        QFETCH(QString, stored);
        QTemporaryDir dir;
        RecordingLinkOpener links;
        XlsxSpreadsheet sheet(dir.path(), links, FixedTime);
        sheet.AddWorkbookWithSheet();
        sheet.SetCellText(1, 1, text);
        sheet.Show();
        const QString strings = XlsxPart(sheet.WrittenPath(), u"xl/sharedStrings.xml"_qs);
        // The tags are part of the search, so the stored text must match from end to end and not
        // just appear inside a longer one.
        QVERIFY2(strings.contains(u"<t>" + stored + u"</t>"), qPrintable(strings));
    }

    // A character that XML cannot hold, written raw, would make the whole part unreadable and take
    // the rows before and after it along.
    void badCellsCostNoOtherRow() {
        QTemporaryDir dir;
        RecordingLinkOpener links;
        XlsxSpreadsheet sheet(dir.path(), links, FixedTime);
        sheet.AddWorkbookWithSheet();
        sheet.SetCellText(1, 1, u"good"_qs);
        sheet.SetCellText(2, 1, u"bad\uffff"_qs);
        sheet.SetCellText(3, 1, u"also good"_qs);
        sheet.Show();
        const XlsxContent content = ReadXlsx(sheet.WrittenPath());
        QVERIFY2(content.error.isEmpty(), qPrintable(content.error));
        QCOMPARE(CellListing(content.values),
                 (QStringList{u"A1=good"_qs, u"A2=bad\ufffd"_qs, u"A3=also good"_qs}));
    }

    void unwritableFolderFallsBackToTheTemporaryFolder() {
        QTemporaryDir dir;
        QFile blocker(dir.filePath(u"blocker"_qs));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // The folder does not exist yet, so the sheet has to create it before it can write there.
        const QString fallback = dir.filePath(u"temporary"_qs);
        RecordingLinkOpener links;
        // A folder below a plain file can never be made, as a full disk takes no file.
        XlsxSpreadsheet sheet(dir.filePath(u"blocker/documents"_qs), links, FixedTime, fallback);
        sheet.AddWorkbookWithSheet();
        sheet.SetCellText(1, 1, u"x"_qs);
        sheet.Show();
        QVERIFY(sheet.WroteToFallback());
        QCOMPARE(QFileInfo(sheet.WrittenPath()).absolutePath(), fallback);
        // The window opens the workbook from where it ended up.
        QCOMPARE(links.opened, QList<QUrl>{QUrl::fromLocalFile(sheet.WrittenPath())});
        QCOMPARE(ReadXlsx(sheet.WrittenPath()).values.value(u"A1"_qs), u"x"_qs);
        // Every local user can look into the temporary folder; the rows are the user's only.
        const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                            QFileDevice::ReadOther | QFileDevice::WriteOther;
        // The mask leaves only the group and other bits, and none of them may be set.
        QCOMPARE(QFileInfo(sheet.WrittenPath()).permissions() & others, QFileDevice::Permissions());
        QVERIFY(QFileInfo(sheet.WrittenPath()).permissions() & QFileDevice::ReadOwner);
    }

    void columnsAreWideEnoughForTheirText() {
        QTemporaryDir dir;
        RecordingLinkOpener links;
        XlsxSpreadsheet sheet(dir.path(), links, FixedTime);
        const QString name = u"纯棉印花T恤 女 宽松短袖 夏季新款 纯棉印花T恤"_qs;
        const QString path = u"家纺布艺==>床上用品==>四件套==>纯棉四件套"_qs;
        const QString address = u"http://127.0.0.31:18471/offer/628450017302.html?spm=a.b.c.d"_qs;
        sheet.AddWorkbookWithSheet();
        sheet.SetCellText(1, 1, u"商品名称"_qs);
        sheet.SetCellText(1, 2, u"商品类目"_qs);
        sheet.SetCellText(1, 3, u"商品网址"_qs);
        sheet.SetCellText(2, 1, name);
        sheet.SetCellText(2, 2, u"短"_qs);
        // The longest text of column B stands in row 3 below a one-character cell, so a width
        // taken from the header or from the first data row would be too small.
        sheet.SetCellText(3, 2, path);
        sheet.SetCellText(2, 3, address);
        sheet.Show();
        const XlsxContent content = ReadXlsx(sheet.WrittenPath());
        QVERIFY2(content.error.isEmpty(), qPrintable(content.error));
        // A Chinese character takes two digits' room, a Latin letter about one.
        const auto room = [](const QString& text) {
            double units = 0;
            for (const QChar c : text)
                units += c.unicode() >= 0x2E80 ? 2 : 1;
            return units;
        };
        // For column B the path has 16 Chinese characters and three "==>", which makes 16 * 2 + 9
        // = 41 units. Its width must lie between 41 and 41 * 1.2 + 3 = 52.2: wide enough for the
        // text, but not a blanket maximum.
        for (const auto& [column, text] :
             {std::pair{u"A"_qs, name}, std::pair{u"B"_qs, path}, std::pair{u"C"_qs, address}}) {
            // A column without a width of its own gives 0 here and fails the lower bound.
            const double width = content.columnWidths.value(column);
            QVERIFY2(width >= room(text), qPrintable(column + u": " + QString::number(width)));
            QVERIFY2(width <= room(text) * 1.2 + 3,
                     qPrintable(column + u": " + QString::number(width)));
        }
    }

    void nowhereToWriteIsSilent() {
        QTemporaryDir dir;
        QFile blocker(dir.filePath(u"blocker"_qs));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        RecordingLinkOpener links;
        // Both the documents folder and the fallback lie below a plain file, so neither can be
        // created.
        XlsxSpreadsheet sheet(dir.filePath(u"blocker/documents"_qs), links, FixedTime,
                              dir.filePath(u"blocker/temporary"_qs));
        sheet.AddWorkbookWithSheet();
        sheet.SetCellText(1, 1, u"x"_qs);
        sheet.Show();
        // An empty path is the only sign of the failure: nothing is opened, and WroteToFallback
        // stays false because the fallback failed as well.
        QCOMPARE(sheet.WrittenPath(), QString());
        QVERIFY(!sheet.WroteToFallback());
        QCOMPARE(links.opened, QList<QUrl>{});
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{u"blocker"_qs});
    }
};

QTEST_GUILESS_MAIN(XlsxSpreadsheetTest)
#include "XlsxSpreadsheetTest.moc"
