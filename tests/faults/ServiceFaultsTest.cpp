#include "FaultFixtures.h"
#include "shell/OutageNotice.h"

#include <QApplication>

namespace {

enum class Fault { None, Refuse, Reset, Stall, SlowThenFast, CutShort };

// Longer than the fetch limit of the rig's timing, so that the first attempt gives up.
constexpr int kSlowMs = 2000;

// `cutShort` is the body that a host which cuts its answer short sends.
QList<TestResponse> Answers(Fault fault, const QByteArray& body, const QByteArray& cutShort) {
    TestResponse ok = TestResponse::Ok(body);
    switch (fault) {
    case Fault::None:
    case Fault::Refuse:
        return {ok};
    case Fault::Reset: {
        TestResponse reset = ok;
        reset.resetAfterBodyBytes = body.size() / 2;
        return {reset};
    }
    case Fault::Stall:
        return {TestResponse::Stall()};
    case Fault::SlowThenFast: {
        TestResponse slow = ok;
        slow.delayMs = kSlowMs;
        return {slow, ok};
    }
    case Fault::CutShort:
        return {TestResponse::Ok(cutShort)};
    }
    return {ok};
}

// How many requests a rule-table host sees for a fault, and whether its answer was usable.
int Attempts(Fault fault) {
    switch (fault) {
    case Fault::Refuse:
        return 0;
    case Fault::Stall:
    case Fault::SlowThenFast:
        return 2;
    default:
        return 1;
    }
}

} // namespace

Q_DECLARE_METATYPE(Fault)

// The single query in the main window while the service's hosts misbehave: every run ends with
// the texts the failure rules give, and the window leaves its busy state.
class ServiceFaultsTest : public QObject {
    Q_OBJECT

    TestHttpServer* m_hostA = nullptr;
    TestHttpServer* m_hostB = nullptr;
    TestHttpServer* m_market = nullptr;

private Q_SLOTS:
    void init() {
        m_hostA = new TestHttpServer(this);
        m_hostB = new TestHttpServer(this);
        m_market = new TestHttpServer(this);
        QVERIFY(m_hostA->Listen() && m_hostB->Listen() && m_market->Listen());
        m_market->Route(kOfferPath, TestResponse::Ok(OfferPage()));
    }
    void cleanup() {
        delete m_hostA;
        delete m_hostB;
        delete m_market;
    }

