/*
 * Checks the list of undone addresses from its name to its bytes on disk. The path is derived from
 * the workbook's path, the bytes are compared exactly and then passed through the ordinary URL
 * list reader, and finally the list is written to a real folder, once over an older list and once
 * where the folder does not exist.
 */
#include "batch/RerunList.h"
#include "batch/UrlListReader.h"
#include "fetch/FetchPage.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// The URL list of the addresses a batch left undone, beside its workbook.
class RerunListTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void namedAfterTheWorkbook_data() {
        QTest::addColumn<QString>("workbook");
        QTest::addColumn<QString>("list");
        QTest::newRow("the window's name") << "商品类目查询_20270102_071500.xlsx"
                                           << "商品类目查询_20270102_071500_未完成.txt";
        QTest::newRow("--output") << "结果.xlsx"
                                  << "结果_未完成.txt";
        QTest::newRow("a CSV file") << "out.csv"
                                    << "out_未完成.txt";
        // Only the last suffix is dropped, so the inner dot stays part of the name.
        QTest::newRow("dots in the name") << "a.b.xlsx"
                                          << "a.b_未完成.txt";
        // A run cut short is marked once, not twice.
        QTest::newRow("cut short") << "商品类目查询_20270102_071500_未完成.xlsx"
                                   << "商品类目查询_20270102_071500_未完成.txt";
    }
    void namedAfterTheWorkbook() {
        QFETCH(QString, workbook);
        QFETCH(QString, list);
        // A folder that is absolute in this system's way ("C:/…" under Wine).
        const QDir folder = QDir::temp();
        QCOMPARE(RerunListPath(folder.filePath(workbook)), folder.filePath(list));
    }

    void oneAddressALineInUtf8WithoutAMark() {
        // The input holds one case for each rule: a plain address, one with characters outside
        // ASCII, which are percent-encoded as UTF-8, one with a comma, which is quoted, and a
        // repeat of the first, which is kept in its place.
        const QByteArray bytes = RerunListBytes(
            {u"http://m.test/offer/1.html"_qs, u"http://m.test/offer/2.html?q=连衣裙"_qs,
             u"http://m.test/offer/3.html?a=1,2"_qs, u"http://m.test/offer/1.html"_qs});
        QCOMPARE(bytes, QByteArray("http://m.test/offer/1.html\r\n"
                                   "http://m.test/offer/2.html?q=%E8%BF%9E%E8%A1%A3%E8%A3%99\r\n"
                                   "\"http://m.test/offer/3.html?a=1,2\"\r\n"
                                   "http://m.test/offer/1.html\r\n"));
        QVERIFY(!bytes.startsWith("\xEF\xBB\xBF"));
    }

    // Read back as any URL list is read, the list gives every address again, or one that
    // asks for the same page.
    void readsBackAsAUrlList() {
        const QStringList addresses{u"http://m.test/offer/1.html"_qs,
                                    u"http://m.test/offer/2.html?q=连衣裙"_qs,
                                    u"http://m.test/offer/3.html?a=1,2"_qs};
        const QStringList items = ReadUrlListItems(RerunListBytes(addresses));
        // The count comes first because a failed comparison leaves the test here, before at() is
        // called with an index the list may not have.
        QCOMPARE(items.size(), addresses.size());
        QCOMPARE(items.at(0), addresses.at(0));
        // This address comes back percent-encoded, so the two strings differ; what has to match is
        // the address requested for each.
        QCOMPARE(FetchPageRequestUrl(items.at(1)), FetchPageRequestUrl(addresses.at(1)));
        QCOMPARE(items.at(2), addresses.at(2));
    }

    void writtenBesideTheWorkbookReplacingAnOlderList() {
        QTemporaryDir folder;
        // Only the path is used: the workbook itself is never created, which is why the folder
        // listing below holds the list alone.
        const QString workbook = folder.filePath(u"结果.xlsx"_qs);
        QFile older(folder.filePath(u"结果_未完成.txt"_qs));
        QVERIFY(older.open(QIODevice::WriteOnly));
        // The older list is longer than the new one, so writing over it without truncating would
        // leave some of its text at the end.
        older.write("http://m.test/offer/old.html\r\nhttp://m.test/offer/older.html\r\n");
        // Closed before the list is replaced, since an open handle can block that on Windows.
        older.close();
        const QString list = WriteRerunList(workbook, {u"http://m.test/offer/9.html"_qs});
        QCOMPARE(list, folder.filePath(u"结果_未完成.txt"_qs));
        QCOMPARE(ReadAll(list), QByteArray("http://m.test/offer/9.html\r\n"));
        // No scratch file is left beside it.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{u"结果_未完成.txt"_qs});

        // The folder "gone" does not exist, and the failure is reported as an empty path.
        QVERIFY(WriteRerunList(folder.filePath(u"gone/结果.xlsx"_qs), {u"http://x/offer/1.html"_qs})
                    .isEmpty());
    }
};

QTEST_GUILESS_MAIN(RerunListTest)
#include "RerunListTest.moc"
