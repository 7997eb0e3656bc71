/*
 * Drives a whole wrong-category report against three loopback servers: two service hosts and one
 * marketplace. A run takes the rule table from a service host, reads the offer page, cuts the
 * category value out of it with the table's entries and sends that value to host A. The tests then
 * compare the outcome with the requests the servers recorded. The choice and the checks of the
 * typed address are tested as plain functions, without the network.
 */
#include "report/WrongCategoryReport.h"
#include "platform/CodePage936.h"
#include "shell/RuleTable.h"
#include "support/TestHttpServer.h"
#include "support/TestRig.h"

#include <QTest>
#include <QUrlQuery>

namespace {
// Pairs of value#index#: entry 5 is <meta offer, 6 is "cid":, 7 is a comma, 11 is catid=', 12 is
// empty and 13 is a single quote. The pages served below are written to match these pieces, so a
// change here changes what the tests find.
const QByteArray kRuleTable =
    EncodeCodePage936(u"qomra#0#<meta offer#5#\"cid\":#6#,#7#catid='#11##12#'#13#"_qs);
const QByteArray kReportPath = QByteArrayLiteral("/soft/qomra/err_qomra.asp");
const QByteArray kAccepted = EncodeCodePage936(u"<p>提交成功</p>"_qs);
const QByteArray kRefused = EncodeCodePage936(u"<p>稍后再试</p>"_qs);
} // namespace

class WrongCategoryReportTest : public QObject {
    Q_OBJECT

    TestHttpServer* m_a = nullptr;
    TestHttpServer* m_b = nullptr;
    TestHttpServer* m_market = nullptr;
    std::unique_ptr<AppRig> m_app;

    // The marketplace's host name is the first path segment on the loopback server. ServeOffer
    // registers the same path, and the two must stay in step or the page is not found.
    QString Offer(const QString& id) const {
        return m_market->BaseUrl() + u"/market-a.vorlena.test/offer/" + id + u".html";
    }
    void ServeOffer(const QString& id, const QString& page) {
        m_market->Route(u"/market-a.vorlena.test/offer/%1.html"_qs.arg(id).toUtf8(),
                        TestResponse::Ok(EncodeCodePage936(page)));
    }
    // Looks at host A alone; a report sent to host B has to be counted on m_b.
    QList<ReceivedRequest> Reports() const { return m_a->RequestsFor(kReportPath); }

private Q_SLOTS:
    void init() {
        m_a = new TestHttpServer(this);
        m_b = new TestHttpServer(this);
        m_market = new TestHttpServer(this);
        QVERIFY(m_a->Listen() && m_b->Listen() && m_market->Listen());
        // Defaults for a run that succeeds; a test replaces only the route it is about.
        m_a->Route("/soft/qomra/get_lm2.asp", TestResponse::Ok(kRuleTable));
        m_a->Route(kReportPath, TestResponse::Ok(kAccepted));
        m_app = std::make_unique<AppRig>(m_a->BaseUrl(), m_b->BaseUrl());
    }
    void cleanup() {
        // The rig goes first, so that it does not outlive the servers whose addresses it was
        // given. Deleting a server also takes it off this object's list of children, so it is not
        // deleted twice.
        m_app.reset();
        delete m_a;
        delete m_b;
        delete m_market;
    }

    void addressChoice_data() {
        QTest::addColumn<QString>("text1");
        QTest::addColumn<QString>("text2");
        QTest::addColumn<QString>("address");
        QTest::newRow("prompt falls back to Text2")
            << u"输入查询有误的网址"_qs << u"http://m/offer/123.html"_qs
            << u"http://m/offer/123.html"_qs;
        // The prompt counts wherever it stands in the text, so stray characters typed around it do
        // not turn it into an address.
        QTest::newRow("prompt with text around")
            << u"x输入查询有误的网址y"_qs << u"http://m/offer/1.html"_qs
            << u"http://m/offer/1.html"_qs;
        // An empty or blank box holds no address: the caption promises the query's then.
        QTest::newRow("empty Text1 falls back to Text2")
            << QString() << u"http://m/offer/1.html"_qs << u"http://m/offer/1.html"_qs;
        QTest::newRow("blank Text1 falls back to Text2")
            << u"   "_qs << u"http://m/offer/1.html"_qs << u"http://m/offer/1.html"_qs;
        QTest::newRow("typed address") << u"http://m/offer/9.html"_qs << u"http://m/offer/1.html"_qs
                                       << u"http://m/offer/9.html"_qs;
    }
    void addressChoice() {
        QFETCH(QString, text1);
        QFETCH(QString, text2);
        QFETCH(QString, address);
        QCOMPARE(ChooseReportAddress(text1, text2), address);
    }

