#include "app/Form1.h"
#include "platform/CodePage936.h"
#include "support/TestHttpServer.h"
#include "support/WindowRig.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <thread>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {
const QByteArray kRuleTable =
    EncodeCodePage936(u"qomra#0#<meta offer#5#\"cid\":#6#,#7#\"subject\":\"#8##9#\"#10#"_qs);
const QByteArray kRuleTablePath = QByteArrayLiteral("/soft/qomra/get_lm2.asp");

// The rule-table requests of the batch (the single query sends another t value).
qsizetype BatchRuleTables(const TestHttpServer& service) {
    qsizetype n = 0;
    for (const ReceivedRequest& request : service.RequestsFor(kRuleTablePath))
        n += request.query.endsWith("&t=1993221") ? 1 : 0;
    return n;
}
} // namespace

// A URL list dropped onto the main window, as a file manager drops it, against loopback servers.
class Form1DropTest : public QObject {
    Q_OBJECT

    std::unique_ptr<LoopbackHosts> m_hosts;
    std::unique_ptr<WindowRig> m_rig;
    QTemporaryDir m_dir;

    QString WriteList(const QString& name, int offers) {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return {};
        for (int k = 0; k < offers; ++k)
            file.write((m_hosts->Offer(u"123"_qs) + u"\r\n").toUtf8());
        return path;
    }
    static std::unique_ptr<QMimeData> Urls(const QList<QUrl>& urls) {
        auto data = std::make_unique<QMimeData>();
        data->setUrls(urls);
        // File managers offer the addresses as text too, which an address box would take.
        QStringList texts;
        for (const QUrl& url : urls)
            texts << url.toString();
        data->setText(texts.join(u'\n'));
        return data;
    }
    static bool DragEnter(QWidget* target, const QMimeData& data) {
        QDragEnterEvent enter(target->rect().center(), Qt::CopyAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        enter.setAccepted(false);
        QApplication::sendEvent(target, &enter);
        return enter.isAccepted();
    }
    // The end of a drag that was not dropped, so that no later drop goes to this window.
    static void Leave(QWidget* target) {
        QDragLeaveEvent leave;
        QApplication::sendEvent(target, &leave);
    }
    // The drop that follows an entry: Qt hands it to whichever widget took the entry.
    static bool Drop(QWidget* target, const QMimeData& data) {
        QDropEvent drop(QPointF(target->rect().center()), Qt::CopyAction, &data, Qt::LeftButton,
                        Qt::NoModifier);
        drop.setAccepted(false);
        QApplication::sendEvent(target, &drop);
        return drop.isAccepted();
    }

private Q_SLOTS:
    void init() {
        m_hosts = std::make_unique<LoopbackHosts>();
        QVERIFY(m_hosts->Listen());
        m_hosts->service.Route(kRuleTablePath, TestResponse::Ok(kRuleTable));
        m_hosts->market.Route("/market-a.vorlena.test/offer/123.html",
                              TestResponse::Ok(EncodeCodePage936(
                                  u"<meta offer>{\"cid\":424242,\"subject\":\"连衣裙\"}"_qs)));
        m_rig = std::make_unique<WindowRig>(m_hosts->WindowSettings());
        QVERIFY(m_rig->OpenIdle());
    }
    void cleanup() {
        m_rig.reset();
        m_hosts.reset();
    }

    void dragIsTakenOnlyForOneUrlList_data() {
        QTest::addColumn<QStringList>("names"); // files in the test's folder; "http:" a web link
        QTest::addColumn<bool>("taken");
        QTest::newRow("one .txt list") << QStringList{u"网址.txt"_qs} << true;
        QTest::newRow(".txt inside the name") << QStringList{u"list.txt.bak"_qs} << true;
        QTest::newRow("upper-case .TXT") << QStringList{u"list.TXT"_qs} << false;
        QTest::newRow("two lists") << QStringList{u"a.txt"_qs, u"b.txt"_qs} << false;
        QTest::newRow("a web address") << QStringList{u"http:"_qs} << false;
        QTest::newRow("no file") << QStringList{} << false;
    }
    void dragIsTakenOnlyForOneUrlList() {
        QFETCH(QStringList, names);
        QFETCH(bool, taken);
        QList<QUrl> urls;
        for (const QString& name : names) {
            urls << (name == u"http:" ? QUrl(m_hosts->Offer(u"1"_qs) + u"?list.txt")
                                      : QUrl::fromLocalFile(WriteList(name, 1)));
        }
        const std::unique_ptr<QMimeData> data = Urls(urls);
        QCOMPARE(DragEnter(m_rig->form.get(), *data), taken);
        // Anything else over the address box is the box's own (it takes text).
        if (taken) {
            QVERIFY(DragEnter(m_rig->Control(u"Text2"), *data));
            Leave(m_rig->Control(u"Text2"));
        }
        // A drop that is not taken starts nothing.
        if (!taken) {
            QVERIFY(!DragEnter(m_rig->form.get(), *data));
            QVERIFY(!Drop(m_rig->form.get(), *data));
            QTest::qWait(50);
            QCOMPARE(m_hosts->service.Requests().size(), 0);
            m_rig->VerifyIdle();
        }
    }

    void droppedListRunsTheBatch_data() {
        QTest::addColumn<QString>("target");
        QTest::newRow("on the window") << "Form1";
        QTest::newRow("on the address box") << "Text2";
    }
    void droppedListRunsTheBatch() {
        QFETCH(QString, target);
        m_rig->Control<QLineEdit>(u"Text2")->setText(u"输入Vorlena商品网址"_qs);
        const QString list = WriteList(u"list.txt"_qs, 2);
        const std::unique_ptr<QMimeData> data = Urls({QUrl::fromLocalFile(list)});
        QStringList progress;
        bool busy = false;
        QTimer probe;
        connect(&probe, &QTimer::timeout, this, [&] {
            busy |=
                !m_rig->Control(u"Command2")->isEnabled() && m_rig->Control(u"Frame5")->isVisible();
            const QString text = m_rig->Control<QLabel>(u"Label4")->text();
            if (progress.isEmpty() || progress.last() != text)
                progress << text;
        });
        probe.start(0);
        QWidget* widget = target == u"Form1" ? static_cast<QWidget*>(m_rig->form.get())
                                             : m_rig->Control(u"Text2");
        QVERIFY(DragEnter(widget, *data));
        QVERIFY(Drop(widget, *data));
        QVERIFY(!busy); // the batch waits until the drop has returned
        QTRY_COMPARE_WITH_TIMEOUT(m_rig->links.opened.size(), 1, 10000);
        probe.stop();
        QVERIFY(busy);
        QVERIFY(progress.contains(u"共查询2个商品，正在查询第1个商品"_qs));
        QVERIFY(progress.contains(u"共查询2个商品，正在查询第2个商品"_qs));
        QVERIFY(m_rig->links.opened[0].toLocalFile().endsWith(u".xlsx"_qs));
        QCOMPARE(BatchRuleTables(m_hosts->service), 1);
        // As if chosen in the dialog, without the dialog; the box keeps its text.
        QVERIFY(m_rig->files.filters.isEmpty());
        QCOMPARE(m_rig->Control<QLineEdit>(u"Text2")->text(), u"输入Vorlena商品网址"_qs);
        m_rig->VerifyIdle();
    }

    void dropWhileACommandRunsIsRefused() {
        TestResponse slow = TestResponse::Ok(kRuleTable);
        slow.delayMs = 300;
        m_hosts->service.Route(kRuleTablePath, slow);
        const std::unique_ptr<QMimeData> data =
            Urls({QUrl::fromLocalFile(WriteList(u"list.txt"_qs, 1))});
        // Entered while idle, dropped while the query runs; a second entry meanwhile.
        QVERIFY(DragEnter(m_rig->form.get(), *data));
        bool enterTaken = true;
        bool dropTaken = true;
        QTimer::singleShot(100, this, [&] {
            dropTaken = Drop(m_rig->form.get(), *data);
            enterTaken = DragEnter(m_rig->form.get(), *data);
        });
        m_rig->Control<QLineEdit>(u"Text2")->setText(m_hosts->Offer(u"123"_qs));
        QTest::mouseClick(m_rig->Control(u"Command7"), Qt::LeftButton);
        QCOMPARE(m_rig->Control<QLabel>(u"Label2")->text(), u"商品名：连衣裙"_qs);
        QVERIFY(!enterTaken);
        QVERIFY(!dropTaken);
        QTest::qWait(100);
        QCOMPARE(BatchRuleTables(m_hosts->service), 0);
        QVERIFY(m_rig->links.opened.isEmpty());
        m_rig->VerifyIdle();
    }

    // A drop that gives no address is said in one box that names the file and what it was.
    void dropWithoutAnAddressIsSaid_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("pipe") << "pipe"
                              << "拖入的“x.txt”是管道，不是商品网址文件，未能导入。";
        QTest::newRow("folder") << "folder"
                                << "拖入的“x.txt”是文件夹，不是商品网址文件，未能导入。";
        QTest::newRow("no offer address") << "foreign"
                                          << "拖入的文件“x.txt”中没有Vorlena商品网址。";
        QTest::newRow("binary") << "binary"
                                << "拖入的文件“x.txt”中没有Vorlena商品网址。";
        QTest::newRow("unreadable") << "unreadable"
                                    << "拖入的文件“x.txt”无法读取，未能导入商品网址。";
    }
    void dropWithoutAnAddressIsSaid() {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        const QString path = m_dir.filePath(u"x.txt"_qs);
        QFile::remove(path);
        QDir(path).removeRecursively();
        std::atomic_bool stop(false);
        std::thread writer;
        if (kind == u"pipe") {
#ifndef Q_OS_UNIX
            QSKIP("named pipes with a file name are a Unix matter");
#else
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
            // A reader that opened the pipe would wait for a writer for good: this one comes,
            // writes nothing and goes, so that a faulty window fails the test instead of
            // hanging it.
            writer = std::thread([&stop, name = QFile::encodeName(path)] {
                while (!stop) {
                    const int fd = ::open(name.constData(), O_WRONLY | O_NONBLOCK);
                    if (fd >= 0) {
                        ::close(fd);
                        return;
                    }
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                }
            });
#endif
        } else if (kind == u"folder") {
            QVERIFY(QDir().mkpath(path));
        } else if (kind == u"unreadable") {
#ifndef Q_OS_LINUX
            QSKIP("needs a file that even root cannot read (/proc/self/mem)");
#else
            QVERIFY(QFile::link(QStringLiteral("/proc/self/mem"), path));
#endif
        } else {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            if (kind == u"foreign")
                file.write("http://elsewhere.test/offer/1.html\r\n");
            else
                file.write(QByteArray(1 << 20, '\x80'));
        }
        const std::unique_ptr<QMimeData> data = Urls({QUrl::fromLocalFile(path)});
        QVERIFY(DragEnter(m_rig->form.get(), *data));
        QVERIFY(Drop(m_rig->form.get(), *data));
        QTRY_COMPARE_WITH_TIMEOUT(m_rig->prompts.shown.size(), 1, 10000);
        stop = true;
        if (writer.joinable())
            writer.join();
        QCOMPARE(m_rig->prompts.shown, QStringList{message});
        QTRY_VERIFY(m_rig->Control(u"Command2")->isEnabled());
        m_rig->VerifyIdle();
        QCOMPARE(m_hosts->service.Requests().size(), 0);
        QVERIFY(m_rig->links.opened.isEmpty());
    }

