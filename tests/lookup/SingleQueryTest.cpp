/*
 * Runs whole single-item queries against two local HTTP servers, one answering for the service
 * (rule table and the two catalogue files) and one for the market (offer pages), then compares the
 * result lines and the request logs. A query takes its markers from the rule table, cuts the
 * identifier and the name out of the offer page with them, and looks the identifier up in the
 * catalogue. init() builds servers and application anew before each data row, so request counts
 * start at zero. Routes and fake browser results have to be set before RunSingleQuery() is called.
 */
#include "lookup/SingleQuery.h"
#include "CatalogueEncoder.h"
#include "platform/CodePage936.h"
#include "shell/RuleTable.h"
#include "support/TestHttpServer.h"
#include "support/TestRig.h"

#include <QTest>

namespace {

// Markers as a page would carry them: the identifier after "cid": up to the next ",".
const QByteArray kRuleTable = EncodeCodePage936(
    u"qomra#0#<meta offer#5#\"cid\":#6#,#7#catid=#11#'#12#'#13#\"subject\":\"#8##9#\"#10#"_qs);

// The comma added after idPart is the end marker for the "cid": form: "cid":1031910 yields
// 1031910, while catid='50012' is closed by its own quote.
QByteArray Page(const QString& idPart, const QString& name) {
    return EncodeCodePage936(u"<html><meta offer><script>var d={" + idPart + u",\"subject\":\"" +
                             name + u"\"};</script></html>");
}

} // namespace

class SingleQueryTest : public QObject {
    Q_OBJECT

    TestHttpServer* m_service = nullptr;
    // Separate from m_service, so that the number of all its requests is the number of page
    // fetches.
    TestHttpServer* m_market = nullptr;
    std::unique_ptr<AppRig> m_app;

    // The market's host name is the first path segment: the request reaches the local server while
    // the address text still contains that name. ServeOffer() spells the same path and has to
    // change with it.
    QString Offer(const QString& id) const {
        return m_market->BaseUrl() + u"/market-a.vorlena.test/offer/" + id + u".html";
    }
    void ServeOffer(const QString& id, QByteArray page) {
        m_market->Route(u"/market-a.vorlena.test/offer/%1.html"_qs.arg(id).toUtf8(),
                        TestResponse::Ok(std::move(page)));
    }
    // A sum over both files: 2 is expected once a lookup is made, 0 when the query stops before
    // it.
    int CatalogueRequests() const {
        return int(m_service->RequestsFor("/soft/qomra/qomra_f1.txt").size() +
                   m_service->RequestsFor("/soft/qomra/qomra_f2.txt").size());
    }

private Q_SLOTS:
    void init() {
        m_service = new TestHttpServer(this);
        m_market = new TestHttpServer(this);
        QVERIFY(m_service->Listen());
        QVERIFY(m_market->Listen());
        // Tests that need another answer route this path again before the query and rely on the
        // later response replacing this one.
        m_service->Route("/soft/qomra/get_lm2.asp", TestResponse::Ok(kRuleTable));
        // 777 and 888 are listed, but their names, one containing "error" and one blank, are
        // expected to be reported as not found. In the other names ^ separates levels and is shown
        // as ==>, and a backslash is shown as 、.
        const QList<CategoryRow> rows = {
            {1, u"1031910"_qs, u"女装^连衣裙"_qs},
            {2, u"50012"_qs, u"数码^手机\\配件^贴膜"_qs},
            {3, u"777"_qs, u"测试^error类目"_qs},
            {4, u"888"_qs, u" "_qs},
        };
        // An encoding error stops the test here instead of surfacing later as a missing category.
        const PublishedCatalogue catalogue = CatalogueEncoder().Publish(rows);
        QVERIFY2(catalogue.error.isEmpty(), qPrintable(catalogue.error));
        m_service->Route("/soft/qomra/qomra_f1.txt", TestResponse::Ok(catalogue.prefixFile));
        m_service->Route("/soft/qomra/qomra_f2.txt", TestResponse::Ok(catalogue.categoryFile));
        // Host B is down: a closed port.
        m_app = std::make_unique<AppRig>(m_service->BaseUrl(), u"http://127.0.0.1:9"_qs);
    }
    void cleanup() {
        // The rig goes first, while the servers whose addresses it was given still exist. Deleting
        // a child QObject also removes it from its parent, so the test object does not delete the
        // servers a second time.
        m_app.reset();
        delete m_service;
        delete m_market;
    }