    void addressChecks_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("message"); // empty: passes both checks
        QTest::newRow("empty") << QString() << u"输入的商品网址！"_qs;
        QTest::newRow("Text2 prompt") << u"输入Vorlena商品网址"_qs << u"输入的商品网址！"_qs;
        QTest::newRow("good") << u"http://m/offer/123.html"_qs << QString();
        // The part between offer/ and .html must consist of digits: 123 passes, while abc and an
        // empty id are refused.
        QTest::newRow("letters in id")
            << u"http://m/offer/abc.html"_qs << u"输入的商品网址错误！"_qs;
        QTest::newRow("no offer/") << u"http://m/item/123.html"_qs << u"输入的商品网址错误！"_qs;
        QTest::newRow("other first letter, no http")
            << u"xttp://m/offer/1.html"_qs << u"输入的商品网址错误！"_qs;
        QTest::newRow("empty id") << u"http://m/offer/.html"_qs << u"输入的商品网址错误！"_qs;
    }
    void addressChecks() {
        QFETCH(QString, address);
        QFETCH(QString, message);
        const auto first = CheckReportAddress(address);
        // The second check runs only when the first has no complaint, so an empty box gives the
        // request for an address and not the message about a wrong one.
        const auto second = first ? first : CheckReportOfferId(address);
        QCOMPARE(second.value_or(QString()), message);
    }

    void reportCarriesTheValues_data() {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("lmid");
        // Between "cid": and the comma lies 50012 with a blank on each side; the blanks are not
        // sent.
        QTest::newRow("first triple")
            << u"<meta offer>{\"cid\": 50012 ,"_qs << u"2"_qs << u"50012"_qs;
        // The first cut yields just a quote and a tab, which counts as nothing found, so the
        // second set of entries is tried and gives 777.
        QTest::newRow("second triple after a quote-only first")
            << u"<meta offer>{\"cid\":\"\t,catid='777'"_qs << u"1"_qs << u"777"_qs;
        QTest::newRow("page without the marker still read")
            << u"catid='31'"_qs << u"2"_qs << u"31"_qs;
        // Sent raw, the value would break at the & into lmid=a and a further item b. It compares
        // equal below only if it was percent-encoded, as UTF-8 for the Chinese character.
        QTest::newRow("needs encoding")
            << u"<meta offer>\"cid\":a&b=c 中+%,"_qs << u"2"_qs << u"a&b=c 中+%"_qs;
        // A page without a category does not stop the report; it goes out with an empty lmid and
        // can still be accepted.
        QTest::newRow("nothing found") << u"<html></html>"_qs << u"2"_qs << QString();
    }
    void reportCarriesTheValues() {
        QFETCH(QString, page);
        QFETCH(QString, kind);
        QFETCH(QString, lmid);
        ServeOffer(u"123"_qs, page);
        m_app->rig.resolver.result = Offer(u"123"_qs); // the browser ends where it started
        const ReportOutcome outcome =
            RunWrongCategoryReport(m_app->context, Offer(u"123"_qs), kind);
        QVERIFY(outcome.accepted);
        QCOMPARE(outcome.message, u"提交网址成功！"_qs);
        QCOMPARE(Reports().size(), 1);
        const QUrlQuery query(QString::fromLatin1(Reports()[0].query));
        // The items are compared as a list, so their order counts as well as their values.
        QCOMPARE(
            query.queryItems(QUrl::FullyDecoded),
            (QList<QPair<QString, QString>>{
                {u"id"_qs, u"123"_qs}, {u"lmid"_qs, lmid}, {u"ws"_qs, u"s"_qs}, {u"f"_qs, kind}}));
        // The page is fetched twice in every case; the table carries the report's t value.
        QVERIFY(m_market->Requests().size() >= 2);
        QVERIFY(m_a->RequestsFor("/soft/qomra/get_lm2.asp").value(0).query.endsWith("&t=1243221"));
    }

    void emptyLmidIsSentEmpty() {
        ServeOffer(u"5"_qs, u"nothing here"_qs);
        RunWrongCategoryReport(m_app->context, Offer(u"5"_qs), u"2"_qs);
        // Compared as raw bytes, because the decoded items would look the same for lmid and lmid=.
        QCOMPARE(Reports().value(0).query, QByteArray("id=5&lmid=&ws=s&f=2"));
    }

    void secondTryAfterAnUnconfirmedAnswer_data() {
        QTest::addColumn<QList<QByteArray>>("answers");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("requests");
        QTest::newRow("first confirms") << QList<QByteArray>{kAccepted} << true << 1;
        QTest::newRow("second confirms") << QList<QByteArray>{kRefused, kAccepted} << true << 2;
        // The third answer would confirm. A run that tried more than twice would therefore end
        // accepted, with three requests instead of two.
        QTest::newRow("neither confirms")
            << QList<QByteArray>{kRefused, kRefused, kAccepted} << false << 2;
    }
    void secondTryAfterAnUnconfirmedAnswer() {
        QFETCH(QList<QByteArray>, answers);
        QFETCH(bool, accepted);
        QFETCH(int, requests);
        QList<TestResponse> responses;
        for (const QByteArray& a : answers)
            responses << TestResponse::Ok(a);
        m_a->Route(kReportPath, responses);
        ServeOffer(u"8"_qs, u"<meta offer>\"cid\":1,"_qs);
        const ReportOutcome outcome =
            RunWrongCategoryReport(m_app->context, Offer(u"8"_qs), u"2"_qs);
        QCOMPARE(outcome.accepted, accepted);
        QCOMPARE(outcome.message,
                 accepted ? u"提交网址成功！"_qs : u"没有提交成功，请再提交网址"_qs);
        QCOMPARE(Reports().size(), requests);
    }

    void unreachableServiceFails() {
        // Host A serves both the rule table and the report, so neither can be had from it. The
        // caller gets the same message as after two unconfirmed answers.
        m_a->Close();
        ServeOffer(u"9"_qs, u"<meta offer>\"cid\":1,"_qs);
        const ReportOutcome outcome =
            RunWrongCategoryReport(m_app->context, Offer(u"9"_qs), u"2"_qs);
        QVERIFY(!outcome.accepted);
        QCOMPARE(outcome.message, u"没有提交成功，请再提交网址"_qs);
    }

    void ruleTableFromHostBWhenHostAFails() {
        m_a->Route("/soft/qomra/get_lm2.asp", TestResponse::Ok("maintenance"));
        m_b->Route("/soft/qomra/get_lm2.asp", TestResponse::Ok(kRuleTable));
        // Set to a known value so that the expected na parameter can be computed below.
        m_app->session.InstallationId = u"0123456789abcdef0123456789abcdef"_qs;
        ServeOffer(u"11"_qs, u"<meta offer>\"cid\":4711,"_qs);
        const ReportOutcome outcome =
            RunWrongCategoryReport(m_app->context, Offer(u"11"_qs), u"2"_qs);
        // The second request carries the same stamp as the first, and host B's table serves.
        const QList<ReceivedRequest> second = m_b->RequestsFor("/soft/qomra/get_lm2.asp");
        QCOMPARE(second.size(), 1);
        QCOMPARE(second.first().query,
                 "na=" + EncodeInstallationId(m_app->session.InstallationId).toUtf8() +
                     "&t=1243221");
        QCOMPARE(outcome.lmid, u"4711"_qs);
        QVERIFY(outcome.accepted);
    }

    void reportGoesToHostAWhateverTheHostOrder() {
        std::swap(m_app->hosts.PrimaryServiceBase, m_app->hosts.SecondaryServiceBase);
        // Host B would accept the report too, so a report sent to the wrong host shows up in the
        // request counts and not as a failed run.
        m_b->Route(kReportPath, TestResponse::Ok(kAccepted));
        ServeOffer(u"10"_qs, u"x"_qs);
        RunWrongCategoryReport(m_app->context, Offer(u"10"_qs), u"1"_qs);
        QCOMPARE(Reports().size(), 1);
        QCOMPARE(m_b->RequestsFor(kReportPath).size(), 0);
    }
};

QTEST_GUILESS_MAIN(WrongCategoryReportTest)
#include "WrongCategoryReportTest.moc"
