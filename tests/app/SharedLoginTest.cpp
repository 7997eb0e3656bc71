// One login for the window and the command line: a cookie that the window's fetch received
// reaches a fetch of the command-line program running beside it, and one that the command line
// received reaches the window's next command, while the window keeps running.
#include "BuildSettings.h"
#include "app/Form1.h"
#include "platform/CodePage936.h"
#include "platform/WebProfileFolder.h"
#include "session/Settings.h"
#include "support/BuiltInServers.h"
#include "support/TestHttpServer.h"
#include "support/WindowRig.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QByteArray kRuleTable =
    EncodeCodePage936(u"qomra#0#<meta offer#5#\"cid\":#6#,#7#\"subject\":\"#8##9#\"#10#"_qs);

TestResponse OfferSettingCookie(const QByteArray& cookie) {
    TestResponse response = TestResponse::Ok(EncodeCodePage936(
        u"<meta offer>{\"cid\":424242,\"subject\":\"\\u8fde\\u8863\\u88d9\"}"_qs));
    response.headers << qMakePair(QByteArrayLiteral("Set-Cookie"),
                                  cookie + "; Max-Age=3600; Path=/");
    return response;
}

QByteArray CookieSentTo(const TestHttpServer& server, const QByteArray& path) {
    const QList<ReceivedRequest> requests = server.RequestsFor(path);
    return requests.isEmpty() ? QByteArray("(not asked)") : requests.last().headers.value("cookie");
}

} // namespace

class SharedLoginTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void loginCrossesBetweenRunningProcesses() {
        // The command line asks the addresses it was built with, so the servers stand there.
        const Settings settings = BuildSettings();
        BuiltInServers servers;
        if (!servers.Listen(settings))
            QSKIP("the built-in addresses are taken (a demo running?)");
        TestHttpServer& service = servers.service;
        TestHttpServer& market = servers.market;
        service.Route("/soft/qomra/get_lm2.asp", TestResponse::Ok(kRuleTable));
        market.Route("/offer/1.html", OfferSettingCookie("fromWindow=w1"));
        market.Route("/offer/2.html", OfferSettingCookie("fromCli=c2"));
        market.Route("/offer/3.html", OfferSettingCookie("again=3"));
        const QString offer = u"http://" + settings.marketDomainA + u"/offer/";

        // The window, with its cookie file where the command line will look for it.
        QTemporaryDir home;
        const QString data = home.filePath(u"data"_qs);
        const QString profile = data + u"/Vorlena/Vorlena/web";
        WindowRig window(settings);
        window.http.UseCookieFile(ClientCookieFilePath(profile), window.shutdown);
        window.Open().LeaveBusyState();
        window.form->show();
        const auto query = [&window](const QString& address) {
            window.Type(u"Text2", address);
            window.Control<QPushButton>(u"Command7")->click();
        };
        query(offer + u"1.html");
        QCOMPARE(window.Text(u"Label2"), u"商品名：连衣裙"_qs);

        // The command line beside the running window.
        QProcess cli;
        cli.setProcessEnvironment(BesideTheWindow(home.path()));
        cli.start(QStringLiteral(VORLENA_CLI_PROGRAM), {u"query"_qs, offer + u"2.html"});
        // The window's event loop runs meanwhile, as it would on the desktop.
        QTRY_VERIFY_WITH_TIMEOUT(cli.state() == QProcess::NotRunning, 60000);
        const QByteArray error = cli.readAllStandardError();
        QVERIFY2(cli.readAllStandardOutput().contains("连衣裙"), error.constData());
        const QByteArray sentByCli = CookieSentTo(market, "/offer/2.html");
        QVERIFY2(sentByCli.contains("fromWindow=w1"), sentByCli.constData());

        query(offer + u"3.html");
        const QByteArray sent = CookieSentTo(market, "/offer/3.html");
        QVERIFY2(sent.contains("fromCli=c2"), sent.constData());
        QVERIFY2(sent.contains("fromWindow=w1"), sent.constData());
    }
};

QTEST_MAIN(SharedLoginTest)
#include "SharedLoginTest.moc"