    void inputChecks_data() {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("message"); // empty: passes
        QTest::newRow("prompt untouched")
            << u"输入Vorlena商品网址"_qs << u"输入的商品网址有误，请检查！"_qs;
        QTest::newRow("empty") << QString() << u"输入的商品网址有误，请检查！"_qs;
        // The box starts with an address that would pass, yet the prompt text left behind it
        // decides, and with a message of its own.
        QTest::newRow("please enter wins")
            << u"http://x/offer/1.html 请输入"_qs << u"输入Vorlena商品网址！"_qs;
        QTest::newRow("http") << u"http://x/offer/1.html"_qs << QString();
        QTest::newRow("Https") << u"Https://x"_qs << QString();
        // The first letter does not count. The rows fit a comparison of the second to fourth
        // characters with "ttp": "htt" is too short for it, and a leading space puts "htt" in that
        // place.
        QTest::newRow("any first letter") << u"xttp"_qs << QString();
        QTest::newRow("too short") << u"http"_qs.left(3) << u"输入的商品网址有误，请检查！"_qs;
        QTest::newRow("leading space") << u" http://x"_qs << u"输入的商品网址有误，请检查！"_qs;
    }
    void inputChecks() {
        QFETCH(QString, box);
        QFETCH(QString, message);
        // A missing message becomes an empty string here, so the rows cannot tell it from a
        // message that is empty.
        QCOMPARE(CheckSingleQueryInput(box).value_or(QString()), message);
    }

    void results_data() {
        QTest::addColumn<QString>("idPart");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("nameLine");
        QTest::addColumn<QString>("categoryLine");
        QTest::addColumn<int>("catalogueRequests");
        QTest::addColumn<bool>("found"); // follows the category line
        QTest::newRow("first triple")
            << u"\"cid\":1031910"_qs << u"夏季连衣裙"_qs << u"商品名：夏季连衣裙"_qs
            << u"商品类目：女装==>连衣裙"_qs << 2 << true;
        // Without a "cid": marker in the page, the identifier can only come from catid= and the
        // quotes around 50012.
        QTest::newRow("second triple only")
            << u"catid='50012'"_qs << u"贴膜"_qs << u"商品名：贴膜"_qs
            << u"商品类目：数码==>手机、配件==>贴膜"_qs << 2 << true;
        QTest::newRow("unknown identifier") << u"\"cid\":424242"_qs << u"x"_qs << u"商品名：x"_qs
                                            << u"商品类目：没找到该商品类目"_qs << 2 << false;
        // abc is turned down before the catalogue is fetched, hence 0 requests; 424242 is numeric
        // and costs both fetches although it is unknown.
        QTest::newRow("non-numeric identifier") << u"\"cid\":abc"_qs << u"x"_qs << u"商品名：x"_qs
                                                << u"商品类目：找CID 错误！"_qs << 0 << false;
        // The blanks get past the numeric check, as the 2 requests show, but the lookup does not
        // match the listed 1031910.
        QTest::newRow("identifier with spaces")
            << u"\"cid\": 1031910 "_qs << u"x"_qs << u"商品名：x"_qs
            << u"商品类目：没找到该商品类目"_qs << 2 << false;
        QTest::newRow("category with error") << u"\"cid\":777"_qs << u"x"_qs << u"商品名：x"_qs
                                             << u"商品类目：没找到该商品类目"_qs << 2 << false;
        QTest::newRow("blank category") << u"\"cid\":888"_qs << u"x"_qs << u"商品名：x"_qs
                                        << u"商品类目：没找到该商品类目"_qs << 2 << false;
        QTest::newRow("escaped name")
            << u"\"cid\":1031910"_qs << u"\\u8fde\\u8863\\u88d9"_qs << u"商品名：连衣裙"_qs
            << u"商品类目：女装==>连衣裙"_qs << 2 << true;
        // zz is not hexadecimal, so the name line has to show the raw text unchanged, neither
        // shortened nor emptied.
        QTest::newRow("broken escape kept")
            << u"\"cid\":1031910"_qs << u"a\\u00zz"_qs << u"商品名：a\\u00zz"_qs
            << u"商品类目：女装==>连衣裙"_qs << 2 << true;
    }
    // In the last check value(0) yields a default entry if no rule-table request was logged, so
    // the row fails instead of indexing an empty list.
    void results() {
        QFETCH(QString, idPart);
        QFETCH(QString, name);
        QFETCH(QString, nameLine);
        QFETCH(QString, categoryLine);
        QFETCH(int, catalogueRequests);
        QFETCH(bool, found);
        ServeOffer(u"1"_qs, Page(idPart, name));
        const SingleQueryResult result = RunSingleQuery(m_app->context, Offer(u"1"_qs));
        QCOMPARE(result.nameLine, nameLine);
        QCOMPARE(result.categoryLine, categoryLine);
        QCOMPARE(result.found, found);
        QCOMPARE(CatalogueRequests(), catalogueRequests);
        // The rule-table exchange of a single query carries its own t value.
        QVERIFY(m_service->RequestsFor("/soft/qomra/get_lm2.asp")
                    .value(0)
                    .query.endsWith("&t=19225121"));
    }

