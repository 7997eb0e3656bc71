#include "CompanionService.h"
#include "FileValidators.h"
#include "LoopbackHttpServer.h"

#include "fetch/FetchPage.h"
#include "lookup/CatalogueFiles.h"
#include "lookup/CategoryLookup.h"
#include "platform/CodePage936.h"
#include "shell/RuleTable.h"
#include "support/TestRig.h"
#include "tools/StandInHttp.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

const QString LoginPage = QStringLiteral("http://127.0.0.1:9/member/signin.htm");
// The service sends its sentinel as entry 0, which the program never reads.
constexpr std::size_t kSentinelEntry = 0;

// Sets just the two fetch times; the rest of Timing keeps its initial values.
Timing GenerousTiming() {
    using namespace std::chrono_literals;
    Timing t;
    t.shortFetch = 5s;
    t.normalFetch = 10s;
    return t;
}

// Filled by position in ReadReports, so the order of the fields matters. The installation id is a
// QVariant because a NULL column must stay distinct from an empty text.
struct ReportRow {
    QString offerId, lmid, ws, f, receivedAt, host;
    QVariant installationId;
};

// Reads the service's database with a connection of its own, as another program would.
QList<ReportRow> ReadReports(const QString& path) {
    QList<ReportRow> rows;
    // A named connection leaves Qt's default connection alone.
    const QString name = QStringLiteral("report-reader");
    {
        // The inner block ends the life of the query and the database object before removeDatabase
        // is called. Qt warns that the connection is still in use if either is alive at that
        // point.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        // If the file cannot be opened the result is an empty list, which looks the same as a
        // table without rows.
        if (db.open()) {
            QSqlQuery q(db);
            // Sorted by row_id, so the list has a fixed order.
            q.exec(
                QStringLiteral("SELECT offer_id, lmid, ws, f, received_at, installation_id, host "
                               "FROM reports ORDER BY row_id"));
            while (q.next()) {
                // The struct ends with the installation id, so column 6, the host, is placed
                // before column 5.
                rows.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                             q.value(3).toString(), q.value(4).toString(), q.value(6).toString(),
                             q.value(5)});
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return rows;
}

// The headers of the first answer in `raw`, names in lower case.
QHash<QByteArray, QByteArray> HeadersOf(const QByteArray& raw) {
    // Splits at the line feed and lets trimmed() take off the carriage return. The line ETag: "x"
    // becomes the key etag with the value "x", quotes included. When a name occurs twice, the
    // later value replaces the earlier.
    QHash<QByteArray, QByteArray> headers;
    const QList<QByteArray> lines = raw.left(raw.indexOf("\r\n\r\n")).split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        // Lines without a name before the colon are skipped. Just the first colon divides, so the
        // colons in a time of day stay in the value.
        if (colon > 0)
            headers.insert(lines[i].left(colon).trimmed().toLower(),
                           lines[i].mid(colon + 1).trimmed());
    }
    return headers;
}

// Builds percent-encoded queries. The overload below builds the text expected for them; the kind
// of string literal passed decides which one is called.
QByteArray Repeated(const QByteArray& piece, int times) {
    QByteArray text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

// Times counts pieces, not UTF-16 units: 64 copies of one emoji make a string of 128 units.
QString Repeated(const char16_t* piece, int times) {
    QString text;
    for (int i = 0; i < times; ++i)
        text += QString::fromUtf16(piece);
    return text;
}

} // namespace

// A client with the program's own fetch and rule-table code, pointed at one service.
struct ClientRig : AppRig {
    ClientRig(const QString& hostA, const QString& hostB)
        : AppRig(hostA, hostB, GenerousTiming()) {}

    QString Fetch(const QString& address) {
        return FetchPage(context, address, FetchMode::NormalWait).value_or(QString());
    }
};

class CompanionServiceTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_state;
    std::unique_ptr<CompanionService> m_service;
    std::unique_ptr<ClientRig> m_client;

    // Used both for the service's options and for ReadReports, so both work on the same file.
    QString DatabasePath() const { return m_state.filePath(QStringLiteral("reports.sqlite")); }

    // Starts a service and a client that points at it, replacing the earlier pair. The defaults
    // give a working service on the standard data folder; failHost is "a" or "b" to make one host
    // fail in the given mode. On failure it logs the error and returns false with no client set,
    // so callers must check the result before they use m_client.
    bool StartService(const QString& failHost = QString(),
                      ServiceOptions::FailMode mode = ServiceOptions::FailMode::Unavailable,
                      const QString& dataDir = QStringLiteral(VORLENA_SERVICE_DATA_DIR)) {
        // The client goes first, as it refers to the service. The old service must be gone before
        // the new one is created on the same database file.
        m_client.reset();
        m_service.reset();
        ServiceOptions options;
        options.dataDir = dataDir;
        options.databasePath = DatabasePath();
        // Just the addresses are set here, so tests ask the running service for its base addresses
        // instead of assuming a port.
        options.hostA.address = QHostAddress::LocalHost;
        options.hostB.address = QHostAddress::LocalHost;
        options.loginPageUrl = LoginPage;
        options.failHost = failHost;
        options.failMode = mode;
        m_service = std::make_unique<CompanionService>(options);
        QString error;
        if (!m_service->Start(&error)) {
            qWarning() << error;
            return false;
        }
        // Possible only after a successful Start, when the base addresses can be used.
        m_client = std::make_unique<ClientRig>(m_service->BaseUrlA(), m_service->BaseUrlB());
        return true;
    }

    QString HostAndPortA() const { return m_service->BaseUrlA().mid(7); }

