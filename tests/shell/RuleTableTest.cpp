#include "shell/RuleTable.h"
#include "platform/CodePage936.h"
#include "shell/Startup.h"
#include "shell/VersionCheck.h"
#include "support/TestHttpServer.h"
#include "support/TestRig.h"

#include <QRegularExpression>
#include <QTest>

namespace {

using Entries = QList<QPair<int, QString>>;
} // namespace

class RuleTableTest : public QObject {
    Q_OBJECT

    TestHttpServer* m_a = nullptr;
    TestHttpServer* m_b = nullptr;
    std::unique_ptr<AppRig> m_app;

    static QByteArray Path() { return QByteArrayLiteral("/soft/qomra/get_lm2.asp"); }

private Q_SLOTS:
    void init() {
        m_a = new TestHttpServer(this);
        m_b = new TestHttpServer(this);
        QVERIFY(m_a->Listen());
        QVERIFY(m_b->Listen());
        m_app = std::make_unique<AppRig>(m_a->BaseUrl(), m_b->BaseUrl());
    }
    void cleanup() {
        // The rig is destroyed before the servers it was pointed at. The raw pointers are left
        // dangling until the next init() sets them again.
        m_app.reset();
        delete m_a;
        delete m_b;
    }

    void parse_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<Entries>("entries"); // every entry not listed must be empty
        QTest::newRow("pairs") << u"qomra#0#<b>#5#x#99#"_qs
                               << Entries{{0, u"qomra"_qs}, {5, u"<b>"_qs}, {99, u"x"_qs}};
        // An index counts only once its closing # has arrived, so a cut-off answer cannot store b
        // under a shortened index: 6 might have been the start of 60.
        QTest::newRow("last pair without closing #") << u"a#5#b#6"_qs << Entries{{5, u"a"_qs}};
        QTest::newRow("later value wins") << u"a#5#b#5#"_qs << Entries{{5, u"b"_qs}};
        // The second pair has an empty value and still overwrites the a stored before it.
        QTest::newRow("empty value sets empty") << u"a#5##5#"_qs << Entries{};
        // A bad index drops its own pair only. Reading goes on after the closing #, so b still
        // lands in entry 6; the rows below check the same for other bad indexes.
        QTest::newRow("index 100 dropped") << u"a#100#b#6#"_qs << Entries{{6, u"b"_qs}};
        QTest::newRow("negative dropped") << u"a#-1#b#6#"_qs << Entries{{6, u"b"_qs}};
        QTest::newRow("not a number dropped") << u"a#x#b#6#"_qs << Entries{{6, u"b"_qs}};
        QTest::newRow("fraction dropped") << u"a#5.0#b#6#"_qs << Entries{{6, u"b"_qs}};
        QTest::newRow("spaces around index") << u"a# 7 #"_qs << Entries{{7, u"a"_qs}};
        // The size of the number decides, not its length: 37 digits that amount to 99 are in
        // range.
        QTest::newRow("index with many leading zeros")
            << u"a#00000000000000000000000000#b#0000000000000000000000000000000000099#"_qs
            << Entries{{0, u"a"_qs}, {99, u"b"_qs}};
        // Blanks and line breaks are trimmed from an index but not from a value, where they may be
        // part of the text to search for.
        QTest::newRow("values kept exactly") << u" \r\n v #8#"_qs << Entries{{8, u" \r\n v "_qs}};
        QTest::newRow("sentinel alone") << u"qomra"_qs << Entries{};
        QTest::newRow("trailing text ignored") << u"a#9#tail"_qs << Entries{{9, u"a"_qs}};
        QTest::newRow("chinese") << u"商品#14#"_qs << Entries{{14, u"商品"_qs}};
    }
    void parse() {
        QFETCH(QString, answer);
        QFETCH(Entries, entries);
        RuleTable expected;
        for (const auto& [index, value] : entries)
            expected[index] = value;
        const RuleTable table = ParseRuleTable(answer);
        // Goes through all 100 entries, so a value stored in the wrong place fails as surely as a
        // missing one.
        for (int i = 0; i < 100; ++i)
            QCOMPARE(table[i], expected[i]);
    }

    void sentinelTestedOnTrimmedAnswer_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("valid");
        // The sentinel may stand anywhere, even after the last pair, and needs no index of its
        // own.
        QTest::newRow("inside") << u"x#1#qomra"_qs << true;
        QTest::newRow("spaces around") << u"  qomra  "_qs << true;
        QTest::newRow("capitals") << u"QOMRA#1#"_qs << false;
        QTest::newRow("empty") << QString() << false;
    }
    void sentinelTestedOnTrimmedAnswer() {
        QFETCH(QString, answer);
        QFETCH(bool, valid);
        QCOMPARE(IsRuleTableAnswer(answer), valid);
    }

    void encodeInstallationId_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("encoded");
        QTest::newRow("15 unchanged") << u"0123456789abcde"_qs << u"0123456789abcde"_qs;
        // Counted from zero, characters 1 and 10 change places, and so do 5 and 14: the 1 and the
        // a, the 5 and the e. An id of fewer than 16 characters is left alone, and anything after
        // the 16th is kept as it is.
        QTest::newRow("16 swapped") << u"0123456789abcdef"_qs << u"0a234e67891bcd5f"_qs;
        QTest::newRow("32 swapped, tail kept")
            << u"0123456789abcdefXYZ0123456789abc"_qs << u"0a234e67891bcd5fXYZ0123456789abc"_qs;
        QTest::newRow("empty") << QString() << QString();
    }
    void encodeInstallationId() {
        QFETCH(QString, id);
        QFETCH(QString, encoded);
        QCOMPARE(EncodeInstallationId(id), encoded);
    }

    void startupAsksOnlyARandomNumber() {
        m_a->Route(Path(), TestResponse::Ok("qomra#0#http://t/#14#"));
        const StartupRuleTable startup = FetchStartupRuleTable(m_app->context);
        QVERIFY(startup.valid);
        QCOMPARE(startup.table[kTutorialUrlEntry], u"http://t/"_qs);
        QCOMPARE(m_a->RequestsFor(Path()).size(), 1);
        QVERIFY(QRegularExpression(u"^(0|[1-9][0-9]{0,4})$"_qs)
                    .match(QString::fromLatin1(m_a->RequestsFor(Path())[0].query))
                    .hasMatch());
        QCOMPARE(m_b->Requests().size(), 0);
        QCOMPARE(m_app->hosts.PrimaryServiceBase, m_a->BaseUrl() + u"/soft/");
    }

    void startupFailoverSwapsHostsForTheRun_data() {
        QTest::addColumn<bool>("bAnswers");
        QTest::newRow("B answers") << true;
        QTest::newRow("B fails too") << false;
    }
    void startupFailoverSwapsHostsForTheRun() {
        QFETCH(bool, bAnswers);
        m_a->Route(Path(), TestResponse::Ok("not a table"));
        m_b->Route(Path(), TestResponse::Ok(bAnswers ? "qomra#0#" : "busy"));
        const StartupRuleTable startup = FetchStartupRuleTable(m_app->context);
        QCOMPARE(startup.valid, bAnswers);
        QCOMPARE(m_b->RequestsFor(Path()).size(), 1);
        QCOMPARE(m_app->hosts.PrimaryServiceBase, m_b->BaseUrl() + u"/soft/");
        QCOMPARE(m_app->hosts.SecondaryServiceBase, m_a->BaseUrl() + u"/soft/");

        // Later exchanges and the version check ask B first.
        m_a->ClearRequests();
        m_b->ClearRequests();
        m_b->Route(Path(), TestResponse::Ok("qomra#0#<i>#5#"));
        QCOMPARE(FetchRuleTable(m_app->context, 1, 2)[kGenuinePageEntry], u"<i>"_qs);
        QCOMPARE(m_a->Requests().size(), 0);
        m_b->Route("/soft/qomra/s_ver.txt", TestResponse::Ok("2.0"));
        CheckForNewerVersion(m_app->context);
        QCOMPARE(m_b->RequestsFor("/soft/qomra/s_ver.txt").size(), 1);
        QCOMPARE(m_a->Requests().size(), 0);
    }

    void startupWaitsTheShortLimit() {
        m_a->Route(Path(), TestResponse::Stall());
        m_b->Route(Path(), TestResponse::Ok("qomra#0#"));
        // The two limits are far apart on purpose: with the normal one, the stalled host A would
        // hold the test for minutes before B was asked.
        m_app->rig.timing.shortFetch = std::chrono::milliseconds(100);
        m_app->rig.timing.normalFetch = std::chrono::minutes(10);
        QVERIFY(FetchStartupRuleTable(m_app->context).valid);
        QCOMPARE(m_a->RequestsFor(Path()).size(), 2); // attempt and re-send, then B
    }

    void commandExchangeCarriesIdAndStamp() {
        m_app->session.InstallationId = u" 0123456789abcdef "_qs;
        m_a->Route(Path(), TestResponse::Ok("no sentinel"));
        m_b->Route(Path(), TestResponse::Ok("qomra#0#M#6#"));
        const RuleTable table = FetchRuleTable(m_app->context, 19225121, 192212121);
        QCOMPARE(table[kCategoryIdEntries.second], u"M"_qs);
        QCOMPARE(m_a->RequestsFor(Path()).value(0).query,
                 QByteArray("na=0a234e67891bcd5f&t=19225121"));
        QCOMPARE(m_b->RequestsFor(Path()).value(0).query,
                 QByteArray("na=0a234e67891bcd5f&t=192212121"));
        // A command's fall-back never changes the host order.
        QCOMPARE(m_app->hosts.PrimaryServiceBase, m_a->BaseUrl() + u"/soft/");
    }

    void commandExchangeWithoutSentinelGivesEmptyTable() {
        // Both answers would parse into a filled entry 5. Without the sentinel neither may be
        // used, and the caller gets an empty table instead of an error.
        m_a->Route(Path(), TestResponse::Ok("x#5#"));
        m_b->Route(Path(), TestResponse::Ok("y#5#"));
        const RuleTable table = FetchRuleTable(m_app->context, 1, 2);
        for (const QString& entry : table)
            QVERIFY(entry.isEmpty());
    }

    void versionCheck_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("prompted");
        QTest::newRow("2.0") << QByteArray("2.0") << false;
        // Versions compare as decimal numbers. That is why 2.1 prompts although 2.04 does not;
        // read as dotted parts, 2.1 would come before 2.04.
        QTest::newRow("2.04") << QByteArray("2.04") << false;
        QTest::newRow("2.05") << QByteArray("2.05") << true;
        QTest::newRow("2.1") << QByteArray("2.1") << true;
        QTest::newRow("3") << QByteArray("3") << true;
        QTest::newRow("3 with line break") << QByteArray(" 3\r\n") << true;
        // A file that is not a number is no reason to prompt, and neither is an empty one.
        QTest::newRow("abc") << QByteArray("abc") << false;
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("1.9") << QByteArray("1.9") << false;
    }
    void versionCheck() {
        QFETCH(QByteArray, file);
        QFETCH(bool, prompted);
        m_a->Route("/soft/qomra/s_ver.txt", TestResponse::Ok(file));
        CheckForNewerVersion(m_app->context);
        QCOMPARE(m_app->rig.prompts.shown,
                 prompted ? QStringList{u"已有最新版本,请下载更新"_qs} : QStringList{});
        // OK (the recorder's default) opens the download page.
        QCOMPARE(m_app->rig.links.opened.size(), prompted ? 1 : 0);
        if (prompted)
            QCOMPARE(m_app->rig.links.opened[0], QUrl(m_app->rig.settings.downloadPageUrl));
    }

    void versionCheckCancelOpensNothing() {
        m_a->Route("/soft/qomra/s_ver.txt", TestResponse::Ok("9.9"));
        // Answers the prompt with Cancel; without this line the recorder would say OK and the
        // download page would open.
        m_app->rig.prompts.answers = {false};
        CheckForNewerVersion(m_app->context);
        QCOMPARE(m_app->rig.prompts.shown.size(), 1);
        QVERIFY(m_app->rig.links.opened.isEmpty());
    }

    void startupFillsSessionFromEntries14And17() {
        m_a->Route(Path(), TestResponse::Ok("qomra#0#http://help/#14#http://login/#17#"));
        m_a->Route("/soft/qomra/s_ver.txt", TestResponse::Ok("2.0"));
        RunStartupExchange(m_app->context);
        QCOMPARE(m_app->session.TutorialUrl, u"http://help/"_qs);
        QCOMPARE(m_app->session.BrowserUrl, u"http://login/"_qs);
        QCOMPARE(m_a->RequestsFor("/soft/qomra/s_ver.txt").size(), 1);
        QCOMPARE(m_app->session.InstallationId.size(), 32);
    }

    void validAnswerWithoutPairsEmptiesBothAddresses() {
        // The sentinel alone makes a valid table with all entries empty, and these are copied into
        // the session like any others.
        m_a->Route(Path(), TestResponse::Ok("qomra"));
        RunStartupExchange(m_app->context);
        QCOMPARE(m_app->session.TutorialUrl, QString());
        QCOMPARE(m_app->session.BrowserUrl, QString());
    }

    void startupWithBothHostsRefusing() {
        // Both hosts answer, but neither with a rule table; each would offer a newer version.
        for (TestHttpServer* host : {m_a, m_b}) {
            // A refusal that arrives as an answer is not sent again: each host is asked once,
            // unlike the stalled host above, which is asked twice.
            host->Route(Path(), TestResponse::Status(503, "busy"));
            host->Route("/soft/qomra/s_ver.txt", TestResponse::Ok("9.9"));
        }
        RunStartupExchange(m_app->context);
        // Without a valid table the tutorial address is not emptied. The text it holds contains no
        // http, so OpenLink would open nothing for it.
        QCOMPARE(m_app->session.TutorialUrl, u"Text14"_qs);
        QCOMPARE(m_app->session.BrowserUrl, QString());
        QVERIFY(!m_app->session.InstallationId.isEmpty());
        // The rig reached both hosts, and neither was asked for the version.
        QCOMPARE(m_a->RequestsFor(Path()).size(), 1);
        QCOMPARE(m_b->RequestsFor(Path()).size(), 1);
        QCOMPARE(m_a->RequestsFor("/soft/qomra/s_ver.txt").size(), 0);
        QCOMPARE(m_b->RequestsFor("/soft/qomra/s_ver.txt").size(), 0);
        QVERIFY(m_app->rig.prompts.shown.isEmpty());
    }
};

QTEST_GUILESS_MAIN(RuleTableTest)
#include "RuleTableTest.moc"
