/*
 * Runs the window's batch command on list files of raw bytes or of great length and compares the
 * import, the offers requested and the workbook opened at the end with each row's numbers. One
 * service and one market server serve all rows; init() clears their recorded requests, so the
 * counts of one row don't leak into the next. Each row writes its list to disk, hands the path to
 * the scripted file chooser and clicks Command2, while a timer samples the progress label until
 * the click returns.
 */
#include "FaultFixtures.h"
#include "RandomInputs.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

namespace {

QByteArray Lines(const QByteArray& line, int count) {
    return QByteArray(line + "\r\n").repeated(count);
}

const QString kCapMessage = u"最多导入商品网址200条，其余的不再导入"_qs;

} // namespace

// The batch command in the main window on URL lists that are no text, or very long: the
// import keeps what the rules keep, the run visits what entry 89 allows, the window ends idle.
class UrlListFaultsTest : public QObject {
    Q_OBJECT

    TestHttpServer* m_service = nullptr;
    TestHttpServer* m_market = nullptr;
    QTemporaryDir m_files;

    QByteArray Offer() const { return m_market->BaseUrl().toUtf8() + kOfferPath; }

private Q_SLOTS:
    void initTestCase() {
        m_service = new TestHttpServer(this);
        m_market = new TestHttpServer(this);
        QVERIFY(m_service->Listen() && m_market->Listen());
        // Entry 89: the run visits the addresses up to position 2.
        m_service->Route(kRuleTablePath, TestResponse::Ok(RuleTableAnswer(u"2#89#"_qs)));
        m_market->Route(kOfferPath, TestResponse::Ok(OfferPage()));
    }
    void init() {
        m_service->ClearRequests();
        m_market->ClearRequests();
    }

    void batch_data() {
        QTest::addColumn<QByteArray>("list");
        QTest::addColumn<QStringList>("prompts");
        QTest::addColumn<int>("imported"); // 0: the command ends before the run
        QTest::addColumn<int>("visited");

        // The fixed seed gives the same 64 KiB on every run, so this row can't come upon an
        // acceptable address by chance.
        const QByteArray binary = RandomBytes(7, 64 * 1024);
        QTest::newRow("binary bytes") << binary << QStringList() << 0 << 0;
        // The first address stands between two "\r\n", the second between "\n" and a lone "\r".
        // Both count, and as positions 0 and 1 they lie within entry 89's limit of 2, so both are
        // visited.
        QTest::newRow("two addresses among binary bytes")
            << binary + "\r\n" + Offer() + "\r\n" + RandomBytes(8, 4096) + "\n" + Offer() + "\r" +
                   RandomBytes(9, 4096)
            << QStringList() << 2 << 2;
        // The import stops at 200 with one message; of those, positions 0, 1 and 2 are visited,
        // hence 3.
        QTest::newRow("100 000 addresses")
            << Lines(Offer(), 100000) << QStringList{kCapMessage} << 200 << 3;
        QTest::newRow("100 000 lines, ten addresses at the end")
            << Lines("no address, \"just text\" 1234567890", 99990) + Lines(Offer(), 10)
            << QStringList() << 10 << 3;
    }
    void batch() {
        QFETCH(QByteArray, list);
        QFETCH(QStringList, prompts);
        QFETCH(int, imported);
        QFETCH(int, visited);

        const QString path = m_files.filePath(u"list.txt"_qs);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(list), list.size());
        // Closing flushes QFile's buffer; write() alone may leave bytes that the import would not
        // find on disk.
        file.close();

        Settings settings = TestSettings(m_service->BaseUrl());
        settings.marketDomainA = m_market->HostAndPort(); // the URL list takes only its host
        StartedWindow window(settings, ShortTiming());
        window.files.next = {path};
        QStringList progress;
        QTimer probe;
        // Fires from the event loops that run inside the click. Successive equal texts are stored
        // once.
        connect(&probe, &QTimer::timeout, this, [&] {
            const QString text = window.Text(u"Label4");
            if (!window.IsIdle() && (progress.isEmpty() || progress.last() != text))
                progress << text;
        });
        probe.start(0);
        QTest::mouseClick(window.Control(u"Command2"), Qt::LeftButton);
        probe.stop();

        QCOMPARE(window.prompts.shown, prompts);
        QVERIFY(window.IsIdle());
        QCOMPARE(m_market->RequestsFor(kOfferPath).size(), 2 * visited); // fetched twice each
        // Nothing imported means that the service isn't even asked. Returning here also keeps
        // opened[0] below from reading an empty list.
        if (imported == 0) {
            QCOMPARE(m_service->Requests().size(), 0);
            QVERIFY(window.links.opened.isEmpty());
            return;
        }
        // The total shown is the number imported, not visited: 10 in the last row, though only 3
        // are queried.
        QVERIFY2(progress.contains(u"共查询%1个商品，正在查询第1个商品"_qs.arg(imported)),
                 qPrintable(progress.join(u" | "_qs)));
        QCOMPARE(window.links.opened.size(), 1);
        const QFileInfo workbook(window.links.opened[0].toLocalFile());
        QVERIFY(workbook.absoluteFilePath().startsWith(window.documents.path()));
        QVERIFY(workbook.size() > 0);
    }
};

QTEST_MAIN(UrlListFaultsTest)
#include "UrlListFaultsTest.moc"