    void genuinePageIsFetchedOnce() {
        ServeOffer(u"2"_qs, Page(u"\"cid\":1031910"_qs, u"n"_qs));
        RunSingleQuery(m_app->context, Offer(u"2"_qs));
        QCOMPARE(m_market->Requests().size(), 1);
        QVERIFY(m_app->rig.handOff.addresses.isEmpty());
        QVERIFY(m_app->rig.resolver.addresses.isEmpty());
    }

    void pageWithoutMarkerGoesToTheBrowserAndIsFetchedAgain() {
        // The responses are used in order: the first fetch gets the login page, the fetch after
        // the browser hand-off gets the genuine one.
        m_market->Route("/market-a.vorlena.test/offer/3.html",
                        QList{TestResponse::Ok("<html>please log in</html>"),
                              TestResponse::Ok(Page(u"\"cid\":1031910"_qs, u"n"_qs))});
        const SingleQueryResult result = RunSingleQuery(m_app->context, Offer(u"3"_qs));
        QCOMPARE(m_app->rig.handOff.addresses, QStringList{Offer(u"3"_qs)});
        QCOMPARE(m_market->Requests().size(), 2);
        QVERIFY(m_app->rig.resolver.addresses.isEmpty());
        QCOMPARE(result.categoryLine, u"商品类目：女装==>连衣裙"_qs);
    }

    // Offer 4 never shows the marker, so the resolver is asked where the browser ended and names
    // offer 5. Only that page carries 50012, which proves that the category was read from there.
    void stillWithoutMarkerFetchesWhereTheBrowserEnded() {
        m_market->Route("/market-a.vorlena.test/offer/4.html",
                        TestResponse::Ok("<html>script redirect</html>"));
        ServeOffer(u"5"_qs, Page(u"\"cid\":50012"_qs, u"n"_qs));
        m_app->rig.resolver.result = Offer(u"5"_qs);
        const SingleQueryResult result = RunSingleQuery(m_app->context, Offer(u"4"_qs));
        QCOMPARE(m_app->rig.resolver.addresses, QStringList{Offer(u"4"_qs)});
        QCOMPARE(result.categoryLine, u"商品类目：数码==>手机、配件==>贴膜"_qs);
    }