    void singleQuery_data() {
        QTest::addColumn<Fault>("ruleTableA");
        QTest::addColumn<Fault>("ruleTableB");
        QTest::addColumn<Fault>("prefixFile");
        QTest::addColumn<Fault>("categoryFile");
        QTest::addColumn<QString>("label2");
        QTest::addColumn<QString>("label3");
        QTest::addColumn<int>("askedB");
        QTest::addColumn<bool>("outage"); // neither host gave any answer: the window says so

        using F = Fault;
        // Host A refusing takes the catalogue with it: it is published there only.
        QTest::newRow("A refuses, B answers")
            << F::Refuse << F::None << F::None << F::None << kName << kNotFound << 1 << false;
        QTest::newRow("A resets mid-body, B answers")
            << F::Reset << F::None << F::None << F::None << kName << kPath << 1 << false;
        QTest::newRow("A stalls, B answers")
            << F::Stall << F::None << F::None << F::None << kName << kPath << 1 << false;
        QTest::newRow("A slow, then fast on the resend")
            << F::SlowThenFast << F::None << F::None << F::None << kName << kPath << 0 << false;
        QTest::newRow("A stalls, B resets mid-body")
            << F::Stall << F::Reset << F::None << F::None << u"商品名："_qs << kNoIdentifier << 1
            << false;
        QTest::newRow("both refuse") << F::Refuse << F::Refuse << F::None << F::None
                                     << u"商品名："_qs << kNoIdentifier << 0 << true;
        // Still holds the sentinel, so it counts as an answer: the markers it lost are empty.
        QTest::newRow("A's rule table cut short") << F::CutShort << F::None << F::None << F::None
                                                  << u"商品名："_qs << kNoIdentifier << 0 << false;
        QTest::newRow("category file stalls")
            << F::None << F::None << F::None << F::Stall << kName << kNotFound << 0 << false;
        QTest::newRow("category file resets mid-body")
            << F::None << F::None << F::None << F::Reset << kName << kNotFound << 0 << false;
        QTest::newRow("category file slow, then fast")
            << F::None << F::None << F::None << F::SlowThenFast << kName << kPath << 0 << false;
        QTest::newRow("category file cut inside the record")
            << F::None << F::None << F::None << F::CutShort << kName << kNotFound << 0 << false;
        QTest::newRow("prefix file stalls")
            << F::None << F::None << F::Stall << F::None << kName << kLeafOnly << 0 << false;
        QTest::newRow("prefix file cut inside the entry")
            << F::None << F::None << F::CutShort << F::None << kName << kLeafOnly << 0 << false;
    }
    void singleQuery() {
        QFETCH(Fault, ruleTableA);
        QFETCH(Fault, ruleTableB);
        QFETCH(Fault, prefixFile);
        QFETCH(Fault, categoryFile);
        QFETCH(QString, label2);
        QFETCH(QString, label3);
        QFETCH(int, askedB);
        QFETCH(bool, outage);

        const QByteArray table = RuleTableAnswer();
        const PublishedCatalogue catalogue = Catalogue();
        QVERIFY2(catalogue.error.isEmpty(), qPrintable(catalogue.error));
        // Cut as text, so that no cut splits a two-byte character: the rule table after the
        // identifier's opening marker; the record of 5001 (the first) and its prefix entry
        // (the first) one character before their ends.
        const QByteArray tableCut = table.left(table.indexOf("#6#") + 3);
        const QString category = DecodeCodePage936(catalogue.categoryFile);
        const QByteArray categoryCut = EncodeCodePage936(category.left(category.indexOf(u'#') - 1));
        const QString prefix = DecodeCodePage936(catalogue.prefixFile);
        const QByteArray prefixCut = EncodeCodePage936(prefix.left(prefix.indexOf(u'i', 1) - 1));
        m_hostA->Route(kRuleTablePath, Answers(ruleTableA, table, tableCut));
        m_hostB->Route(kRuleTablePath, Answers(ruleTableB, table, tableCut));
        m_hostA->Route(kPrefixPath, Answers(prefixFile, catalogue.prefixFile, prefixCut));
        m_hostA->Route(kCategoryPath, Answers(categoryFile, catalogue.categoryFile, categoryCut));
        if (ruleTableA == Fault::Refuse)
            m_hostA->Close();
        if (ruleTableB == Fault::Refuse)
            m_hostB->Close();

        StartedWindow window(TestSettings(m_hostA->BaseUrl(), m_hostB->BaseUrl()), ShortTiming());
        window.Query(m_market->BaseUrl() + QString::fromLatin1(kOfferPath));

        QCOMPARE(window.Text(u"Label2"), label2);
        QCOMPARE(window.Text(u"Label3"), label3);
        QVERIFY(window.IsIdle());
        QCOMPARE(m_hostA->RequestsFor(kRuleTablePath).size(), Attempts(ruleTableA));
        QCOMPARE(m_hostB->RequestsFor(kRuleTablePath).size(), askedB);
        QCOMPARE(m_market->RequestsFor(kOfferPath).size(), 1);
        const QStringList said{
            OutageNotice::ServiceDownText(m_hostA->BaseUrl(), m_hostB->BaseUrl())};
        QCOMPARE(window.prompts.shown, outage ? said : QStringList());
    }
};

QTEST_MAIN(ServiceFaultsTest)
#include "ServiceFaultsTest.moc"