private Q_SLOTS:
    // The database is removed while no service is running, as cleanup has released the last one.
    // Before the first test there is no file yet, so the result of the removal is not checked.
    void init() {
        QVERIFY(m_state.isValid());
        QFile::remove(DatabasePath());
        QVERIFY(StartService());
    }
    void cleanup() {
        m_client.reset();
        m_service.reset();
    }

    void ruleTableParsesIntoTheIntendedEntries() {
        const RuleTable table = FetchRuleTable(m_client->context, 19225121, 192212121);
        QCOMPARE(table[kSentinelEntry], QStringLiteral("qomra"));
        QCOMPARE(table[kGenuinePageEntry], QStringLiteral("var iDetailConfig = {"));
        QCOMPARE(table[kCategoryIdEntries.second], QStringLiteral("\"catid\":\""));
        QCOMPARE(table[kCategoryIdEntries.end], QStringLiteral("\""));
        QCOMPARE(table[kProductNameEntries.first], QStringLiteral("var iDetailData = {"));
        QCOMPARE(table[kProductNameEntries.second], QStringLiteral("\"subject\":\""));
        QCOMPARE(table[kProductNameEntries.end], QStringLiteral("\""));
        QCOMPARE(table[kSecondCategoryIdEntries.first],
                 QStringLiteral("<div class=\"mod-detail-crumb\""));
        QCOMPARE(table[kSecondCategoryIdEntries.second], QStringLiteral("data-catid=\""));
        QCOMPARE(table[kSecondCategoryIdEntries.end], QStringLiteral("\""));
        QCOMPARE(table[kTutorialUrlEntry], m_service->BaseUrlB() + u"/soft/qomra/tutorial.htm");
        QCOMPARE(table[kBrowserUrlEntry], LoginPage);
        QCOMPARE(table[kLastBatchPositionEntry], QStringLiteral("199"));
        const QList<std::size_t> published{kSentinelEntry,
                                           kGenuinePageEntry,
                                           kCategoryIdEntries.second,
                                           kCategoryIdEntries.end,
                                           kProductNameEntries.first,
                                           kProductNameEntries.second,
                                           kProductNameEntries.end,
                                           kSecondCategoryIdEntries.first,
                                           kSecondCategoryIdEntries.second,
                                           kSecondCategoryIdEntries.end,
                                           kTutorialUrlEntry,
                                           kBrowserUrlEntry,
                                           kLastBatchPositionEntry};
        for (std::size_t i = 0; i < table.size(); ++i) {
            if (!published.contains(i))
                QVERIFY2(table[i].isEmpty(), qPrintable(QString::number(i)));
        }
        // The commands' requests carry the identifier and their t value; any query is accepted.
        const QString raw =
            m_client->Fetch(m_service->BaseUrlA() + u"/soft/qomra/get_lm2.asp?na=abc&t=1");
        QVERIFY(IsRuleTableAnswer(raw));
        QCOMPARE(ParseRuleTable(raw), table);
    }

    void startupExchangeAndPublishedPages() {
        const StartupRuleTable startup = FetchStartupRuleTable(m_client->context);
        QVERIFY(startup.valid);
        QCOMPARE(m_client->hosts.PrimaryServiceBase, m_service->BaseUrlA() + u"/soft/");
        // The pages the table names open in the user's browser, which reads their charset.
        QNetworkAccessManager manager;
        UseNoProxy(manager);
        const HttpExchange tutorial = HttpGet(manager, QUrl(startup.table[kTutorialUrlEntry]));
        QCOMPARE(tutorial.status, 200);
        QCOMPARE(tutorial.headers.value("content-type"), QByteArray("text/html; charset=utf-8"));
        QVERIFY(QString::fromUtf8(tutorial.body).contains(u"使用教程"));
        QCOMPARE(m_client->Fetch(m_service->BaseUrlA() + u"/soft/qomra/s_ver.txt?4711"),
                 QStringLiteral("2.0\n"));
        // The download page is the folder address without its slash.
        const HttpExchange download =
            HttpGet(manager, QUrl(m_service->BaseUrlB() + u"/soft/qomra"));
        QCOMPARE(download.finalUrl.path(), QStringLiteral("/soft/qomra/"));
        QVERIFY(QString::fromUtf8(download.body).contains(u"下载"));
        QVERIFY(HttpGet(manager, QUrl(m_service->BaseUrlB() + u"/soft/kestal/index.htm"))
                    .body.contains("Kestal"));
    }

    void catalogueFilesResolveCategories_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("path");
        QTest::newRow("four levels") << "26616299"
                                     << "数码电子==>影音设备==>耳机==>蓝牙耳机";
        QTest::newRow("backslash") << "50190974"
                                   << "女装==>T恤==>印花T恤、文化衫";
        QTest::newRow("five levels") << "30246633"
                                     << "食品饮料==>茶叶==>乌龙茶==>铁观音==>清香型";
    }
    void catalogueFilesResolveCategories() {
        QFETCH(QString, id);
        QFETCH(QString, path);
        const CatalogueTexts texts = FetchCatalogueFiles(m_client->context);
        const CategoryLookup lookup = LookupCategoryPath(id, texts.prefixText, texts.categoryText);
        QVERIFY(lookup.found);
        QCOMPARE(lookup.path, path);
        QVERIFY(
            !LookupCategoryPath(QStringLiteral("50099999"), texts.prefixText, texts.categoryText)
                 .found);
    }

    // A null QVariant in the last column means that the database must hold NULL for the
    // installation id.
    void reportIsStored_data() {
        QTest::addColumn<QByteArray>("query");
        QTest::addColumn<QString>("offerId");
        QTest::addColumn<QString>("lmid");
        QTest::addColumn<QString>("f");
        QTest::addColumn<QVariant>("installationId");
        QTest::newRow("wrong category")
            << QByteArray("id=628450017301&lmid=26616299&ws=s&f=2") << "628450017301"
            << "26616299"
            << "2" << QVariant();
        // An empty lmid is a valid report, while a query without the parameter is refused in
        // malformedReportStoresNothing_data.
        QTest::newRow("no category found") << QByteArray("id=123&lmid=&ws=s&f=1") << "123"
                                           << ""
                                           << "1" << QVariant();
        // The query's na parameter is what ends up in the installation_id column.
        QTest::newRow("installation id")
            << QByteArray("id=9&lmid=7&ws=s&f=2&na=0a1b2c3d4e5f6a7b") << "9"
            << "7"
            << "2" << QVariant(QStringLiteral("0a1b2c3d4e5f6a7b"));
        // %E7%B1%BB is the UTF-8 form of 类 and %20 a space, so three characters are stored.
        QTest::newRow("encoded text") << QByteArray("id=42&lmid=%E7%B1%BB%20x&ws=s&f=1") << "42"
                                      << "类 x"
                                      << "1" << QVariant();
        // Decoded, the value holds a quote and SQL text. It must come back character for
        // character, and the table must still be there to be read.
        QTest::newRow("quotes stay data")
            << QByteArray("id=5&lmid=x%27)%3B%20DROP%20TABLE%20reports%3B%20--&ws=s&f=2") << "5"
            << "x'); DROP TABLE reports; --"
            << "2" << QVariant();
        // The limit counts characters: 64 outside the Basic Multilingual Plane are 128 UTF-16
        // units, and pass.
        QTest::newRow("64 emoji") << QByteArray("id=6&lmid=" + Repeated("%F0%9F%98%80", 64) +
                                                "&ws=s&f=1")
                                  << "6" << Repeated(u"\U0001F600", 64) << "1" << QVariant();
        // Next to the refused ranges, and first in the value, where a byte-order mark would
        // be: stored as sent.
        QTest::newRow("neighbours of the refused")
            << QByteArray("id=7&lmid=%C2%A0%C2%A1%EF%B7%8F%EF%B7%B0%EF%BF%BD%F0%9F%BF%BD&ws=s&f=2")
            << "7" << QString::fromUtf16(u"\u00A0\u00A1\uFDCF\uFDF0\uFFFD\U0001FFFD") << "2"
            << QVariant();
        QTest::newRow("first character beyond ASCII")
            << QByteArray("id=8&lmid=%E7%B1%BBabc&ws=s&f=2") << "8"
            << "类abc"
            << "2" << QVariant();
    }
    // Sends one report through the client and compares the stored row field by field. The
    // neighbours row marks the edges of what is refused: U+00A0 follows the control range that
    // ends at U+009F, U+FDCF and U+FDF0 enclose U+FDD0 to U+FDEF, and U+FFFD and U+1FFFD come
    // right before non-characters.
    void reportIsStored() {
        QFETCH(QByteArray, query);
        QFETCH(QString, offerId);
        QFETCH(QString, lmid);
        QFETCH(QString, f);
        QFETCH(QVariant, installationId);
        // One second of slack on each side allows for a stored time that is rounded.
        const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
        const QString answer = m_client->Fetch(
            m_service->BaseUrlA() + u"/soft/qomra/err_qomra.asp?" + QString::fromLatin1(query));
        QVERIFY2(answer.contains(u"提交成功"), qPrintable(answer));

        const QList<ReportRow> rows = ReadReports(DatabasePath());
        // init has deleted the database, so exactly one row means that this request stored one
        // report.
        QCOMPARE(rows.size(), 1);
        const ReportRow& row = rows.first();
        QCOMPARE(row.offerId, offerId);
        QCOMPARE(row.lmid, lmid);
        QCOMPARE(row.ws, QStringLiteral("s"));
        QCOMPARE(row.f, f);
        // The report went to the first base address, and the row records which host received it.
        QCOMPARE(row.host, QStringLiteral("a"));
        // Compares whether both are null before comparing text, as a NULL and an empty string both
        // convert to empty text.
        QCOMPARE(row.installationId.isNull(), installationId.isNull());
        if (!installationId.isNull())
            QCOMPARE(row.installationId.toString(), installationId.toString());
        // The time must be stored with its UTC mark. Qt reads a text without one as local time,
        // which would fall outside the window wherever local time differs from UTC.
        const QDateTime at = QDateTime::fromString(row.receivedAt, Qt::ISODateWithMs);
        QVERIFY(at.isValid());
        QVERIFY(at >= before && at <= QDateTime::currentDateTimeUtc().addSecs(1));
    }

    // Most rows take the accepted query id=1&lmid=1&ws=s&f=2 and spoil one part of it, so a stored
    // row points at the rule that did not hold.
    void malformedReportStoresNothing_data() {
        QTest::addColumn<QByteArray>("query");
        QTest::newRow("letters in id") << QByteArray("id=12a&lmid=1&ws=s&f=2");
        QTest::newRow("empty id") << QByteArray("id=&lmid=1&ws=s&f=2");
        QTest::newRow("id of 21 digits") << QByteArray("id=123456789012345678901&lmid=1&ws=s&f=2");
        QTest::newRow("no id") << QByteArray("lmid=1&ws=s&f=2");
        // A repeated parameter is refused as a whole; neither the first nor the last value is
        // chosen.
        QTest::newRow("id twice") << QByteArray("id=1&id=2&lmid=1&ws=s&f=2");
        QTest::newRow("no lmid") << QByteArray("id=1&ws=s&f=2");
        // One character over the limit: 65, while the row with 64 emoji in reportIsStored_data is
        // accepted.
        QTest::newRow("lmid of 65") << QByteArray("id=1&lmid=" + QByteArray(65, '7') + "&ws=s&f=2");
        QTest::newRow("line break in lmid") << QByteArray("id=1&lmid=1%0A2&ws=s&f=2");
        // The byte FF cannot occur in UTF-8, so the value must be refused and not stored with a
        // replacement character.
        QTest::newRow("not UTF-8") << QByteArray("id=1&lmid=%FF&ws=s&f=2");
        QTest::newRow("ws other") << QByteArray("id=1&lmid=1&ws=x&f=2");
        QTest::newRow("f of 3") << QByteArray("id=1&lmid=1&ws=s&f=3");
        QTest::newRow("no f") << QByteArray("id=1&lmid=1&ws=s");
        QTest::newRow("na with dash") << QByteArray("id=1&lmid=1&ws=s&f=2&na=ab-cd");
        QTest::newRow("na of 65") << QByteArray("id=1&lmid=1&ws=s&f=2&na=" + QByteArray(65, 'a'));
        QTest::newRow("no query") << QByteArray();
        // DEL is 7F, a control character that lies above the printable ASCII range, so a check for
        // values below 20 hex alone would miss it.
        QTest::newRow("DEL in lmid") << QByteArray("id=1&lmid=a%7Fb&ws=s&f=2");
        // C1 controls, like C0: CSI, the first and the last.
        QTest::newRow("CSI in lmid") << QByteArray("id=1&lmid=a%C2%9B31m&ws=s&f=2");
        QTest::newRow("U+0080 in lmid") << QByteArray("id=1&lmid=%C2%80&ws=s&f=2");
        QTest::newRow("U+009F in lmid") << QByteArray("id=1&lmid=a%C2%9F&ws=s&f=2");
        QTest::newRow("line separator") << QByteArray("id=1&lmid=a%E2%80%A8b&ws=s&f=2");
        QTest::newRow("paragraph separator") << QByteArray("id=1&lmid=a%E2%80%A9b&ws=s&f=2");
        // A byte-order mark first is a character like any other here, and a format character.
        QTest::newRow("initial BOM") << QByteArray("id=1&lmid=%EF%BB%BFabc&ws=s&f=2");
        QTest::newRow("BOM inside") << QByteArray("id=1&lmid=ab%EF%BB%BFc&ws=s&f=2");
        // Non-characters, in the Basic Multilingual Plane and in the others.
        QTest::newRow("U+FFFE first") << QByteArray("id=1&lmid=%EF%BF%BEabc&ws=s&f=2");
        QTest::newRow("U+FFFF") << QByteArray("id=1&lmid=abc%EF%BF%BF&ws=s&f=2");
        // The first of the non-characters U+FDD0 to U+FDEF; the next row is the last of them.
        QTest::newRow("U+FDD0") << QByteArray("id=1&lmid=%EF%B7%90&ws=s&f=2");
        QTest::newRow("U+FDEF") << QByteArray("id=1&lmid=a%EF%B7%AF&ws=s&f=2");
        // The last two code points of each plane are non-characters. This row takes one from plane
        // 1, the next the very last code point of Unicode.
        QTest::newRow("U+1FFFE") << QByteArray("id=1&lmid=%F0%9F%BF%BE&ws=s&f=2");
        QTest::newRow("U+10FFFF") << QByteArray("id=1&lmid=a%F4%8F%BF%BF&ws=s&f=2");
        QTest::newRow("non-character in na") << QByteArray("id=1&lmid=1&ws=s&f=2&na=%EF%BF%BE");
        // Counted as 65 characters, although they take 130 UTF-16 units and 260 bytes in UTF-8.
        QTest::newRow("65 emoji") << QByteArray("id=1&lmid=" + Repeated("%F0%9F%98%80", 65) +
                                                "&ws=s&f=2");
    }
    // Expects an answer without the success text and a row count that stays at one.
    void malformedReportStoresNothing() {
        QFETCH(QByteArray, query);
        const QString base = m_service->BaseUrlA() + u"/soft/qomra/err_qomra.asp";
        // One good report first, so that an empty table cannot pass for "nothing stored".
        QVERIFY(m_client->Fetch(base + u"?id=1&lmid=1&ws=s&f=2").contains(u"提交成功"));
        // The "no query" row requests the bare address, without even a question mark.
        const QString answer =
            m_client->Fetch(query.isEmpty() ? base : base + u'?' + QString::fromLatin1(query));
        QVERIFY2(!answer.isEmpty(), "the bad report gets an answer");
        QVERIFY(!answer.contains(u"提交成功"));
        // The one row is the good report sent first.
        QCOMPARE(ReadReports(DatabasePath()).size(), 1);
    }

    // HEAD gets what GET gets, without the body, and stores nothing; then GET stores.
    void headOfAReportStoresNothing() {
        // Shared by both requests, so that the method is the one difference between them.
        const QByteArray target = "/soft/qomra/err_qomra.asp?id=77&lmid=head&ws=s&f=1";
        const QByteArray head = RawHttp(
            HostAndPortA(), "HEAD " + target + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
        QCOMPARE(RawStatuses(head), QList<int>{200});
        QVERIFY2(head.endsWith("\r\n\r\n"), head.constData()); // no body
        // Checked before the GET is sent, because that request stores a row of its own.
        QCOMPARE(ReadReports(DatabasePath()).size(), 0);

        const QByteArray get = RawHttp(
            HostAndPortA(), "GET " + target + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
        QCOMPARE(RawStatuses(get), QList<int>{200});
        // The part up to and including the blank line, whose four characters explain the + 4, must
        // equal the HEAD answer byte for byte.
        QCOMPARE(get.left(get.indexOf("\r\n\r\n") + 4), head);
        QVERIFY(DecodeCodePage936(get.mid(get.indexOf("\r\n\r\n") + 4)).contains(u"提交成功"));
        const QList<ReportRow> rows = ReadReports(DatabasePath());
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().offerId, QStringLiteral("77"));
        QCOMPARE(rows.first().lmid, QStringLiteral("head"));
    }

    void pathOutsideTheDataFolderIsRefused_data() {
        QTest::addColumn<QByteArray>("path");
        QTest::newRow("dot dot") << QByteArray("/soft/../rule-table.txt");
        QTest::newRow("two up") << QByteArray("/soft/qomra/../../rule-table.txt");
        QTest::newRow("encoded dots") << QByteArray("/soft/%2e%2e/rule-table.txt");
        QTest::newRow("encoded capitals") << QByteArray("/soft/qomra/%2E%2E/%2E%2E/rule-table.txt");
        // %2f is a slash and %5c, in the next row, a backslash. Both turn into separators only
        // after decoding, so a check on the undecoded path would miss them.
        QTest::newRow("encoded slash") << QByteArray("/soft/..%2frule-table.txt");
        QTest::newRow("backslash") << QByteArray("/soft/..%5crule-table.txt");
        // %25 is the percent sign, so one decoding yields %2e%2e and just a second one would yield
        // the two dots.
        QTest::newRow("double encoded") << QByteArray("/soft/%252e%252e/rule-table.txt");
        QTest::newRow("outside /soft/") << QByteArray("/rule-table.txt");
        QTest::newRow("far up") << QByteArray(
            "/soft/qomra/..%2F..%2F..%2F..%2F..%2F..%2F..%2Fetc%2Fpasswd");
        // Decoded, the name contains a NUL. A file function that ends names there would open
        // s_ver.txt.
        QTest::newRow("nul") << QByteArray("/soft/qomra/s_ver.txt%00.htm");
    }
    // The request is written by hand because URL classes may resolve dot segments before sending,
    // and the service would never see them.
    void pathOutsideTheDataFolderIsRefused() {
        QFETCH(QByteArray, path);
        const QByteArray raw = RawHttp(
            HostAndPortA(), "GET " + path + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
        const QList<int> statuses = RawStatuses(raw);
        QCOMPARE(statuses.size(), 1);
        // Which of the three refusals is given is left open; what counts is that no content gets
        // out.
        QVERIFY2(statuses.first() == 403 || statuses.first() == 404 || statuses.first() == 400,
                 raw.constData());
        // These texts would betray a served file: a marker from the rule table, the usual start of
        // a passwd file, and the content of s_ver.txt.
        QVERIFY(!raw.contains("iDetailConfig"));
        QVERIFY(!raw.contains("root:"));
        QVERIFY(!raw.contains("2.0\n"));
    }

    // Uses a data folder of its own, with a link that points from inside /soft/ to a file outside
    // it. The path itself looks harmless, so just resolving the link reveals where it leads.
    void linkOutOfTheDataFolderIsRefused() {
#ifdef Q_OS_WIN
        QSKIP("symbolic links need rights on Windows");
#endif
        // Must stay alive while requests are made, as the folder is deleted together with this
        // object.
        QTemporaryDir data;
        QVERIFY(QDir(data.path()).mkpath(QStringLiteral("soft/qomra")));
        QFile secret(data.filePath(QStringLiteral("secret.txt")));
        QVERIFY(secret.open(QIODevice::WriteOnly));
        secret.write("not for clients");
        secret.close();
        QVERIFY(
            QFile::link(secret.fileName(), data.filePath(QStringLiteral("soft/qomra/link.txt"))));
        // An ordinary file beside the link shows that a refusal is due to the link and not to the
        // folder.
        QFile plain(data.filePath(QStringLiteral("soft/qomra/plain.txt")));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.write("served");
        plain.close();
        // From here on m_service is a new service, so its addresses are read after this line.
        QVERIFY(StartService(QString(), ServiceOptions::FailMode::Unavailable, data.path()));

        QNetworkAccessManager manager;
        UseNoProxy(manager);
        const HttpExchange link =
            HttpGet(manager, QUrl(m_service->BaseUrlA() + u"/soft/qomra/link.txt"));
        QCOMPARE(link.status, 403);
        QVERIFY(!link.body.contains("not for clients"));
        const HttpExchange served =
            HttpGet(manager, QUrl(m_service->BaseUrlA() + u"/soft/qomra/plain.txt"));
        QCOMPARE(served.status, 200);
        QCOMPARE(served.body, QByteArray("served"));
    }

    // Static files carry ETag and Last-Modified and answer conditional requests with a 304,
    // as a web server does; "{etag}", "{date}" and "{earlier}" stand for the file's own.
    void staticFilesAnswerConditionalRequests_data() {
        // Status 304 means that the condition recognised the current version, 200 that the file is
        // sent in full.
        QTest::addColumn<QByteArray>("conditions");
        QTest::addColumn<int>("status");
        QTest::newRow("none") << QByteArray() << 200;
        QTest::newRow("its tag") << QByteArray("If-None-Match: {etag}\r\n") << 304;
        QTest::newRow("its tag, weak") << QByteArray("If-None-Match: W/{etag}\r\n") << 304;
        QTest::newRow("among others") << QByteArray("If-None-Match: \"old\", {etag}\r\n") << 304;
        QTest::newRow("any") << QByteArray("If-None-Match: *\r\n") << 304;
        QTest::newRow("another tag") << QByteArray("If-None-Match: \"old\"\r\n") << 200;
        QTest::newRow("its date") << QByteArray("If-Modified-Since: {date}\r\n") << 304;
        QTest::newRow("an earlier date") << QByteArray("If-Modified-Since: {earlier}\r\n") << 200;
        // When both headers are present the tag alone counts: the date would give 304, but the tag
        // does not match, so the file is sent.
        QTest::newRow("tag decides over date")
            << QByteArray("If-None-Match: \"old\"\r\nIf-Modified-Since: {date}\r\n") << 200;
        // A date that cannot be parsed is ignored, as if the header were missing.
        QTest::newRow("unreadable date") << QByteArray("If-Modified-Since: soon\r\n") << 200;
    }
    // Asks twice: the first, unconditional request learns the file's tag and date, the second
    // sends them back in the form the row prescribes.
    void staticFilesAnswerConditionalRequests() {
        QFETCH(QByteArray, conditions);
        QFETCH(int, status);
        QTemporaryDir data;
        QVERIFY(QDir(data.path()).mkpath(QStringLiteral("soft/qomra")));
        QFile file(data.filePath(QStringLiteral("soft/qomra/qomra_f2.txt")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("5*i1dx#");
        file.close();
        QVERIFY(StartService(QString(), ServiceOptions::FailMode::Unavailable, data.path()));
        // Ends without the blank line, so further header lines can be added before the request is
        // closed.
        const QByteArray get = "GET /soft/qomra/qomra_f2.txt?t=12413221 HTTP/1.1\r\nHost: a\r\n";

        const QByteArray plain = RawHttp(HostAndPortA(), get + "Connection: close\r\n\r\n");
        const QHash<QByteArray, QByteArray> headers = HeadersOf(plain);
        const QByteArray etag = headers.value("etag");
        const QByteArray date = headers.value("last-modified");
        // A strong tag in quotes with something between them; two bare quotes would have a size of
        // 2.
        QVERIFY2(etag.startsWith('"') && etag.endsWith('"') && etag.size() > 2, plain.constData());
        // Compared in whole seconds, since an HTTP date has no fractions while the file's time may
        // have them.
        QCOMPARE(ParseHttpDate(date).toSecsSinceEpoch(),
                 QFileInfo(file).lastModified().toSecsSinceEpoch());
        // With no-store a client would keep no copy, and conditional requests would have nothing
        // to refer to.
        QVERIFY(!headers.value("cache-control").contains("no-store"));

        QByteArray asked = conditions;
        // Rows without placeholders pass unchanged; W/{etag} becomes the quoted tag with the weak
        // prefix before it.
        asked.replace("{etag}", etag).replace("{date}", date);
        asked.replace("{earlier}", HttpDate(QFileInfo(file).lastModified().addSecs(-3600)));
        const QByteArray raw = RawHttp(HostAndPortA(), get + asked + "Connection: close\r\n\r\n");
        QCOMPARE(RawStatuses(raw), QList<int>{status});
        QCOMPARE(HeadersOf(raw).value("etag"), etag);
        QCOMPARE(HeadersOf(raw).value("last-modified"), date);
        const QByteArray body = raw.mid(raw.indexOf("\r\n\r\n") + 4);
        QCOMPARE(body, status == 304 ? QByteArray() : QByteArray("5*i1dx#"));
        // A 304 answer repeats tag and date but has neither a body nor a content length.
        QCOMPARE(HeadersOf(raw).contains("content-length"), status != 304);
    }

    // A file replaced by one of the same length within the same second is a new version.
    void republishedFileGetsANewTag() {
        QTemporaryDir data;
        QVERIFY(QDir(data.path()).mkpath(QStringLiteral("soft/qomra")));
        const QString path = data.filePath(QStringLiteral("soft/qomra/qomra_f2.txt"));
        // The file object is destroyed on return, which closes the file, so the new content is
        // written out before the next request.
        const auto publish = [&path](const QByteArray& bytes) {
            QFile file(path);
            return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
        };
        QVERIFY(publish("5*i1dx#"));
        QVERIFY(StartService(QString(), ServiceOptions::FailMode::Unavailable, data.path()));
        const QByteArray get = "GET /soft/qomra/qomra_f2.txt HTTP/1.1\r\nHost: a\r\n";
        const QByteArray etag =
            HeadersOf(RawHttp(HostAndPortA(), get + "Connection: close\r\n\r\n")).value("etag");
        QVERIFY(!etag.isEmpty());

        // Both versions have seven characters and differ in one letter. Length and a modification
        // time in whole seconds may be equal, so a tag made from those two alone would not change.
        QVERIFY(publish("5*i1dy#"));
        const QByteArray raw = RawHttp(HostAndPortA(), get + "If-None-Match: " + etag +
                                                           "\r\nConnection: close\r\n\r\n");
        // The old tag must no longer match; a 304 here would leave a client with the outdated
        // content.
        QCOMPARE(RawStatuses(raw), QList<int>{200});
        QVERIFY(raw.endsWith("5*i1dy#"));
        QVERIFY(HeadersOf(raw).value("etag") != etag);
    }

    void failedHost_data() {
        QTest::addColumn<QString>("failHost");
        QTest::addColumn<bool>("refuse");
        QTest::newRow("A answers 503") << "a" << false;
        QTest::newRow("A refuses") << "a" << true;
        QTest::newRow("B answers 503") << "b" << false;
    }
    void failedHost() {
        QFETCH(QString, failHost);
        QFETCH(bool, refuse);
        QVERIFY(StartService(failHost, refuse ? ServiceOptions::FailMode::Refuse
                                              : ServiceOptions::FailMode::Unavailable));
        const QString failed = failHost == u"a" ? m_service->BaseUrlA() : m_service->BaseUrlB();
        const QString working = failHost == u"a" ? m_service->BaseUrlB() : m_service->BaseUrlA();

        QNetworkAccessManager manager;
        UseNoProxy(manager);
        const HttpExchange bad = HttpGet(manager, QUrl(failed + u"/soft/qomra/get_lm2.asp?1"));
        QVERIFY(bad.finished);
        if (refuse) {
            QCOMPARE(bad.status, 0); // no HTTP answer at all
        } else {
            QCOMPARE(bad.status, 503);
            QVERIFY(!bad.body.isEmpty());
            QVERIFY(!DecodeCodePage936(bad.body).contains(u"qomra"));
        }
        QVERIFY(IsRuleTableAnswer(m_client->Fetch(working + u"/soft/qomra/get_lm2.asp?1")));
        // The client still gets its table, from the other host.
        QCOMPARE(FetchRuleTable(m_client->context, 19225121, 192212121)[kLastBatchPositionEntry],
                 QStringLiteral("199"));
        const StartupRuleTable startup = FetchStartupRuleTable(m_client->context);
        QVERIFY(startup.valid);
        QCOMPARE(m_client->hosts.PrimaryServiceBase,
                 (failHost == u"a" ? m_service->BaseUrlB() : m_service->BaseUrlA()) + u"/soft/");
    }

    // Sends three requests in one go. The first two do not ask to close, so the service must
    // answer them in order and keep the connection open until the third.
    void keepsTheConnectionForSeveralRequests() {
        const QByteArray raw =
            RawHttp(HostAndPortA(),
                    "GET /soft/qomra/s_ver.txt?1 HTTP/1.1\r\nHost: x\r\n\r\n"
                    "GET /soft/qomra/get_lm2.asp?2 HTTP/1.1\r\nHost: x\r\n\r\n"
                    "GET /soft/qomra/s_ver.txt?3 HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
        QCOMPARE(RawStatuses(raw), (QList<int>{200, 200, 200}));
        // Comes from the second answer, which shows that the rule table was delivered between the
        // two static files.
        QVERIFY(raw.contains("qomra#0#"));
    }

    // Expects a literal loopback address and no path: localhost is refused although it normally
    // resolves to loopback, and so are the addresses that stand for all interfaces.
    void refusesToListenBeyondLoopback_data() {
        QTest::addColumn<QString>("setting");
        QTest::newRow("documentation address") << "http://192.0.2.1:18461";
        QTest::newRow("any address") << "http://0.0.0.0:18461";
        QTest::newRow("any IPv6") << "http://[::]:18461";
        QTest::newRow("name") << "http://localhost:18461";
        QTest::newRow("path") << "http://127.0.0.1:18461/soft";
    }
    void refusesToListenBeyondLoopback() {
        QFETCH(QString, setting);
        QString error;
        QVERIFY(!ParseLoopbackEndpoint(setting, &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(ParseLoopbackEndpoint(QStringLiteral("http://127.0.0.21:18461"), &error));

        // The server has to refuse by itself too. The endpoint is filled in by hand here and so
        // has not passed through ParseLoopbackEndpoint.
        LoopbackHttpServer server([](const HttpRequest&) { return HttpResponse(); });
        LoopbackEndpoint any;
        any.address = QHostAddress::Any;
        QVERIFY(!server.Listen(any, &error));
        QVERIFY(!server.IsListening());
    }
};

// Supplies an application object without a GUI; the servers and the client run on its event loop
// in this one process.
QTEST_GUILESS_MAIN(CompanionServiceTest)
#include "CompanionServiceTest.moc"
