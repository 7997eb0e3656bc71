#include "batch/XlsxSpreadsheet.h"
#include "XlsxReadBack.h"
#include "support/Recorders.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

namespace {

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
        QTest::newRow("digits") << u"0012"_qs << u"0012"_qs;
        QTest::newRow("spaces kept") << u"  a  "_qs << u"  a  "_qs;
        QTest::newRow("Chinese") << u"女装==>连衣裙"_qs << u"女装==>连衣裙"_qs;
        QTest::newRow("empty writes no cell") << QString() << QString();
        const QString longText = QString(32766, u'x') + u"yz";
        QTest::newRow("cut to the cell limit") << longText << longText.left(32767);
        const QString pairAtCut = QString(32766, u'x') + u"\U0001F600";
        QTest::newRow("pair at the cut dropped whole") << pairAtCut << pairAtCut.left(32766);
    }
    void cellsStayText() {
        QFETCH(QString, text);
        QFETCH(QString, stored);
        QTemporaryDir dir;
        RecordingLinkOpener links;
        XlsxSpreadsheet sheet(dir.path(), links, FixedTime);
        sheet.AddWorkbookWithSheet();
        sheet.SetCellText(1, 1, u"商品名称"_qs);
        sheet.SetCellText(2, 3, text);
        sheet.Show();

        QVERIFY(!sheet.WrittenPath().isEmpty());
        QCOMPARE(links.opened, QList<QUrl>{QUrl::fromLocalFile(sheet.WrittenPath())});
        const XlsxContent content = ReadXlsx(sheet.WrittenPath());
        QVERIFY2(content.error.isEmpty(), qPrintable(content.error));
        QCOMPARE(content.sheets.size(), 1);
        QMap<QString, QString> expected{{u"A1"_qs, u"商品名称"_qs}};
        if (!stored.isEmpty())
            expected.insert(u"C2"_qs, stored);
        QCOMPARE(CellListing(content.values), CellListing(expected));
        for (const QString& type : content.types)
            QCOMPARE(type, u"s"_qs);
    }

    void namesAreTimeStampedAndUnique() {
        QTemporaryDir dir;
        RecordingLinkOpener links;
        XlsxSpreadsheet first(dir.path(), links, FixedTime);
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
        QCOMPARE(links.opened, (QList<QUrl>{QUrl::fromLocalFile(first.WrittenPath()),
                                            QUrl::fromLocalFile(second.WrittenPath())}));
        QVERIFY(ReadXlsx(second.WrittenPath()).error.isEmpty());
    }

    void unwritableFolderIsSilent() {
        QTemporaryDir dir;
        QFile blocker(dir.filePath(u"blocker"_qs));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        RecordingLinkOpener links;
        // A folder below a plain file can never be made.
        XlsxSpreadsheet sheet(dir.filePath(u"blocker/documents"_qs), links, FixedTime);
        sheet.AddWorkbookWithSheet();
        sheet.SetCellText(1, 1, u"x"_qs);
        sheet.Show();
        QCOMPARE(sheet.WrittenPath(), QString());
        QCOMPARE(links.opened, QList<QUrl>{});
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{u"blocker"_qs});
    }
};

QTEST_GUILESS_MAIN(XlsxSpreadsheetTest)
#include "XlsxSpreadsheetTest.moc"