    void captureStaysThePageWhenTheRefetchFails() {
        // The address is refused by the client on every fetch; only the browser got the page.
        m_app->rig.handOff.result = DecodeCodePage936(Page(u"\"cid\":1031910"_qs, u"浏览器"_qs));
        // 99999 is above 65535, the highest TCP port, so no request can be made for this address.
        // The name 浏览器 exists only in the captured text and shows where the result came from.
        const QString refused = u"http://market-a.vorlena.test:99999/offer/6.html"_qs;
        const SingleQueryResult result = RunSingleQuery(m_app->context, refused);
        QCOMPARE(m_app->rig.handOff.addresses, QStringList{refused});
        QCOMPARE(result.nameLine, u"商品名：浏览器"_qs);
    }

    // Host A answers with something that is no rule table and host B is closed, so there are no
    // markers. The offer page itself is genuine; name and identifier are missing for want of
    // markers alone.
    void noRuleTable() {
        m_service->Route("/soft/qomra/get_lm2.asp", TestResponse::Ok("maintenance"));
        ServeOffer(u"7"_qs, Page(u"\"cid\":1031910"_qs, u"n"_qs));
        const SingleQueryResult result = RunSingleQuery(m_app->context, Offer(u"7"_qs));
        QCOMPARE(result.nameLine, u"商品名："_qs);
        QCOMPARE(result.categoryLine, u"商品类目：找CID 错误！"_qs);
        QCOMPARE(CatalogueRequests(), 0);
    }

    void ruleTableFromHostBWhenHostAFails() {
        TestHttpServer hostB;
        QVERIFY(hostB.Listen());
        hostB.Route("/soft/qomra/get_lm2.asp", TestResponse::Ok(kRuleTable));
        m_service->Route("/soft/qomra/get_lm2.asp", TestResponse::Ok("maintenance"));
        // m_app points at a closed host B, so this test needs its own rig. It is declared after
        // hostB and therefore destroyed before it. The catalogue still comes from m_service, as
        // hostB has no route for it.
        AppRig app(m_service->BaseUrl(), hostB.BaseUrl());
        app.session.InstallationId = u"0123456789abcdef0123456789abcdef"_qs;
        ServeOffer(u"9"_qs, Page(u"\"cid\":1031910"_qs, u"n"_qs));
        const SingleQueryResult result = RunSingleQuery(app.context, Offer(u"9"_qs));
        // The second request carries the second stamp and the same encoded identifier.
        const QList<ReceivedRequest> second = hostB.RequestsFor("/soft/qomra/get_lm2.asp");
        // Has to come before first(), which must not be called on an empty list.
        QCOMPARE(second.size(), 1);
        QCOMPARE(second.first().query,
                 "na=" + EncodeInstallationId(app.session.InstallationId).toUtf8() +
                     "&t=192212121");
        QCOMPARE(result.categoryLine, u"商品类目：女装==>连衣裙"_qs);
    }

    // "Https" passes CheckSingleQueryInput(), but no page is fetched for it, so the query ends
    // with an empty name and the identifier error even though the offer is being served.
    void capitalSchemeFetchesNothing() {
        ServeOffer(u"8"_qs, Page(u"\"cid\":1031910"_qs, u"n"_qs));
        const QString address = Offer(u"8"_qs).replace(u"http://"_qs, u"Https://"_qs);
        const SingleQueryResult result = RunSingleQuery(m_app->context, address);
        QCOMPARE(m_market->Requests().size(), 0);
        QCOMPARE(result.nameLine, u"商品名："_qs);
        QCOMPARE(result.categoryLine, u"商品类目：找CID 错误！"_qs);
    }
};

// The event loop runs without a GUI. The moc include below is required because the Q_OBJECT class
// is defined in a .cpp file.
QTEST_GUILESS_MAIN(SingleQueryTest)
#include "SingleQueryTest.moc"
