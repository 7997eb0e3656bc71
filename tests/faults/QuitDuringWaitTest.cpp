#include "FaultFixtures.h"
#include "support/ProcessGone.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <functional>

namespace {

enum class Waiting { Fetch, HandOff, Resolve, Batch };

// Texts that only a sanitizer, or a profile destroyed before its pages, writes.
const QStringList kFaultReports = {u"ERROR: AddressSanitizer"_qs, u"ERROR: LeakSanitizer"_qs,
                                   u"runtime error"_qs, u"Expect troubles"_qs};

QByteArray PageWithoutMarker() {
    return "<html><body>" + EncodeCodePage936(u"请登录后查看"_qs) + "</body></html>";
}

} // namespace

Q_DECLARE_METATYPE(Waiting)

// Quitting the program while a command waits, in each kind of wait and in each way a user
// quits: the command unwinds, the process ends with status 0 and nothing is reported.
class QuitDuringWaitTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void quit_data() {
        QTest::addColumn<Waiting>("waiting");
        QTest::addColumn<QString>("how");
        const std::pair<Waiting, const char*> waits[] = {{Waiting::Fetch, "fetch"},
                                                         {Waiting::HandOff, "hand-off"},
                                                         {Waiting::Resolve, "redirect resolution"},
                                                         {Waiting::Batch, "batch run"}};
        for (const auto& [waiting, name] : waits)
            for (const char* how : {"close-box", "quit"})
                QTest::addRow("%s, %s", name, how) << waiting << QString::fromLatin1(how);
        QTest::addRow("hand-off, quit-button") << Waiting::HandOff << u"quit-button"_qs;
    }
    void quit() {
        QFETCH(Waiting, waiting);
        QFETCH(QString, how);

        TestHttpServer service;
        TestHttpServer market;
        QTcpServer control;
        QVERIFY(service.Listen() && market.Listen() && control.listen(QHostAddress::LocalHost));
        service.Route(kRuleTablePath, TestResponse::Ok(RuleTableAnswer()));
        const QString offer = market.BaseUrl() + QString::fromLatin1(kOfferPath);

        // Which request to the offer starts the wait that the quit is to meet.
        qsizetype waitStartsWith = 1;
        QString popups = u"1"_qs;
        QTemporaryDir scratch;
        const QString list = scratch.filePath(u"list.txt"_qs);
        switch (waiting) {
        case Waiting::Fetch:
            market.Route(kOfferPath, TestResponse::Stall());
            break;
        case Waiting::HandOff: // the page lacks its marker; the browser window shows it
            market.Route(kOfferPath, TestResponse::Ok(PageWithoutMarker()));
            waitStartsWith = 2;
            break;
        case Waiting::Resolve: // no browser window: the hidden page loads the offer, which stalls
            popups = u"100"_qs;
            market.Route(kOfferPath,
                         {TestResponse::Ok(PageWithoutMarker()),
                          TestResponse::Ok(PageWithoutMarker()), TestResponse::Stall()});
            waitStartsWith = 3;
            break;
        case Waiting::Batch: {
            // The first address gives its row (each is fetched twice); the second one hangs,
            // so that the quit finds a row to keep.
            market.Route(kOfferPath, {TestResponse::Ok(OfferPage()), TestResponse::Ok(OfferPage()),
                                      TestResponse::Stall()});
            waitStartsWith = 3;
            QFile file(list);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write((offer + u"\r\n" + offer + u"\r\n").toUtf8());
            break;
        }
        }
        const QString documents = scratch.filePath(u"documents"_qs);
        QVERIFY(QDir().mkpath(documents));

        QProcess probe;
        probe.setProgram(QStringLiteral(VORLENA_QUIT_PROBE));
        probe.setArguments(
            {u"--service"_qs,   service.BaseUrl(),
             u"--address"_qs,   offer,
             u"--command"_qs,   waiting == Waiting::Batch ? u"batch"_qs : u"query"_qs,
             u"--list"_qs,      list,
             u"--popups"_qs,    popups,
             u"--quit"_qs,      how,
             u"--control"_qs,   QString::number(control.serverPort()),
             u"--documents"_qs, documents,
             u"--profile"_qs,   scratch.filePath(u"web"_qs),
             u"--browser"_qs,   QStringLiteral(VORLENA_BROWSER_PROGRAM)});
        // One log of both channels, so that a failure shows what the probe said before it.
        probe.setProcessChannelMode(QProcess::MergedChannels);
        QByteArray log;
        connect(&probe, &QProcess::readyRead, this, [&] { log += probe.readAll(); });
        auto output = [&] {
            log += probe.readAll();
            return QString::fromLocal8Bit(log);
        };
        probe.start();
        QVERIFY2(probe.waitForStarted(), qPrintable(probe.errorString()));

        // Generous limits for a machine that runs everything under a sanitizer; neither is a
        // measure of how fast anything is. The log goes out in full: failure messages are cut.
        auto reached = [&](const std::function<bool()>& condition, int timeoutMs) {
            if (QTest::qWaitFor(condition, timeoutMs))
                return true;
            qWarning().noquote() << "probe output:\n" << output();
            return false;
        };
        const auto ended = [&probe] { return probe.state() == QProcess::NotRunning; };
        QVERIFY(reached(
            [&] { return market.RequestsFor(kOfferPath).size() >= waitStartsWith || ended(); },
            60000));
        QVERIFY(!ended());
        QVERIFY(control.hasPendingConnections());
        control.nextPendingConnection()->write("quit\n");
        QVERIFY(reached(ended, 60000));

        const QString text = output();
        const bool reported = std::any_of(kFaultReports.begin(), kFaultReports.end(),
                                          [&](const QString& r) { return text.contains(r); });
        if (reported || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
            qWarning().noquote() << "probe output:\n" << text; // messages below are cut short
        QVERIFY(!reported);
        QCOMPARE(probe.exitStatus(), QProcess::NormalExit);
        QCOMPARE(probe.exitCode(), 0);
        QVERIFY(text.contains(u"quitting by "_qs + how));
        QVERIFY(text.contains(u"command ended"_qs));
        // The offer was requested no further once the quit came.
        QCOMPARE(market.RequestsFor(kOfferPath).size(), waitStartsWith);
        if (waiting == Waiting::Batch) // what was collected is written, even on the way out
            QCOMPARE(QDir(documents).entryList({u"*.xlsx"_qs}, QDir::Files).size(), 1);
        // The browser program that served the wait is gone with the window.
        const QRegularExpressionMatch browser =
            QRegularExpression(u"browser program (\\d+)"_qs).match(text);
        QCOMPARE(browser.hasMatch(), waiting == Waiting::HandOff || waiting == Waiting::Resolve);
#ifdef Q_OS_LINUX
        if (browser.hasMatch())
            QVERIFY(QTest::qWaitFor([&] { return ProcessGone(browser.captured(1).toLongLong()); },
                                    2000));
#endif
    }
};

QTEST_GUILESS_MAIN(QuitDuringWaitTest)
#include "QuitDuringWaitTest.moc"
