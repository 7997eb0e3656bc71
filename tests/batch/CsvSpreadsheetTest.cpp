/*
 * Drives the CSV writer through the calls a workbook takes: add a sheet, set cells by row and
 * column counted from 1, then Show, after which WrittenPath names the file. The clock, the link
 * opener and the folders are passed in, so the file name, the opened address and the bytes can be
 * compared exactly. A table of single cells covers quoting, guarding and cutting; the later tests
 * cover the row layout, through CsvBytes without a file, and the move to a second folder when the
 * first cannot be used.
 */
#include "batch/CsvSpreadsheet.h"
#include "batch/XlsxSpreadsheet.h"
#include "support/Recorders.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

QDateTime FixedTime() {
    return QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5));
}

#ifndef Q_OS_WIN
// Only the owner may read or write the file.
bool OwnerOnly(const QString& path) {
    const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                        QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    const auto rights = QFileInfo(path).permissions();
    // Owner read is asked for too, so an empty set of rights, as for a file that does not exist,
    // gives false.
    return (rights & QFileDevice::ReadOwner) && !(rights & others);
}
#endif

QByteArray Bom() {
    return QByteArrayLiteral("\xEF\xBB\xBF");
}

} // namespace

class CsvSpreadsheetTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void fields_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("field"); // as it stands in the file
        QTest::newRow("plain") << u"蓝牙耳机"_qs << QString::fromUtf16(u"蓝牙耳机").toUtf8();
        QTest::newRow("comma quoted") << u"a,b"_qs << QByteArray("\"a,b\"");
        QTest::newRow("quote doubled") << u"say \"hi\""_qs << QByteArray("\"say \"\"hi\"\"\"");
        QTest::newRow("line break quoted") << u"a\nb"_qs << QByteArray("\"a\nb\"");
        QTest::newRow("CR quoted") << u"a\rb"_qs << QByteArray("\"a\rb\"");
        // Two rules meet here: the apostrophe goes before the equals sign, and the inner quotes
        // are then doubled and the whole field wrapped, apostrophe included.
        QTest::newRow("formula =")
            << u"=HYPERLINK(\"x\")"_qs << QByteArray("\"'=HYPERLINK(\"\"x\"\")\"");
        QTest::newRow("formula +") << u"+1"_qs << QByteArray("'+1");
        QTest::newRow("formula -") << u"-1"_qs << QByteArray("'-1");
        QTest::newRow("formula @") << u"@SUM(A1)"_qs << QByteArray("'@SUM(A1)");
        QTest::newRow("= inside stays") << u"a=b"_qs << QByteArray("a=b");
        QTest::newRow("spaces kept") << u" a "_qs << QByteArray(" a ");
        // The same text as the workbook: what XML cannot hold is U+FFFD there and here.
        QTest::newRow("non-character")
            << u"a\uffffb"_qs << QString::fromUtf16(u"a\ufffdb").toUtf8();
        // The NUL stands in the middle, so the row also shows that the text after it is not lost.
        QTest::newRow("NUL") << u"a"_qs + QChar(0) + u"b"
                             << QString::fromUtf16(u"a\ufffdb").toUtf8();
        QTest::newRow("escape form literal") << u"_x0041_"_qs << QByteArray("_x0041_");
        // The guard's apostrophe is one of the cell's 32 767 characters.
        QTest::newRow("long text cut") << QString(40000, u'a') << QByteArray(32767, 'a');
        // The apostrophe and the hyphen take 2 of the 32 767 characters, which leaves 32 765
        // letters. Cutting first and guarding afterwards would give 32 768.
        QTest::newRow("long formula guarded, then cut")
            << u"-"_qs + QString(40000, u'a') << "'-" + QByteArray(32765, 'a');
    }
    void fields() {
        QFETCH(QString, text);
        QFETCH(QByteArray, field);
        QTemporaryDir dir;
        RecordingLinkOpener links;
        CsvSpreadsheet sheet(dir.path(), links, FixedTime);
        sheet.AddWorkbookWithSheet();
        // A plain neighbour puts the tested field after a comma, so the comparison below covers
        // the separator and the line end as well.
        sheet.SetCellText(1, 1, u"h"_qs);
        sheet.SetCellText(1, 2, text);
        sheet.Show();
        QCOMPARE(QFileInfo(sheet.WrittenPath()).fileName(), u"商品类目查询_20240102_030405.csv"_qs);
        // Comparing the whole list means Show must open the file exactly once.
        QCOMPARE(links.opened, QList<QUrl>{QUrl::fromLocalFile(sheet.WrittenPath())});
        QFile file(sheet.WrittenPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), Bom() + "h," + field + "\r\n");
    }

    void rowsStandWhereTheWorkbookHasThem() {
        FileSpreadsheet::Cells cells;
        cells[{1, 1}] = u"商品名称"_qs;
        cells[{1, 2}] = u"商品类目"_qs;
        cells[{1, 3}] = u"商品网址"_qs;
        cells[{2, 1}] = u"a"_qs;
        cells[{2, 3}] = u"http://x.test/offer/1.html"_qs;
        // Row 3 is an address whose page was not obtained.
        cells[{4, 2}] = u"b"_qs;
        const QByteArray expected = Bom() + QString::fromUtf16(u"商品名称,商品类目,商品网址\r\n"
                                                               u"a,,http://x.test/offer/1.html\r\n"
                                                               u",,\r\n"
                                                               u",b,\r\n")
                                                .toUtf8();
        QCOMPARE(CsvSpreadsheet::CsvBytes(cells), expected);
    }

    void fallsBackLikeTheWorkbook() {
        QTemporaryDir dir;
        // A plain file stands where a parent folder is needed, so blocker/out cannot be created
        // whatever rights the user has.
        QFile blocker(dir.filePath(u"blocker"_qs));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        RecordingLinkOpener links;
        CsvSpreadsheet sheet(dir.filePath(u"blocker/out"_qs), links, FixedTime,
                             dir.filePath(u"temporary"_qs));
        sheet.AddWorkbookWithSheet();
        sheet.SetCellText(1, 1, u"x"_qs);
        sheet.Show();
        QVERIFY(sheet.WroteToFallback());
        // The test never creates this folder, so falling back includes making it.
        QCOMPARE(QFileInfo(sheet.WrittenPath()).absolutePath(), dir.filePath(u"temporary"_qs));
#ifndef Q_OS_WIN
        // NTFS has no such bits: there the temporary folder lies in the user's own profile.
        QVERIFY(OwnerOnly(sheet.WrittenPath()));
#endif
    }
};

QTEST_GUILESS_MAIN(CsvSpreadsheetTest)
#include "CsvSpreadsheetTest.moc"