    // A large file is read while the window goes on handling its events.
    void largeDroppedFileIsReadAside() {
        const QString path = m_dir.filePath(u"large.txt"_qs);
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            const QByteArray line = "http://elsewhere.test/offer/1.html,";
            for (int k = 0; k < 32; ++k)
                file.write(line.repeated((1 << 20) / line.size()));
            file.write((u"\r\n"_qs + m_hosts->Offer(u"123"_qs)).toUtf8());
        }
        const std::unique_ptr<QMimeData> data = Urls({QUrl::fromLocalFile(path)});
        int ticksWhileBusy = 0;
        QTimer probe;
        connect(&probe, &QTimer::timeout, this, [&] {
            if (m_rig->Control(u"Frame5")->isVisible() && BatchRuleTables(m_hosts->service) == 0)
                ++ticksWhileBusy;
        });
        probe.start(0);
        QVERIFY(DragEnter(m_rig->form.get(), *data));
        QVERIFY(Drop(m_rig->form.get(), *data));
        QTRY_COMPARE_WITH_TIMEOUT(m_rig->links.opened.size(), 1, 60000);
        probe.stop();
        // Between the busy panel's showing and the batch's first request the window ran on;
        // a read on the window's thread would leave only the few turns of that request.
        QVERIFY2(ticksWhileBusy > 1000, qPrintable(QString::number(ticksWhileBusy)));
        QCOMPARE(m_rig->prompts.shown, QStringList());
        m_rig->VerifyIdle();
    }

    void cappedListSaysSoAsTheDialogsDoes() {
        const std::unique_ptr<QMimeData> data =
            Urls({QUrl::fromLocalFile(WriteList(u"list.txt"_qs, 201))});
        // Entry 89 stops the run after the first address; the import still reads 200.
        m_hosts->service.Route(kRuleTablePath, TestResponse::Ok(kRuleTable + "0#89#"));
        QVERIFY(DragEnter(m_rig->form.get(), *data));
        QVERIFY(Drop(m_rig->form.get(), *data));
        QTRY_COMPARE_WITH_TIMEOUT(m_rig->links.opened.size(), 1, 10000);
        QCOMPARE(m_rig->prompts.shown, QStringList{u"最多导入商品网址200条，其余的不再导入"_qs});
        QCOMPARE(m_hosts->market.Requests().size(),
                 2); // the one address, fetched twice by the batch
        m_rig->VerifyIdle();
    }
};

QTEST_MAIN(Form1DropTest)
#include "Form1DropTest.moc"
