// One kept catalogue for the window and the command line: the copy that the window's query
// kept answers the command-line program's 304, and a catalogue that the command line found
// republished is what the window's next query shows, while the window keeps running.
#include "BuildSettings.h"
#include "CatalogueEncoder.h"
#include "app/Form1.h"
#include "platform/CodePage936.h"
#include "session/Settings.h"
#include "shell/ServiceEndpoints.h"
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
const QByteArray kPrefixPath = "/soft/qomra/qomra_f1.txt";
const QByteArray kCategoryPath = "/soft/qomra/qomra_f2.txt";

// The catalogue with 424242 under `path`, its files tagged with `version`.
bool Publish(TestHttpServer& service, const QString& path, const QByteArray& version) {
    const PublishedCatalogue catalogue = CatalogueEncoder().Publish({{1, u"424242"_qs, path}});
    service.Route(kPrefixPath, TestResponse::Validated(catalogue.prefixFile, '"' + version + "-1\"",
                                                       QByteArray()));
    service.Route(kCategoryPath, TestResponse::Validated(catalogue.categoryFile,
                                                         '"' + version + "-2\"", QByteArray()));
    return catalogue.error.isEmpty();
}

// "STATUS If-None-Match" of the answers for `path` since `from`.
QStringList Asked(const TestHttpServer& service, const QByteArray& path, qsizetype from) {
    QStringList asked;
    const QList<ReceivedRequest> requests = service.RequestsFor(path);
    for (qsizetype i = from; i < requests.size(); ++i)
        asked << QString::fromLatin1(requests[i].headers.value("if-none-match"));
    return asked;
}

} // namespace

class SharedCatalogueTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void windowAndCommandLineShareTheCopy() {
        // The command line asks the addresses it was built with, so the servers stand there.
        const Settings settings = BuildSettings();
        BuiltInServers servers;
        if (!servers.Listen(settings))
            QSKIP("the built-in addresses are taken (a demo running?)");
        TestHttpServer& service = servers.service;
        TestHttpServer& market = servers.market;
        service.Route("/soft/qomra/get_lm2.asp", TestResponse::Ok(kRuleTable));
        QVERIFY(Publish(service, u"女装^连衣裙"_qs, "v1"));
        market.Route(
            "/offer/1.html",
            TestResponse::Ok(EncodeCodePage936(
                u"<meta offer>{\"cid\":424242,\"subject\":\"\\u8fde\\u8863\\u88d9\"}"_qs)));
        const QString offer = u"http://" + settings.marketDomainA + u"/offer/1.html";

        // The window, its kept copies where the command line's cache folder has them.
        QTemporaryDir home;
        const QString cache = home.filePath(u"cache"_qs);
        WindowRig window(settings);
        window.http.KeepCopies(cache + u"/Vorlena/Vorlena/catalogue", CatalogueFileUrls(settings),
                               window.shutdown);
        window.Open().LeaveBusyState();
        window.form->show();
        const auto query = [&window] {
            window.Control<QPushButton>(u"Command7")->click();
            return window.Text(u"Label3");
        };
        window.Type(u"Text2", offer);
        QCOMPARE(query(), u"商品类目：女装==>连衣裙"_qs);
        QCOMPARE(Asked(service, kCategoryPath, 0), QStringList{QString()});

        const auto commandLine = [&] {
            QProcess cli;
            cli.setProcessEnvironment(BesideTheWindow(home.path()));
            cli.start(QStringLiteral(VORLENA_CLI_PROGRAM), {u"query"_qs, offer});
            // The window's event loop runs meanwhile, as it would on the desktop.
            const bool ended =
                QTest::qWaitFor([&cli] { return cli.state() == QProcess::NotRunning; }, 60000);
            return ended ? QString::fromUtf8(cli.readAllStandardOutput()) : u"(still running)"_qs;
        };
        qsizetype seen = service.RequestsFor(kCategoryPath).size();
        QCOMPARE(commandLine(), u"商品名：连衣裙\n商品类目：女装==>连衣裙\n"_qs);
        QCOMPARE(Asked(service, kCategoryPath, seen), QStringList{u"\"v1-2\""_qs});
        QCOMPARE(Asked(service, kPrefixPath, seen), QStringList{u"\"v1-1\""_qs});

        QVERIFY(Publish(service, u"男装^衬衫"_qs, "v2"));
        seen = service.RequestsFor(kCategoryPath).size();
        QCOMPARE(commandLine(), u"商品名：连衣裙\n商品类目：男装==>衬衫\n"_qs);
        // The window asks with what the command line kept, and its 304 shows the new path.
        QCOMPARE(query(), u"商品类目：男装==>衬衫"_qs);
        QCOMPARE(Asked(service, kCategoryPath, seen),
                 (QStringList{u"\"v1-2\""_qs, u"\"v2-2\""_qs}));
    }
};

QTEST_MAIN(SharedCatalogueTest)
#include "SharedCatalogueTest.moc"
