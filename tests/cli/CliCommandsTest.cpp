/*
 * Drives the commands query, report, batch, category and search against a local marketplace and
 * lookup service, and checks what a user or script would notice: exit code, standard output,
 * standard error, written files and stored reports. A test builds a rig, usually through StartCli,
 * changes the rig's settings, timings or desktop flags, calls Run with the arguments, and then
 * reads Out and Error. Data folders are set before the rig starts, the other settings between
 * Start and Run. Run keeps the event loop turning, so timers in the tests can play the user or
 * send a signal halfway. After each test the rig is dropped, so no state of the command line
 * carries over.
 */
#include "CliRig.h"
#include "support/ProcessGone.h"

#include "browser/Form4.h"
#include "browser/WebRig.h"

#include "batch/RerunList.h"
#include "batch/UrlListReader.h"
#include "batch/XlsxReadBack.h"
#include "cli/ExitCodes.h"
#include "platform/CodePage936.h"
#include "platform/ReplaceFile.h"
#include "support/TestHttpServer.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTimer>
#include <QTranslator>

#include <QWebEnginePage>
#include <QWebEngineView>
#include <csignal>
#include <filesystem>

namespace {

// The offer whose page asks for a login or a check. Without a browser window the commands get no
// page for it, so tests use it for the declined hand-off and for the window in which the check is
// passed.
const QString kRestricted = QStringLiteral("628450017307");
// The offer that needs the browser program to reach its page. The tests ask for it on domain B, by
// passing true as the second argument of Offer.
const QString kRedirect = QStringLiteral("628450017308");

// One row of the service's reports table. The columns are kept as text so that a test can compare
// them with the literals of its data table whatever type the database gives them.
struct StoredReport {
    QString offerId;
    QString lmid;
    QString f;
};

// Reads the reports straight from the service's SQLite file, in row_id order, past the command
// line's own account of what happened. A database that does not open or a query that fails gives
// an empty list, just like a table without rows, so a check for size 0 says no more than that no
// row could be read.
QList<StoredReport> StoredReports(const QString& databasePath) {
    QList<StoredReport> reports;
    {
        // The inner block ends the lifetime of the query and of this handle before removeDatabase
        // runs. Qt warns and leaves queries unusable when a connection is removed while something
        // still holds it.
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("cli-test-read"));
        db.setDatabaseName(databasePath);
        if (db.open()) {
            QSqlQuery query(db);
            query.exec(QStringLiteral("SELECT offer_id, lmid, f FROM reports ORDER BY row_id"));
            while (query.next()) {
                reports << StoredReport{query.value(0).toString(), query.value(1).toString(),
                                        query.value(2).toString()};
            }
        }
    }
    // Frees the fixed connection name, so that the next call can add it again without replacing a
    // connection still registered.
    QSqlDatabase::removeDatabase(QStringLiteral("cli-test-read"));
    return reports;
}

// Copies the files below a folder, keeping their relative paths: with from "a" and to "b",
// "a/soft/x.txt" becomes "b/soft/x.txt". Folders without files are not carried over. QFile::copy
// does not overwrite, so a target that already exists makes the function return false, with the
// files copied so far left in place.
bool CopyFolder(const QString& from, const QString& to) {
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString target = to + u'/' + QDir(from).relativeFilePath(source);
        if (!QDir().mkpath(QFileInfo(target).absolutePath()) || !QFile::copy(source, target))
            return false;
    }
    return true;
}

// Creates or truncates the file and writes the bytes, which are flushed when the QFile goes out of
// scope. A QVERIFY that fails here marks the test as failed but returns from this helper alone;
// the calling test carries on with its next statement.
void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Gives an empty array for a file that cannot be opened, so callers compare the content and need
// no check of their own that the file is there.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Qt Test calls the private slots below one after another and feeds each the rows of the slot of
// the same name ending in _data, where there is one. The scratch folder lasts as long as the test
// object and is shared by the tests, so those that copy into it use different subfolders, "data"
// and "pages".
class CliCommandsTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_scratch;
    // The rig of the running test, null between tests. A test may start a second command on the
    // same rig, and then the profile, the service and the text collected so far are those of the
    // first.
    std::unique_ptr<CliRig> m_cli;

    // Replaces the rig and starts it. The argument names a service host that is to fail: "a" makes
    // host A unavailable, an empty string lets both work. On failure the reason goes to the log
    // and the result is false, which callers wrap in QVERIFY. Tests that must set a data folder
    // first build the rig themselves, because Start comes too late for that here.
    bool StartCli(const QString& failHost = QString()) {
        m_cli = std::make_unique<CliRig>();
        const bool started = m_cli->Start(failHost);
        if (!started)
            qWarning("%s", qPrintable(m_cli->startError));
        return started;
    }

    // The demo's URL list on this test's market, with an item that is no offer address.
    QString WriteDemoList() {
        // The result holds the eight demo addresses, one a line, and then the foreign item in
        // quotes with a trailing comma. Batch runs on this list speak of 8 addresses, so the ninth
        // item must be passed over without a count or a row.
        QString list;
        for (const auto& [note, address] : m_cli->market->DemoAddresses())
            list += address + u"\r\n";
        list += u"\"http://elsewhere.test/offer/1.html\",\r\n";
        const QString path = m_cli->Folder(QStringLiteral("商品网址.txt"));
        // Written in code page 936, while other tests write their lists as UTF-8. Together they
        // make the list reader tell the two encodings apart.
        WriteFile(path, EncodeCodePage936(list));
        return path;
    }

private Q_SLOTS:
    // Qt Test runs this after each test function and data row, also when a failed check made the
    // test return early. Dropping the rig here keeps its servers and folders from reaching the
    // next row.
    void cleanup() { m_cli.reset(); }

    // The rows separate the outcomes a page can lead to. The exit code is Success only when the
    // category was found; a page whose name was read but whose category is unknown still prints
    // both lines and ends with Negative.
    void queryPrintsTheWindowsLines_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("domainB");
        QTest::addColumn<QString>("lines");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("found") << "628450017301" << false
                               << "商品名：无线蓝牙耳机 入耳式降噪运动耳机 超长续航\n"
                                  "商品类目：数码电子==>影音设备==>耳机==>蓝牙耳机\n"
                               << exit_code::Success;
        QTest::newRow("found on domain B") << "628450017303" << true
                                           << "商品名：纯棉印花T恤 女 宽松短袖 夏季新款\n"
                                              "商品类目：女装==>T恤==>印花T恤、文化衫\n"
                                           << exit_code::Success;
        QTest::newRow("not in the catalogue") << "628450017305" << false
                                              << "商品名：不锈钢保温杯 大容量 316内胆\n"
                                                 "商品类目：没找到该商品类目\n"
                                              << exit_code::Negative;
        // The identifier on this page is XCAT2091, as the batch test shows. Query answers with the
        // text for a failed identifier, whereas batch writes the same identifier into its "not
        // found" cell, so the two commands must not be made to share one wording.
        QTest::newRow("identifier not numeric") << "628450017306" << false
                                                << "商品名：混批小商品 地摊货源 一件代发\n"
                                                   "商品类目：找CID 错误！\n"
                                                << exit_code::Negative;
    }
    void queryPrintsTheWindowsLines() {
        QFETCH(QString, id);
        QFETCH(bool, domainB);
        QFETCH(QString, lines);
        QFETCH(int, exitCode);
        QVERIFY(StartCli());
        QCOMPARE(m_cli->Run({QStringLiteral("query"), m_cli->Offer(id, domainB)}), exitCode);
        QCOMPARE(m_cli->Out(), lines);
        // Nothing at all may appear on standard error for a page that was obtained, even when the
        // category was not found. A warning added to an ordinary run would fail here first.
        QVERIFY2(m_cli->Error().isEmpty(), qPrintable(m_cli->Error()));
        // A page that needs no browser never starts the browser program, whose engine keeps a
        // history in the profile.
        QVERIFY(!QFileInfo::exists(m_cli->Folder(QStringLiteral("web/History"))));
    }

    // The prompt text has a message of its own, different from the one for an address without
    // http. The empty address shares the latter.
    void queryInputErrorExitsTwo_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("message");
        QTest::newRow("no http") << "www.example.test/offer/1.html"
                                 << "输入的商品网址有误，请检查！\n";
        QTest::newRow("prompt text") << "请输入网址"
                                     << "输入Vorlena商品网址！\n";
        QTest::newRow("empty") << ""
                               << "输入的商品网址有误，请检查！\n";
    }
    // The whole of standard error is compared, so the message must come with the program's prefix
    // and nothing else beside it. Standard output stays empty, which lets a script tell a usage
    // error from a result.
    void queryInputErrorExitsTwo() {
        QFETCH(QString, address);
        QFETCH(QString, message);
        QVERIFY(StartCli());
        QCOMPARE(m_cli->Run({QStringLiteral("query"), address}), exit_code::Usage);
        QCOMPARE(m_cli->Error(), u"vorlena-lookup: " + message);
        QCOMPARE(m_cli->Out(), QString());
        // Refused before anything is fetched, start-up exchange included.
        QCOMPARE(StoredReports(m_cli->DatabasePath()).size(), 0);
    }

    // The option stands before the address here and after it in queryJsonNotFound, so both orders
    // have to be accepted.
    void queryJsonParses() {
        QVERIFY(StartCli());
        QCOMPARE(m_cli->Run({QStringLiteral("query"), QStringLiteral("--json"),
                             m_cli->Offer(QStringLiteral("628450017304"))}),
                 exit_code::Success);
        // One newline in total, at the very end, means that the object is written compactly on a
        // single line. A script can then read one result a line; indented output would break this.
        QVERIFY(m_cli->out.endsWith('\n'));
        QCOMPARE(m_cli->out.count('\n'), 1);
        QJsonParseError parseError;
        const QJsonDocument document = QJsonDocument::fromJson(m_cli->out, &parseError);
        QCOMPARE(parseError.error, QJsonParseError::NoError);
        const QJsonObject object = document.object();
        QCOMPARE(object.value(u"name").toString(), u"安溪铁观音 清香型 500g 礼盒装");
        QCOMPARE(object.value(u"nameLine").toString(), u"商品名：安溪铁观音 清香型 500g 礼盒装");
        QCOMPARE(object.value(u"categoryLine").toString(),
                 u"商品类目：食品饮料==>茶叶==>乌龙茶==>铁观音==>清香型");
        // toString gives an empty string for a JSON number, so this also demands that the
        // identifier is written as a string. Identifiers need not be numeric, as XCAT2091 shows.
        QCOMPARE(object.value(u"identifier").toString(), u"30246633");
        QCOMPARE(object.value(u"found"), QJsonValue(true));
    }

    // A category missing from the catalogue keeps its identifier in the object. The reader thereby
    // learns which identifier was looked for, next to found being false and the exit code
    // Negative.
    void queryJsonNotFound() {
        QVERIFY(StartCli());
        QCOMPARE(m_cli->Run({QStringLiteral("query"), m_cli->Offer(QStringLiteral("628450017305")),
                             QStringLiteral("--json")}),
                 exit_code::Negative);
        const QJsonObject object = QJsonDocument::fromJson(m_cli->out).object();
        QCOMPARE(object.value(u"found"), QJsonValue(false));
        QCOMPARE(object.value(u"identifier").toString(), u"50099999");
        QCOMPARE(object.value(u"categoryLine").toString(), u"商品类目：没找到该商品类目");
    }

    // The counterpart of the check in queryPrintsTheWindowsLines: there the web history must be
    // absent because the page came without a browser, here it must exist because the page could be
    // reached only through the browser program.
    void scriptRedirectResolvesOnTheHiddenPage() {
        QVERIFY(StartCli());
        QCOMPARE(m_cli->Run({QStringLiteral("query"), m_cli->Offer(kRedirect, true)}),
                 exit_code::Success);
        QCOMPARE(m_cli->Out(), u"商品名：USB-C 快充数据线 1m 尼龙编织\n"
                               u"商品类目：数码电子==>手机配件==>数据线\n");
        // The helper's web engine ran on the profile folder.
        QVERIFY(QFileInfo::exists(m_cli->Folder(QStringLiteral("web/History"))));
    }

    // Without its helper (an installation without the browser component) the command goes on
    // as if no browser were there, says so once, and gives no hint at --browser.
    void missingBrowserProgramIsSaidOnce() {
        QVERIFY(StartCli());
        // The rig starts as usual and only the path of the helper is changed, so the run finds out
        // that the program is missing when the redirect makes it want one.
        m_cli->browserProgram = m_cli->Folder(QStringLiteral("no-such-program"));
        const QString offer = m_cli->Offer(kRedirect, true);
        // The same address is given twice on purpose. One message belongs to the run and must come
        // once, the other belongs to the address and must come twice.
        QCOMPARE(m_cli->Run({QStringLiteral("query"), offer, offer}), exit_code::Negative);
        // With more than one address each result is followed by an empty line. A single address
        // prints its two lines without one, as the tests above show.
        QCOMPARE(m_cli->Out(),
                 u"商品名：\n商品类目：找CID 错误！\n\n商品名：\n商品类目：找CID 错误！\n\n");
        QCOMPARE(m_cli->Error().count(u"vorlena-lookup: 浏览器组件未安装，无法打开登录窗口。\n"),
                 1);
        QCOMPARE(m_cli->Error().count(u"no page for " + offer), 2);
        // --browser would not help: the reason says what is missing instead.
        QCOMPARE(m_cli->Error().count(u"the browser component is not installed"), 2);
        QVERIFY2(!m_cli->Error().contains(u"--browser"), qPrintable(m_cli->Error()));
    }

    // A browser program that starts and never answers: said with the page it was asked for and
    // what it last wrote on standard error, bounded by --timeout (not by the engine's minute to
    // start), ended with all it started, and not started again for the rest of the run.
    void hungBrowserProgramIsSaidBoundedAndSkipped() {
        // The two files let the script report back: "starts" gets one line for each start of the
        // program, and "child" holds the process id of a process the script leaves running.
        QVERIFY(StartCli());
        const QString starts = m_cli->Folder(QStringLiteral("starts"));
        const QString pidFile = m_cli->Folder(QStringLiteral("child"));
        const QString program = m_cli->Folder(QStringLiteral("hung-browser"));
        QFile script(program);
        QVERIFY(script.open(QIODevice::WriteOnly));
        // The script writes 2000 lines of noise before the line that matters, so a reader that
        // keeps everything, or keeps just the beginning, fails the checks below. It then leaves a
        // sleep of its own in the background and turns itself into a second sleep through exec, so
        // ending the started process alone would leave the background one alive.
        script.write(
            "#!/bin/sh\n"
            "echo started >> '" +
            starts.toUtf8() +
            "'\n"
            "i=0; while [ $i -lt 2000 ]; do echo \"engine noise $i\" >&2; i=$((i+1)); done\n"
            "echo 'engine: cannot open the display' >&2\n"
            "sleep 600 & echo $! > '" +
            pidFile.toUtf8() +
            "'\n"
            "exec sleep 600\n");
        // The file must be closed before it is run. Closing flushes the text, and Linux refuses to
        // execute a file that is still open for writing.
        script.close();
        QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        // Set after Start and before Run, like the missing program in the test above.
        m_cli->browserProgram = program;

        const QString offer = m_cli->Offer(kRedirect, true);
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(m_cli->Run({QStringLiteral("query"), offer, offer, QStringLiteral("--timeout"),
                             QStringLiteral("1")}),
                 exit_code::Negative);
        // Two fetches of the page and the program's wait, each a second, per address; the
        // engine's start allowance alone was a minute.
        QVERIFY2(clock.elapsed() < 30000, qPrintable(QString::number(clock.elapsed())));
        const QString error = m_cli->Error();
        QVERIFY2(error.contains(u"vorlena-lookup: the browser program stopped answering (for " +
                                offer + u"); pages that need the browser are skipped.\n"),
                 qPrintable(error));
        QVERIFY2(error.contains(u"vorlena-lookup: | engine: cannot open the display\n"),
                 qPrintable(error));
        // Only the end of its standard error is kept.
        QVERIFY2(!error.contains(u"engine noise 0\n"), qPrintable(error));
        QVERIFY(error.contains(u"engine noise 1999\n"));
        // Two addresses needed the browser but the program is declared unresponsive once. The
        // second address is skipped without another wait.
        QCOMPARE(error.count(u"stopped answering"), 1);

        QFile started(starts);
        QVERIFY(started.open(QIODevice::ReadOnly));
        // Exactly one line proves a single start. A second start for the second address would have
        // appended another.
        QCOMPARE(started.readAll(), QByteArray("started\n"));
        // Its own child went with it: the whole group was ended.
        QFile child(pidFile);
        QVERIFY(child.open(QIODevice::ReadOnly));
        const QString pid = QString::fromLatin1(child.readAll().trimmed());
        QVERIFY(!pid.isEmpty());
        // Polled and not checked once, because a signalled process may take a moment to disappear
        // after the run has returned.
        QTRY_VERIFY(ProcessGone(pid.toLongLong()));
    }

    // Both rows must end alike on standard output. They differ in what standard error tells the
    // user to do about it.
    void restrictedPageIsSkippedWithoutADesktop_data() {
        QTest::addColumn<bool>("browser");
        QTest::newRow("no --browser") << false;
        QTest::newRow("--browser without a desktop") << true;
    }
    void restrictedPageIsSkippedWithoutADesktop() {
        QFETCH(bool, browser);
        QVERIFY(StartCli());
        QStringList arguments{QStringLiteral("query"), m_cli->Offer(kRestricted)};
        if (browser)
            arguments << QStringLiteral("--browser");
        // The hand-off declines at once instead of waiting for a window nobody sees.
        QCOMPARE(m_cli->Run(arguments), exit_code::Negative);
        QCOMPARE(m_cli->Out(), u"商品名：\n商品类目：找CID 错误！\n");
        // Compared with the flag and not merely verified, so the remark about the missing desktop
        // has to appear with --browser and has to stay away without it, when no window was asked
        // for.
        QCOMPARE(m_cli->Error().contains(u"no desktop, so no browser window"), browser);
        // Why the page did not come, which the lines alone do not tell from "not found".
        const QString reason = browser ? u"and there is no desktop for the browser window"_qs
                                       : u"a login or a check: run with --browser"_qs;
        QVERIFY2(m_cli->Error().contains(u"vorlena-lookup: no page for " +
                                         m_cli->Offer(kRestricted) +
                                         u" (the marketplace asks for "),
                 qPrintable(m_cli->Error()));
        QVERIFY2(m_cli->Error().contains(reason), qPrintable(m_cli->Error()));
    }

    // --json carries the reason in a field of its own, in English whatever the language of
    // the messages, for the scripts that read it; a report without its page says that it went
    // without the category, and is no success; a gone offer is said as such.
    void pageNotObtainedIsSaid_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("kind"); // a check, an outage or a gone offer
        QTest::addColumn<bool>("chinese"); // the command line's Chinese texts installed
        // Two commands times three kinds give six rows in English. The three rows added below
        // install the translation, one for each kind, so nine rows run in total.
        for (const QString& command : {u"query"_qs, u"report"_qs}) {
            for (const QString& kind : {u"check"_qs, u"outage"_qs, u"gone"_qs}) {
                QTest::addRow("%s, %s", qPrintable(command), qPrintable(kind))
                    << command << kind << false;
            }
        }
        QTest::newRow("query, check, in Chinese") << u"query"_qs << u"check"_qs << true;
        QTest::newRow("query, gone, in Chinese") << u"query"_qs << u"gone"_qs << true;
        QTest::newRow("report, outage, in Chinese") << u"report"_qs << u"outage"_qs << true;
    }
    void pageNotObtainedIsSaid() {
        QFETCH(QString, command);
        QFETCH(QString, kind);
        QFETCH(bool, chinese);
        QVERIFY(StartCli());
        // The translator must exist while the command runs, as installing it does not copy it.
        // VORLENA_CLI_TRANSLATION is the path of the compiled translation, handed in by the build.
        QTranslator texts;
        if (chinese) {
            QVERIFY(texts.load(QStringLiteral(VORLENA_CLI_TRANSLATION)));
            QVERIFY(QCoreApplication::installTranslator(&texts));
        }
        // An outage: a marketplace that takes the connection and never answers.
        TestHttpServer gone;
        QVERIFY(gone.Listen());
        gone.Route("/offer/628450017301.html", TestResponse::Stall());
        // Both waits are cut to 300 ms because the stalled page runs into them in full. With the
        // rig's ordinary times the outage rows would take far longer and prove nothing more.
        m_cli->rig->timing.normalFetch = std::chrono::milliseconds(300);
        m_cli->rig->timing.resolve = std::chrono::milliseconds(300);
        // The defaults describe an outage. The branches below replace the address and both reasons
        // for the other two kinds, so a new kind has to set all three together.
        QString offer = gone.BaseUrl() + u"/offer/628450017301.html";
        QString reason = u"no answer"_qs;
        QString chineseReason = u"没有应答"_qs;
        if (kind == u"check") {
            offer = m_cli->Offer(kRestricted);
            reason = u"the marketplace asks for a login or a check: run with --browser"_qs;
            chineseReason = u"商品网站要求登录或验证：请加 --browser 运行"_qs;
        } else if (kind == u"gone") {
            offer = m_cli->Offer(QStringLiteral("628450099999")); // the demo has no such offer
            reason = u"offer page not found (404)"_qs;
            chineseReason = u"未找到商品页面（404）"_qs;
        }
        const int exitCode = m_cli->Run({command, u"--json"_qs, offer});
        // Taken off before the first check that could return early, so the Chinese texts cover the
        // run and nothing after it. In the rows that never installed it the call finds nothing and
        // returns false.
        QCoreApplication::removeTranslator(&texts);
        QCOMPARE(exitCode, exit_code::Negative);
        // For an outage under query this yields "vorlena-lookup: no page for <address> (no
        // answer)". Report adds its remark about the category after the bracket; the Chinese
        // sentence is built anew below because its word order and punctuation differ.
        QString said = u"vorlena-lookup: no page for " + offer + u" (" + reason + u')';
        if (command == u"report")
            said += u"; the report went without its category.";
        if (chinese) {
            said = u"vorlena-lookup: 未取得 " + offer + u" 的页面（" + chineseReason + u'）' +
                   (command == u"report" ? u"；报告未附带类目。"_qs : QString());
        }
        QVERIFY2(m_cli->Error().contains(said), qPrintable(m_cli->Error()));
        // Only query is asked for its object here. The reason is compared with the English text
        // even in the Chinese rows, and the address must come back as it was given.
        if (command == u"query") {
            const QJsonObject object = QJsonDocument::fromJson(m_cli->out).object();
            QCOMPARE(object.value(u"noPage").toString(), reason);
            QCOMPARE(object.value(u"address").toString(), offer);
        }
        // A gone offer asked the browser program for nothing: no engine ran on the profile.
        if (kind == u"gone")
            QVERIFY(!QFileInfo::exists(m_cli->Folder(QStringLiteral("web/History"))));
    }

    // Blanks that a paste brings around an address are no input error.
    void blanksAroundAnAddressAreDropped_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("output");
        QTest::newRow("query") << "query"
                               << "商品名：无线蓝牙耳机 入耳式降噪运动耳机 超长续航\n"
                                  "商品类目：数码电子==>影音设备==>耳机==>蓝牙耳机\n";
        QTest::newRow("report") << "report"
                                << "提交网址成功！\n";
    }
    void blanksAroundAnAddressAreDropped() {
        QFETCH(QString, command);
        QFETCH(QString, output);
        QVERIFY(StartCli());
        const QString offer = m_cli->Offer(QStringLiteral("628450017301"));
        // A tab and a space stand before the address, a space and a CR LF after it. Were they
        // kept, the address would fail the http check and the command would end with the usage
        // code.
        QCOMPARE(m_cli->Run({command, u"\t "_qs + offer + u" \r\n"_qs}), exit_code::Success);
        QCOMPARE(m_cli->Out(), output);
        // value(0) gives an empty StoredReport when nothing was stored, so the comparison fails
        // with a readable message where an index would go out of range.
        if (command == u"report")
            QCOMPARE(StoredReports(m_cli->DatabasePath()).value(0).offerId, u"628450017301");
    }

    // A gone offer leaves its row empty and is named on standard error; no browser is asked.
    void batchNamesAGoneOffer() {
        QVERIFY(StartCli());
        const QString goneOffer = m_cli->Offer(QStringLiteral("628450099999"));
        const QString list = m_cli->Folder(QStringLiteral("gone.txt"));
        // The gone offer comes first, so that a run which stopped at it would lose the good one.
        // The last line has no line end and must be read all the same.
        WriteFile(list,
                  (goneOffer + u"\r\n" + m_cli->Offer(QStringLiteral("628450017302"))).toUtf8());
        const QString output = m_cli->Folder(QStringLiteral("rows.xlsx"));
        QCOMPARE(m_cli->Run({QStringLiteral("batch"), list, QStringLiteral("--output"), output}),
                 exit_code::Negative);
        QVERIFY2(m_cli->Error().contains(u"vorlena-lookup: no page for " + goneOffer +
                                         u" (offer page not found (404))\n"),
                 qPrintable(m_cli->Error()));
        const XlsxContent content = ReadXlsx(output);
        QVERIFY2(content.error.isEmpty(), qPrintable(content.error));
        // Row 1 holds the headings and an address keeps the row of its place in the list. The gone
        // offer thus leaves row 2 empty, and the second offer stands in row 3 and does not move
        // up.
        QVERIFY(!content.values.contains(u"A2"_qs));
        QCOMPARE(content.values.value(u"A3"_qs), u"纯棉四件套 全棉床单被套 1.8m床");
        QVERIFY(!QFileInfo::exists(m_cli->Folder(QStringLiteral("web/History"))));
    }

    // Neither service host answers: every command says so and fails, and no made-up result
    // is printed for what needed the catalogue.
    void silentServiceIsSaid_data() {
        // OFFER is a placeholder. The data function runs before the rig exists, when the
        // marketplace's address is not yet known, so the test puts the real one in after Start.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("said");
        QTest::addColumn<bool>("printsLines");
        QTest::newRow("query") << QStringList{u"query"_qs, u"OFFER"_qs}
                               << u"vorlena-lookup: neither service host answered ("_qs << true;
        QTest::newRow("report") << QStringList{u"report"_qs, u"OFFER"_qs}
                                << u"vorlena-lookup: neither service host answered ("_qs << true;
        QTest::newRow("category") << QStringList{u"category"_qs, u"57917"_qs}
                                  << u"the catalogue could not be fetched from "_qs << false;
        QTest::newRow("search") << QStringList{u"search"_qs, u"连衣裙"_qs}
                                << u"the catalogue could not be fetched from "_qs << false;
    }
    void silentServiceIsSaid() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, said);
        QFETCH(bool, printsLines);
        QVERIFY(StartCli());
        // Must follow StartCli, which starts the service in the first place. With the object gone
        // the ports are closed and connections fail at once, unlike in the stalled service test,
        // which has to wait for time-outs.
        m_cli->service.reset(); // both hosts' ports closed
        arguments.replaceInStrings(u"OFFER"_qs, m_cli->Offer(u"628450017301"_qs));
        QCOMPARE(m_cli->Run(arguments), exit_code::Negative);
        QVERIFY2(m_cli->Error().contains(said), qPrintable(m_cli->Error()));
        // query and report still print the lines they always print, whereas category and search
        // have nothing to show without the catalogue and must leave standard output empty.
        QCOMPARE(!m_cli->Out().isEmpty(), printsLines);
    }

    void newerVersionIsPrintedAndDeclined() {
        // The service's data with a newer version file.
        const QString data = m_scratch.filePath(QStringLiteral("data"));
        // Works on a copy because the version file is changed next, and the original folder serves
        // the other tests too.
        QVERIFY(CopyFolder(QStringLiteral(VORLENA_SERVICE_DATA_DIR), data));
        WriteFile(data + u"/soft/qomra/s_ver.txt", "2.1\r\n");
        // The rig is built by hand, since serviceDataDir has to be set before Start. StartCli
        // would replace the rig and start it with the ordinary data.
        m_cli = std::make_unique<CliRig>();
        m_cli->serviceDataDir = data;
        QVERIFY2(m_cli->Start(), qPrintable(m_cli->startError));
        QCOMPARE(
            m_cli->Run({QStringLiteral("query"), m_cli->Offer(QStringLiteral("628450017301"))}),
            exit_code::Success);
        // The start-up exchange ran before the query; nobody was there to answer its question.
        QCOMPARE(m_cli->Error(), u"vorlena-lookup: 已有最新版本,请下载更新\n");
        // The question about the update counts as declined: no link was opened, and the two lines
        // of the query below come out as if no newer version existed.
        QVERIFY(m_cli->links.opened.isEmpty());
        QCOMPARE(m_cli->Out().count(u'\n'), 2);
    }

    void browserWindowLetsTheQueryPassTheCheck() {
        QVERIFY(StartCli());
        // Lets the hand-off open a real window. With the flag left as it is the run declines at
        // once, as restrictedPageIsSkippedWithoutADesktop shows.
        m_cli->canShowWindows = true;
        m_cli->rig->timing.handOff = std::chrono::minutes(2); // the user takes their time
        // The user at the window: passes the check, waits for the offer, saves and closes.
        bool clicked = false;
        bool closed = false;
        QTimer user;
        // Declared after the two flags that its lambda changes through references, so it is
        // destroyed before them. Its ticks arrive while Run turns the event loop, which is the
        // only time the window exists.
        user.setInterval(50);
        connect(&user, &QTimer::timeout, this, [&] {
            // Looked up afresh on each tick, because the window is created during the run and goes
            // away again. The object name is what vouches for the static_cast.
            Form4* window = nullptr;
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (widget->objectName() == u"Form4" && widget->isVisible())
                    window = static_cast<Form4*>(widget);
            }
            // Ticks are passed over until the page has been downloaded and is no longer loading. A
            // script run earlier might find no button to click, and after the closing click the
            // window must not be touched again.
            if (!window || closed || !Downloaded(window) || View(window)->page()->isLoading())
                return;
            QWebEnginePage* page = View(window)->page();
            // The check page is recognised by its title. It can still be showing for several ticks
            // after the click, so the clicked flag keeps the button from being pressed a second
            // time.
            if (page->title().contains(u"访问验证")) {
                if (!clicked)
                    page->runJavaScript(
                        QStringLiteral("document.getElementById('verify-button').click()"));
                clicked = true;
            } else if (clicked && page->url().path().endsWith(kRestricted + u".html")) {
                closed = true;
                Button(window, "Command2")->click();
            }
        });
        user.start();
        const int code = m_cli->Run(
            {QStringLiteral("query"), QStringLiteral("--browser"), m_cli->Offer(kRestricted)});
        user.stop();
        // Proves that the success below came through the window. If the page had been obtained
        // without it, neither flag would be set.
        QVERIFY(clicked && closed);
        QCOMPARE(code, exit_code::Success);
        QCOMPARE(m_cli->Out(), u"商品名：PPSU婴儿奶瓶 宽口径 带吸管手柄\n"
                               u"商品类目：母婴用品==>喂养用品==>奶瓶==>PPSU奶瓶\n");
        // The check passed in the window serves the command line's own fetches too.
        QCOMPARE(m_cli->Run({QStringLiteral("query"), m_cli->Offer(kRestricted)}),
                 exit_code::Success);
    }

    // Both accepted rows submit the same offer, with and without --kind, which pins the default to
    // kind 2. In the last row the service fails on host A and nothing may reach the table.
    void reportOutcomeAndExitCode_data() {
        QTest::addColumn<QString>("failHost");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("storedKind"); // empty: nothing stored
        QTest::newRow("accepted, kind 2 by default") << "" << QStringList{} << "提交网址成功！\n"
                                                     << exit_code::Success << "2";
        QTest::newRow("accepted, kind 1")
            << "" << QStringList{QStringLiteral("--kind"), QStringLiteral("1")}
            << "提交网址成功！\n"
            << exit_code::Success << "1";
        QTest::newRow("host A unavailable")
            << "a" << QStringList{} << "没有提交成功，请再提交网址\n"
            << exit_code::Negative << "";
    }
    void reportOutcomeAndExitCode() {
        QFETCH(QString, failHost);
        QFETCH(QStringList, options);
        QFETCH(QString, message);
        QFETCH(int, exitCode);
        QFETCH(QString, storedKind);
        QVERIFY(StartCli(failHost));
        const QString address = m_cli->Offer(QStringLiteral("628450017301"));
        QCOMPARE(m_cli->Run(QStringList{QStringLiteral("report"), address} + options), exitCode);
        QCOMPARE(m_cli->Out(), message);
        const QList<StoredReport> stored = StoredReports(m_cli->DatabasePath());
        // The refused row ends here, since stored[0] below needs an entry. In that case the
        // printed message and the empty table are the whole result.
        if (storedKind.isEmpty()) {
            QCOMPARE(stored.size(), 0);
            return;
        }
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored[0].offerId, u"628450017301");
        // The same identifier that batch writes into column D for this offer, so report took it
        // from the page on its own and the user had to supply just the address.
        QCOMPARE(stored[0].lmid, u"26616299");
        QCOMPARE(stored[0].f, storedKind);
    }

    // Two messages are told apart: one for an address that does not begin with http, the other for
    // an http address without a numeric offer. The ftp row has a proper offer path and still gets
    // the first message, so the scheme is judged before the path.
    void reportInputErrorExitsTwo_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty") << ""
                               << "输入的商品网址！\n";
        QTest::newRow("no http") << "ftp://m.test/offer/1.html"
                                 << "输入的商品网址！\n";
        QTest::newRow("no offer/") << "http://m.test/item/1.html"
                                   << "输入的商品网址错误！\n";
        QTest::newRow("letters in the id") << "http://m.test/offer/abc.html"
                                           << "输入的商品网址错误！\n";
    }
    void reportInputErrorExitsTwo() {
        QFETCH(QString, address);
        QFETCH(QString, message);
        QVERIFY(StartCli());
        QCOMPARE(m_cli->Run({QStringLiteral("report"), address}), exit_code::Usage);
        QCOMPARE(m_cli->Error(), u"vorlena-lookup: " + message);
        QCOMPARE(m_cli->Out(), QString());
    }

    // Takes offer 628450017302, whose category identifier 53484052 also appears in the workbook
    // test. The object carries the message of the plain output without its line end.
    void reportJsonParses() {
        QVERIFY(StartCli());
        QCOMPARE(m_cli->Run({QStringLiteral("report"), QStringLiteral("--json"),
                             m_cli->Offer(QStringLiteral("628450017302"))}),
                 exit_code::Success);
        QJsonParseError parseError;
        const QJsonObject object = QJsonDocument::fromJson(m_cli->out, &parseError).object();
        QCOMPARE(parseError.error, QJsonParseError::NoError);
        QCOMPARE(object.value(u"accepted"), QJsonValue(true));
        QCOMPARE(object.value(u"message").toString(), u"提交网址成功！");
        QCOMPARE(object.value(u"offerId").toString(), u"628450017302");
        QCOMPARE(object.value(u"lmid").toString(), u"53484052");
    }

    // A refusal still yields an object on standard output. Scripts can read accepted and the
    // message there and need not parse standard error.
    void reportJsonWhenRefused() {
        QVERIFY(StartCli(QStringLiteral("a")));
        QCOMPARE(m_cli->Run({QStringLiteral("report"), m_cli->Offer(QStringLiteral("628450017302")),
                             QStringLiteral("--json")}),
                 exit_code::Negative);
        const QJsonObject object = QJsonDocument::fromJson(m_cli->out).object();
        QCOMPARE(object.value(u"accepted"), QJsonValue(false));
        QCOMPARE(object.value(u"message").toString(), u"没有提交成功，请再提交网址");
    }

    void batchWritesTheWorkbookAtOutput() {
        QVERIFY(StartCli());
        const QString list = WriteDemoList();
        const QString output = m_cli->Folder(QStringLiteral("out/sub/结果.xlsx"));
        QVERIFY(QDir().mkpath(QFileInfo(output).absolutePath())); // made by the user, not the run
        // The restricted offer gives no page, which the command line says, and exits 1.
        QCOMPARE(m_cli->Run({QStringLiteral("batch"), list, QStringLiteral("--output"), output}),
                 exit_code::Negative);
        // Standard output consists of the path alone, so that a script can take it as it is.
        // Progress and complaints go to standard error.
        QCOMPARE(m_cli->Out(), QDir::toNativeSeparators(output) + u'\n');
        QVERIFY2(m_cli->Error().contains(u"vorlena-lookup: no page for " +
                                         m_cli->Offer(kRestricted) + u'\n'),
                 qPrintable(m_cli->Error()));

        const XlsxContent content = ReadXlsx(output);
        QVERIFY2(content.error.isEmpty(), qPrintable(content.error));
        const QString base = m_cli->market->BaseUrlA() + u"/offer/";
        // An address at position n of the list has row n + 1, after the row of headings: the first
        // offer stands in row 2 and the eighth, 628450017308, in row 9. The foreign item of the
        // list gets no row at all.
        QMap<QString, QString> expected{
            {u"A1"_qs, u"商品名称"_qs},
            {u"B1"_qs, u"商品类目"_qs},
            {u"C1"_qs, u"商品网址"_qs},
            {u"D1"_qs, u"类目ID"_qs},
            {u"A2"_qs, u"无线蓝牙耳机 入耳式降噪运动耳机 超长续航"_qs},
            {u"B2"_qs, u"数码电子==>影音设备==>耳机==>蓝牙耳机"_qs},
            {u"C2"_qs, base + u"628450017301.html"},
            {u"D2"_qs, u"26616299"_qs},
            {u"A3"_qs, u"纯棉四件套 全棉床单被套 1.8m床"_qs},
            {u"B3"_qs, u"家纺布艺==>床上用品==>四件套==>纯棉四件套"_qs},
            {u"C3"_qs, base + u"628450017302.html"},
            {u"D3"_qs, u"53484052"_qs},
            {u"A4"_qs, u"纯棉印花T恤 女 宽松短袖 夏季新款"_qs},
            {u"B4"_qs, u"女装==>T恤==>印花T恤、文化衫"_qs},
            {u"C4"_qs, base + u"628450017303.html"},
            {u"D4"_qs, u"50190974"_qs},
            {u"A5"_qs, u"安溪铁观音 清香型 500g 礼盒装"_qs},
            {u"B5"_qs, u"食品饮料==>茶叶==>乌龙茶==>铁观音==>清香型"_qs},
            {u"C5"_qs, base + u"628450017304.html"},
            {u"D5"_qs, u"30246633"_qs},
            {u"A6"_qs, u"不锈钢保温杯 大容量 316内胆"_qs},
            {u"B6"_qs, u"没找到ID：50099999 类目"_qs},
            {u"C6"_qs, base + u"628450017305.html"},
            {u"D6"_qs, u"50099999"_qs},
            {u"A7"_qs, u"混批小商品 地摊货源 一件代发"_qs},
            {u"B7"_qs, u"没找到ID：XCAT2091 类目"_qs},
            {u"C7"_qs, base + u"628450017306.html"},
            {u"D7"_qs, u"XCAT2091"_qs},
            // Row 8, the restricted offer, stays empty: its hand-off declined.
            {u"A9"_qs, u"USB-C 快充数据线 1m 尼龙编织"_qs},
            {u"B9"_qs, u"数码电子==>手机配件==>数据线"_qs},
            {u"C9"_qs, base + u"628450017308.html"},
            {u"D9"_qs, u"88790156"_qs},
        };
        QCOMPARE(CellListing(content.values), CellListing(expected));
        // The entries left without a category, and why.
        const QString check = u"网页要求登录或验证，但没有打开浏览器窗口进行验证"_qs;
        const QString notFound = u"类目表中没有这个类目ID"_qs;
        // The order is that of the list, and the indexes serve the second sheet and the rerun list
        // below. Two offers lack a category in the catalogue and one page was never obtained.
        const QStringList undone{m_cli->Offer(QStringLiteral("628450017305")),
                                 m_cli->Offer(QStringLiteral("628450017306")),
                                 m_cli->Offer(kRestricted)};
        // Unlike the main sheet this one is packed without gaps: rows 2 to 4 hold the three
        // addresses in column A and the reasons in column B.
        QCOMPARE(CellListing(content.sheetValues.value(u"未完成"_qs)),
                 CellListing(QMap<QString, QString>{{u"A1"_qs, u"商品网址"_qs},
                                                    {u"B1"_qs, u"原因"_qs},
                                                    {u"A2"_qs, undone[0]},
                                                    {u"B2"_qs, notFound},
                                                    {u"A3"_qs, undone[1]},
                                                    {u"B3"_qs, notFound},
                                                    {u"A4"_qs, undone[2]},
                                                    {u"B4"_qs, check}}));

        // Progress as one text a line (standard error is no terminal here).
        const QStringList progress = m_cli->Error().split(u'\n', Qt::SkipEmptyParts);
        QVERIFY(progress.contains(u"vorlena-lookup: 共查询8个商品，正在查询第1个商品"));
        QVERIFY(progress.contains(u"vorlena-lookup: 共查询8个商品，正在查询第8个商品"));
        QVERIFY(progress.contains(u"vorlena-lookup: 查询完成，正在输出到Excel，请稍候..."));
        // Beside the workbook only the list of what is left undone, named after it; nothing is
        // opened without --open.
        const QString rerun = m_cli->Folder(QStringLiteral("out/sub/结果_未完成.txt"));
        // Hidden entries are listed as well, so a leftover scratch file beside the workbook would
        // show up here under whatever name it has.
        QCOMPARE(QDir(QFileInfo(output).absolutePath())
                     .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 (QStringList{u"结果.xlsx"_qs, u"结果_未完成.txt"_qs}));
        // UTF-8 with CR LF after each address, the last included. The next run below depends on
        // the batch command being able to read its own list.
        QCOMPARE(ReadAll(rerun), (undone.join(u"\r\n"_qs) + u"\r\n").toUtf8());
        QVERIFY2(m_cli->Error().contains(u"vorlena-lookup: 3 addresses left undone are listed in " +
                                         QDir::toNativeSeparators(rerun) + u'\n'),
                 qPrintable(m_cli->Error()));
        QVERIFY(m_cli->links.opened.isEmpty());

        // The list runs again as any URL list: its three addresses, in order.
        const QString again = m_cli->Folder(QStringLiteral("out/again.csv"));
        // Writes to a folder above the first output, in CSV form, so the second run disturbs none
        // of the files checked so far and can be read without a workbook reader.
        QCOMPARE(m_cli->Run({QStringLiteral("batch"), rerun, QStringLiteral("--output"), again}),
                 exit_code::Negative);
        QVERIFY2(m_cli->Error().contains(u"vorlena-lookup: 共查询3个商品，正在查询第3个商品"),
                 qPrintable(m_cli->Error()));
        // mid(3) drops the three bytes of the byte order mark. After the split, element 0 is the
        // heading line and elements 1 to 3 belong to the three addresses.
        const QList<QByteArray> lines = ReadAll(again).mid(3).split('\n');
        QCOMPARE(lines.value(1).left(lines.value(1).indexOf(',')),
                 QByteArray("不锈钢保温杯 大容量 316内胆"));
        // The third address is the restricted offer, whose row has no content. Either an empty
        // line or one that begins with a comma passes.
        QVERIFY(lines.value(3).trimmed().isEmpty() || lines.value(3).startsWith(","));
    }

    // A run that leaves nothing undone leaves no list.
    void batchWithNothingUndoneLeavesNoList() {
        QVERIFY(StartCli());
        const QString list = m_cli->Folder(QStringLiteral("one.txt"));
        WriteFile(list, m_cli->Offer(QStringLiteral("628450017302")).toUtf8());
        const QString output = m_cli->Folder(QStringLiteral("out.xlsx"));
        QCOMPARE(m_cli->Run({QStringLiteral("batch"), list, QStringLiteral("--output"), output}),
                 exit_code::Success);
        QVERIFY(!QFileInfo::exists(m_cli->Folder(QStringLiteral("out_未完成.txt"))));
        // A workbook without leftovers has the result sheet alone. The second sheet must not be
        // created empty.
        QCOMPARE(ReadXlsx(output).sheets, QStringList{u"商品类目"_qs});
        QVERIFY(!m_cli->Error().contains(u"left undone"));
    }

    void batchReplacesAnExistingOutput() {
        QVERIFY(StartCli());
        const QString list = m_cli->Folder(QStringLiteral("one.txt"));
        WriteFile(list, m_cli->Offer(QStringLiteral("628450017302")).toUtf8());
        const QString output = m_cli->Folder(QStringLiteral("old.xlsx"));
        // Not a valid workbook on purpose: the old file has to be replaced as a whole, without any
        // attempt to open it and add to it.
        WriteFile(output, "not a workbook");
        QCOMPARE(m_cli->Run({QStringLiteral("batch"), QStringLiteral("--output"), output, list}),
                 exit_code::Success);
        const XlsxContent content = ReadXlsx(output);
        QVERIFY2(content.error.isEmpty(), qPrintable(content.error));
        QCOMPARE(content.values.value(u"A2"_qs), u"纯棉四件套 全棉床单被套 1.8m床");
        // Four headings and four cells of one offer make eight. A higher number would mean that
        // something else had found its way into the new workbook.
        QCOMPARE(content.values.size(), 8);
    }

#ifdef Q_OS_UNIX
    // With a symbolic link the rows must land in the file it names. The third row has a link whose
    // target does not exist yet, which must be created and not taken for an error.
    void batchReplacesTheFileALinkNames_data() {
        QTest::addColumn<bool>("link");     // --output is a symbolic link to the file
        QTest::addColumn<bool>("existing"); // the file stands there already
        QTest::newRow("plain file") << false << true;
        QTest::newRow("link to a file") << true << true;
        QTest::newRow("link that leads nowhere yet") << true << false;
    }
    void batchReplacesTheFileALinkNames() {
        QFETCH(bool, link);
        QFETCH(bool, existing);
        QVERIFY(StartCli());
        const QString list = m_cli->Folder(QStringLiteral("one.txt"));
        WriteFile(list, m_cli->Offer(QStringLiteral("628450017302")).toUtf8());
        QVERIFY(QDir().mkpath(m_cli->Folder(QStringLiteral("reports"))));
        const QString file = m_cli->Folder(QStringLiteral("reports/结果.xlsx"));
        const QString output = link ? m_cli->Folder(QStringLiteral("latest.xlsx")) : file;
        // Rights that differ from what a newly created file usually gets, so a replacement that
        // forgot to carry them over is noticed.
        const auto rights = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                            QFileDevice::ReadGroup; // 0640: not for everyone's eyes
        if (existing) {
            WriteFile(file, "the report of yesterday");
            QVERIFY(QFile::setPermissions(file, rights));
        }
        // The link's target is relative, and therefore resolved from the folder of the link. Here
        // the link stands one level above "reports".
        if (link)
            QVERIFY(QFile::link(QStringLiteral("reports/结果.xlsx"), output));

        QCOMPARE(m_cli->Run({QStringLiteral("batch"), list, QStringLiteral("--output"), output}),
                 exit_code::Success);
        // The user sees the name that was given with --output, not the file behind the link.
        QCOMPARE(m_cli->Out(), QDir::toNativeSeparators(output) + u'\n');
        const XlsxContent content = ReadXlsx(file);
        QVERIFY2(content.error.isEmpty(), qPrintable(content.error));
        QCOMPARE(content.values.value(u"A2"_qs), u"纯棉四件套 全棉床单被套 1.8m床");
        // Moving a finished file onto the link itself would have put a plain file in its place.
        // The link must survive and still lead to the same target.
        if (link) {
            QVERIFY(QFileInfo(output).isSymLink());
            QCOMPARE(QFileInfo(output).symLinkTarget(), file);
        }
        if (existing) {
            // Besides the owner's bits Qt also reports those of the current user, which
            // setPermissions was not given. They are masked out so that the comparison covers just
            // the rights set above.
            const auto mode =
                QFileInfo(file).permissions() &
                ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
            QCOMPARE(mode, rights);
        }
        // The replacement was prepared without leaving anything in the target's folder, hidden
        // files included.
        QCOMPARE(QDir(m_cli->Folder(QStringLiteral("reports")))
                     .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{u"结果.xlsx"_qs});
    }

    // In both rows the content could be written in some way, yet the run must refuse. Replacing a
    // read-only file would override the owner's wish, and replacing one of two hard links would
    // part names that belong to the same file.
    void batchRefusesAFileItMustNotReplace_data() {
        QTest::addColumn<bool>("hardLink"); // else read-only
        QTest::addColumn<QString>("message");
        QTest::newRow("read-only") << false << "--output names a read-only file: ";
        QTest::newRow("second hard link") << true << "--output names a file with 2 hard links: ";
    }
    void batchRefusesAFileItMustNotReplace() {
        QFETCH(bool, hardLink);
        QFETCH(QString, message);
        QVERIFY(StartCli());
        const QString list = m_cli->Folder(QStringLiteral("one.txt"));
        WriteFile(list, m_cli->Offer(QStringLiteral("628450017302")).toUtf8());
        const QString output = m_cli->Folder(QStringLiteral("结果.xlsx"));
        const QString other = m_cli->Folder(QStringLiteral("copy.xlsx"));
        WriteFile(output, "kept");
        if (hardLink) {
            std::error_code error;
            // The overload with an error code is used so that a file system without hard links
            // fails a check in place of throwing through the test.
            std::filesystem::create_hard_link(output.toStdString(), other.toStdString(), error);
            QVERIFY(!error);
        } else {
            QVERIFY(QFile::setPermissions(output, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
        }
        QCOMPARE(m_cli->Run({QStringLiteral("batch"), list, QStringLiteral("--output"), output}),
                 exit_code::Usage);
        QVERIFY2(m_cli->Error().contains(u"vorlena-lookup: " + message + output),
                 qPrintable(m_cli->Error()));
        QCOMPARE(m_cli->Out(), QString());
        QFile kept(output);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        // The content alone would not show a file that was replaced and written alike, so the
        // number of links is compared as well: still 2 in the hard link row, 1 in the other.
        QCOMPARE(kept.readAll(), QByteArray("kept"));
        QCOMPARE(HardLinkCount(output), hardLink ? 2 : 1);
        // Refused before the run: no page was asked for.
        QVERIFY(!m_cli->Error().contains(u"正在查询"));
    }

    // The same refusals where the file is put in place: a file made read-only or given a
    // second name while the batch ran is not replaced either; the rows go beside it.
    void batchRefusesAgainWhereTheFileGoes_data() {
        QTest::addColumn<bool>("hardLink"); // else read-only
        QTest::addColumn<QString>("message");
        QTest::newRow("made read-only") << false << "--output names a read-only file: ";
        QTest::newRow("given a second hard link")
            << true << "--output names a file with 2 hard links: ";
    }
    void batchRefusesAgainWhereTheFileGoes() {
        QFETCH(bool, hardLink);
        QFETCH(QString, message);
        QVERIFY(StartCli());
        // The offer's page answers a moment after it was asked for: in that moment the file
        // is changed, while the batch runs.
        TestHttpServer market;
        QVERIFY(market.Listen());
        const QByteArray page = "/offer/628450017302.html";
        // The page has no title and its content does not matter. The 200 ms are what is needed:
        // they leave the timer below time to act between the request and the answer.
        TestResponse slow = TestResponse::Ok("<html></html>");
        slow.delayMs = 200;
        market.Route(page, slow);
        // The list names an address on this test's own server, so that server has to become the
        // marketplace. With the old domain the address would not be taken as an offer.
        m_cli->rig->settings.marketDomainA = market.HostAndPort();
        const QString list = m_cli->Folder(QStringLiteral("one.txt"));
        WriteFile(list, (market.BaseUrl() + QString::fromLatin1(page)).toUtf8());
        const QString output = m_cli->Folder(QStringLiteral("结果.xlsx"));
        WriteFile(output, "kept");
        QTimer user;
        // An interval of 0 fires whenever the event loop has nothing else to do, so the request is
        // noticed as soon as the server has recorded it.
        user.setInterval(0);
        connect(&user, &QTimer::timeout, this, [&] {
            if (market.RequestsFor(page).isEmpty())
                return;
            // Stopped before the change is made, so the change happens once. A stopped timer is
            // also what the check after the run takes as proof that it happened at all.
            user.stop();
            if (hardLink) {
                std::error_code error;
                std::filesystem::create_hard_link(
                    output.toStdString(), m_cli->Folder(QStringLiteral("copy.xlsx")).toStdString(),
                    error);
            } else {
                QFile::setPermissions(output, QFileDevice::ReadOwner | QFileDevice::ReadGroup);
            }
        });
        user.start();
        const int code =
            m_cli->Run({QStringLiteral("batch"), list, QStringLiteral("--output"), output});
        QVERIFY(!user.isActive()); // the file was changed during the run
        // Negative and not Usage: the call was in order when it began, and the obstacle turned up
        // during the run.
        QCOMPARE(code, exit_code::Negative);
        const QString beside = m_cli->Folder(QStringLiteral("结果 (new).xlsx"));
        QVERIFY2(m_cli->Error().contains(u"vorlena-lookup: " + message + output),
                 qPrintable(m_cli->Error()));
        QVERIFY2(m_cli->Error().contains(u"; the rows are in " + beside + u'\n'),
                 qPrintable(m_cli->Error()));
        // No path on standard output, since the file the user asked for was not written. The path
        // of the rows is named on standard error.
        QCOMPARE(m_cli->Out(), QString());
        QFile kept(output);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("kept"));
        QCOMPARE(HardLinkCount(output), hardLink ? 2 : 1);
        // The file beside must be a complete workbook, not a fragment. The heading is enough to
        // show it, as the empty page supplies no offer name.
        const XlsxContent content = ReadXlsx(beside);
        QVERIFY2(content.error.isEmpty(), qPrintable(content.error));
        QCOMPARE(content.values.value(u"A1"_qs), u"商品名称"_qs);
    }

    void batchInterruptedWritesThroughNoLink() {
        QVERIFY(StartCli());
        const QString list = WriteDemoList();
        const QString output = m_cli->Folder(QStringLiteral("结果.xlsx"));
        // Occupies the first name a cut run would choose. The link below takes the second, which
        // leaves "(interrupted 2)" as the first free one.
        WriteFile(m_cli->Folder(QStringLiteral("结果_未完成.xlsx")), "the cut run of yesterday");
        // Someone else's link where the rows of a run cut short would go.
        const QString victim = m_cli->Folder(QStringLiteral("victim.xlsx"));
        // The link's target does not exist, and an ordinary existence test follows links and would
        // call the name free. Writing there would create victim.xlsx through the link, which is
        // what the check on victim below rules out.
        QVERIFY(
            QFile::link(victim, m_cli->Folder(QStringLiteral("结果_未完成 (interrupted).xlsx"))));
        QTimer user;
        user.setInterval(5);
        connect(&user, &QTimer::timeout, this, [&] {
            // The progress text for the second address appears once the first is done, so at least
            // one row has been collected when the signal is requested. The request goes straight
            // to the rig's shutdown object and no real signal is sent to the test process.
            if (m_cli->Error().contains(u"正在查询第2个商品"))
                m_cli->rig->shutdown.RequestForSignal(SIGINT);
        });
        user.start();
        const int code =
            m_cli->Run({QStringLiteral("batch"), list, QStringLiteral("--output"), output});
        user.stop();
        QCOMPARE(code, 128 + SIGINT);
        const QString rows = m_cli->Folder(QStringLiteral("结果_未完成 (interrupted 2).xlsx"));
        QVERIFY2(m_cli->Error().contains(u"the rows collected are in " + rows + u'\n'),
                 qPrintable(m_cli->Error()));
        QVERIFY(!QFileInfo::exists(victim));
        // The link itself has to be left alone too, neither followed nor replaced.
        QVERIFY(
            QFileInfo(m_cli->Folder(QStringLiteral("结果_未完成 (interrupted).xlsx"))).isSymLink());
        const XlsxContent content = ReadXlsx(rows);
        QVERIFY2(content.error.isEmpty(), qPrintable(content.error));
        QCOMPARE(content.values.value(u"A2"_qs), u"无线蓝牙耳机 入耳式降噪运动耳机 超长续航");
    }
#endif

    // A foreign page whose address merely names the marketplace's domain is no offer.
    void batchTakesOffersOnlyOnTheMarketsHost() {
        QVERIFY(StartCli());
        TestHttpServer foreign;
        QVERIFY(foreign.Listen());
        foreign.Route("/offer/2.html", TestResponse::Ok("<title>foreign</title>"));
        const QString domainA = m_cli->market->BaseUrlA().mid(7);
        const QString list = m_cli->Folder(QStringLiteral("two.txt"));
        WriteFile(list, (foreign.BaseUrl() + u"/offer/2.html?" + domainA + u"\r\n" +
                         m_cli->Offer(QStringLiteral("628450017302")))
                            .toUtf8());
        const QString output = m_cli->Folder(QStringLiteral("rows.xlsx"));
        QCOMPARE(m_cli->Run({QStringLiteral("batch"), list, QStringLiteral("--output"), output}),
                 exit_code::Success);
        // The foreign server was not contacted at all. Filtering its row out after a fetch would
        // not be enough.
        QCOMPARE(foreign.Requests().size(), 0);
        QVERIFY2(m_cli->Error().contains(u"共查询1个商品，正在查询第1个商品"),
                 qPrintable(m_cli->Error()));
        const XlsxContent content = ReadXlsx(output);
        QVERIFY2(content.error.isEmpty(), qPrintable(content.error));
        QCOMPARE(content.values.value(u"A2"_qs), u"纯棉四件套 全棉床单被套 1.8m床");
        // The one remaining offer stands in row 2, since the foreign address was left out before
        // rows were given out. A gone offer, by contrast, keeps its row.
        QCOMPARE(content.values.value(u"C2"_qs), m_cli->Offer(QStringLiteral("628450017302")));
        QVERIFY(!content.values.contains(u"A3"_qs));
    }

    void batchWithoutOutputWritesIntoTheDocumentsFolder() {
        QVERIFY(StartCli());
        const QString list = m_cli->Folder(QStringLiteral("one.txt"));
        WriteFile(list, m_cli->Offer(QStringLiteral("628450017301")).toUtf8());
        QCOMPARE(m_cli->Run({QStringLiteral("batch"), list}), exit_code::Success);
        // The name has a part that the test cannot predict, so the path is taken from standard
        // output and not composed here.
        const QString written = QDir::fromNativeSeparators(m_cli->Out().trimmed());
        // The test did not make this folder, and batchRefusals shows that a refused run leaves it
        // absent. The batch command creates it when it is needed, unlike a folder named with
        // --output.
        QCOMPARE(QFileInfo(written).absolutePath(), m_cli->DocumentsFolder());
        QVERIFY2(QFileInfo(written).fileName().startsWith(u"商品类目查询_"), qPrintable(written));
        QVERIFY(QFileInfo::exists(written));
        QCOMPARE(ReadXlsx(written).values.value(u"B2"_qs),
                 u"数码电子==>影音设备==>耳机==>蓝牙耳机");
    }

    void batchOpensTheWorkbookWhereItEndedUp_data() {
        QTest::addColumn<bool>("canOpenFiles");
        QTest::newRow("desktop") << true;
        QTest::newRow("no desktop") << false;
    }
    void batchOpensTheWorkbookWhereItEndedUp() {
        QFETCH(bool, canOpenFiles);
        QVERIFY(StartCli());
        m_cli->canOpenFiles = canOpenFiles;
        const QString list = m_cli->Folder(QStringLiteral("one.txt"));
        WriteFile(list, m_cli->Offer(QStringLiteral("628450017301")).toUtf8());
        const QString output = m_cli->Folder(QStringLiteral("opened.xlsx"));
        QCOMPARE(m_cli->Run({QStringLiteral("batch"), list, QStringLiteral("--open"),
                             QStringLiteral("--output"), output}),
                 exit_code::Success);
        if (canOpenFiles) {
            // The rig records the links it is asked to open, so nothing is really opened. What is
            // recorded must be the file's URL at its final place.
            QCOMPARE(m_cli->links.opened, QList<QUrl>{QUrl::fromLocalFile(output)});
        } else {
            QVERIFY(m_cli->links.opened.isEmpty());
            // --open without a desktop earns a remark but does not spoil the run: the workbook was
            // written, and the exit code is Success in both rows.
            QVERIFY(m_cli->Error().contains(u"no desktop"));
        }
    }

    void batchRefusals_data() {
        QTest::addColumn<QString>("listName"); // created in the folder unless it is "missing.txt"
        QTest::addColumn<QByteArray>("listBytes");
        QTest::addColumn<QString>("outputName");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        QTest::newRow("not a .txt name")
            << "list.csv" << QByteArray("x") << "" << exit_code::Usage << "is not a URL list";
        QTest::newRow("missing file")
            << "missing.txt" << QByteArray() << "" << exit_code::Usage << "cannot read";
        QTest::newRow("output not .xlsx")
            << "list.txt" << QByteArray("x") << "list.txt" << exit_code::Usage
            << "must name an .xlsx or a .csv file";
        // A fixed address will do, because the rows that use it are refused before any page could
        // be fetched. The rig's own address is not known yet when the data function runs.
        const QByteArray offer = "http://127.0.0.31:18471/offer/628450017301.html\r\n";
        // The double ending is deliberate. The name gets past the rule for list names, which turns
        // down "list.csv", and past the rule for output names, so that only the comparison of the
        // two paths can refuse it.
        QTest::newRow("output is the list, .xlsx")
            << "list.txt.xlsx" << offer << "list.txt.xlsx" << exit_code::Usage << "never replaced";
        QTest::newRow("output is the list, .csv")
            << "list.txt.csv" << offer << "list.txt.csv" << exit_code::Usage << "never replaced";
        // This one is Negative where the others are Usage: the call is correct and the list can be
        // read, but there is nothing in it to look up.
        QTest::newRow("no offer address")
            << "list.txt" << QByteArray("http://elsewhere.test/item/1.html\r\n") << "o.xlsx"
            << exit_code::Negative << "no offer address";
        // As curl without --create-dirs: a mistyped folder is no folder to make.
        QTest::newRow("output in a folder that does not exist")
            << "list.txt" << offer << "no-such-folder/o.xlsx" << exit_code::Usage
            << "--output names a folder that does not exist: ";
    }
    void batchRefusals() {
        QFETCH(QString, listName);
        QFETCH(QByteArray, listBytes);
        QFETCH(QString, outputName);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        QVERIFY(StartCli());
        const QString list = m_cli->Folder(listName);
        if (listName != u"missing.txt")
            WriteFile(list, listBytes);
        QStringList arguments{QStringLiteral("batch"), list};
        if (!outputName.isEmpty())
            arguments << QStringLiteral("--output") << m_cli->Folder(outputName);
        QCOMPARE(m_cli->Run(arguments), exitCode);
        QVERIFY2(m_cli->Error().contains(message), qPrintable(m_cli->Error()));
        QCOMPARE(m_cli->Out(), QString());
        // The list given as --output is never overwritten, and no workbook appears.
        if (listName != u"missing.txt") {
            QFile file(list);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), listBytes);
        }
        // Checks the three places where a run that went ahead would have left something: the named
        // output, the folder that did not exist and the default documents folder.
        QVERIFY(!QFileInfo::exists(m_cli->Folder(QStringLiteral("o.xlsx"))));
        QVERIFY(!QFileInfo::exists(m_cli->Folder(QStringLiteral("no-such-folder"))));
        QVERIFY(!QFileInfo::exists(m_cli->DocumentsFolder()));
    }

    void usageErrorsAndHelp_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("outContains");
        QTest::addColumn<QString>("errorContains");
        QTest::newRow("help") << QStringList{QStringLiteral("--help")} << exit_code::Success
                              << "Exit codes"
                              << "";
        QTest::newRow("command help")
            << QStringList{QStringLiteral("report"), QStringLiteral("--help")} << exit_code::Success
            << "--kind <1|2>"
            << "";
        QTest::newRow("no command") << QStringList{} << exit_code::Usage << ""
                                    << "no command given";
        QTest::newRow("unknown option")
            << QStringList{QStringLiteral("query"), QStringLiteral("--bogus"),
                           QStringLiteral("http://x.test/offer/1.html")}
            << exit_code::Usage << ""
            << "unknown option '--bogus'";
    }
    void usageErrorsAndHelp() {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, outContains);
        QFETCH(QString, errorContains);
        QVERIFY(StartCli());
        QCOMPARE(m_cli->Run(arguments), exitCode);
        // An empty expectation is contained in any text, so these two checks say nothing for it.
        // The isEmpty comparisons below supply the missing half and make each row use exactly one
        // of the two streams.
        QVERIFY2(m_cli->Out().contains(outContains), qPrintable(m_cli->Out()));
        QVERIFY2(m_cli->Error().contains(errorContains), qPrintable(m_cli->Error()));
        QCOMPARE(m_cli->Out().isEmpty(), outContains.isEmpty());
        QCOMPARE(m_cli->Error().isEmpty(), errorContains.isEmpty());
    }

    void batchWritesCsvAtOutput() {
        QVERIFY(StartCli());
        const QString list = m_cli->Folder(QStringLiteral("one.txt"));
        WriteFile(list, m_cli->Offer(QStringLiteral("628450017301")).toUtf8());
        const QString output = m_cli->Folder(QStringLiteral("结果.csv"));
        QCOMPARE(m_cli->Run({QStringLiteral("batch"), list, QStringLiteral("--output"), output}),
                 exit_code::Success);
        QCOMPARE(m_cli->Out(), QDir::toNativeSeparators(output) + u'\n');
        QFile file(output);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString expected = u"商品名称,商品类目,商品网址,类目ID\r\n"
                                 u"无线蓝牙耳机 入耳式降噪运动耳机 超长续航,"
                                 u"数码电子==>影音设备==>耳机==>蓝牙耳机," +
                                 m_cli->Offer(QStringLiteral("628450017301")) + u",26616299\r\n";
        const QByteArray bytes = file.readAll();
        // Begins with the UTF-8 byte order mark, by which spreadsheet programs recognise the
        // encoding of the Chinese text. The comparison then starts after its three bytes.
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
        QCOMPARE(QString::fromUtf8(bytes.mid(3)), expected);
        // A CSV file is no Excel workbook, and the closing busy text says so.
        QVERIFY2(m_cli->Error().contains(u"vorlena-lookup: 查询完成，正在输出到CSV，请稍候..."),
                 qPrintable(m_cli->Error()));
        QVERIFY(!m_cli->Error().contains(u"Excel"));
    }

    // A run cut short names its workbook "…_未完成", never in place of another file, and lists
    // the addresses it did not reach.
    void batchInterrupted_data() {
        // Each row combines one signal with one state of the output folder. A file at the plain
        // target does not push the rows aside, because they go to the "_未完成" name anyway; only a
        // file under that name leads to "(interrupted)".
        QTest::addColumn<QString>("existing"); // a file that stands in "out" already
        QTest::addColumn<int>("signal");
        QTest::addColumn<QString>("rows"); // where the rows go
        QTest::newRow("Ctrl+C, no file at the target")
            << QString() << int(SIGINT) << u"结果_未完成.xlsx"_qs;
        QTest::newRow("terminated, a file at the target")
            << u"结果.xlsx"_qs << int(SIGTERM) << u"结果_未完成.xlsx"_qs;
        QTest::newRow("terminal closed, an unfinished file there")
            << u"结果_未完成.xlsx"_qs << int(SIGHUP) << u"结果_未完成 (interrupted).xlsx"_qs;
    }
    void batchInterrupted() {
        QFETCH(QString, existing);
        QFETCH(int, signal);
        QFETCH(QString, rows);
        QVERIFY(StartCli());
        const QString list = WriteDemoList();
        const QString output = m_cli->Folder(QStringLiteral("out/结果.xlsx"));
        QVERIFY(QDir().mkpath(m_cli->Folder(QStringLiteral("out"))));
        // With an empty name this is just the folder, so the path is used only where existing is
        // checked first.
        const QString standing = m_cli->Folder(u"out/"_qs + existing);
        if (!existing.isEmpty())
            WriteFile(standing, "the finished run of yesterday");
        // The signal arrives while the second address is being fetched.
        QTimer user;
        user.setInterval(5);
        connect(&user, &QTimer::timeout, this, [&] {
            if (m_cli->Error().contains(u"正在查询第2个商品"))
                m_cli->rig->shutdown.RequestForSignal(signal);
        });
        user.start();
        const int code =
            m_cli->Run({QStringLiteral("batch"), list, QStringLiteral("--output"), output});
        user.stop();
        // The shell convention for a process ended by a signal: SIGINT is 2 and gives 130, SIGTERM
        // is 15 and gives 143, SIGHUP is 1 and gives 129.
        QCOMPARE(code, 128 + signal);
        QCOMPARE(m_cli->Out(), QString()); // no made-up result
        const QString written = m_cli->Folder(u"out/"_qs + rows);
        // The addresses whose answers were in when the signal came are done; the rest are not.
        const QRegularExpressionMatch said =
            QRegularExpression(u"interrupted after (\\d) of 8 addresses; the rows collected are "
                               u"in (.*)\n"_qs)
                .match(m_cli->Error());
        QVERIFY2(said.hasMatch(), qPrintable(m_cli->Error()));
        const int done = said.captured(1).toInt();
        // The exact count depends on how quickly the pages answer, so a range is checked. The
        // first address must be done, and the run must not have reached the end.
        QVERIFY(done >= 1 && done < 8);
        QCOMPARE(said.captured(2), QDir::toNativeSeparators(written));
        const XlsxContent content = ReadXlsx(written);
        QVERIFY2(content.error.isEmpty(), qPrintable(content.error));
        QCOMPARE(content.values.value(u"A2"_qs), u"无线蓝牙耳机 入耳式降噪运动耳机 超长续航");
        // Row 9 would belong to the eighth address, which was still waiting.
        QVERIFY(!content.values.contains(u"A9"_qs));
        // The last address was not reached: the second sheet and the list beside name it.
        const QMap<QString, QString> undone = content.sheetValues.value(u"未完成"_qs);
        const QString last = m_cli->market->DemoAddresses().constLast().second;
        // Searches by value and gives the cell name, say "A8". mid(1) then leaves "8", and "B8" is
        // the cell with the reason for the same address. The row depends on how many addresses
        // were done, so it cannot be written down here.
        const QString lastRow = undone.key(last);
        QVERIFY2(!lastRow.isEmpty(), qPrintable(CellListing(undone).join(u'|')));
        QCOMPARE(undone.value(u'B' + lastRow.mid(1)), u"查询中途停止，这个网址还没有查询"_qs);
        const QString rerun = RerunListPath(written);
        // The list is read back with the batch command's own reader, so it is known to be usable
        // as input for the next run.
        QVERIFY2(ReadUrlListItems(ReadAll(rerun)).contains(last), qPrintable(rerun));
        if (!existing.isEmpty()) {
            QFile old(standing);
            QVERIFY(old.open(QIODevice::ReadOnly));
            QCOMPARE(old.readAll(), QByteArray("the finished run of yesterday"));
        }
        // No scratch folder is left behind.
        const QStringList left =
            QDir(m_cli->Folder(QStringLiteral("out")))
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        // The workbook with the rows and the list of undone addresses make 2, and a file that
        // stood there before makes it 3.
        QCOMPARE(left.size(), existing.isEmpty() ? 2 : 3);
        QVERIFY(m_cli->links.opened.isEmpty());
    }

    void queryAndReportInterruptedPrintNoResult_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("signal");
        QTest::newRow("query, Ctrl+C") << QStringList{QStringLiteral("query")} << int(SIGINT);
        QTest::newRow("query --json, terminated")
            << QStringList{QStringLiteral("query"), QStringLiteral("--json")} << int(SIGTERM);
        QTest::newRow("report, Ctrl+C") << QStringList{QStringLiteral("report")} << int(SIGINT);
    }
    void queryAndReportInterruptedPrintNoResult() {
        QFETCH(QStringList, arguments);
        QFETCH(int, signal);
        QVERIFY(StartCli());
        // Requested before Run, so the command begins with the interruption already pending. This
        // avoids any race with a query that takes next to no time.
        m_cli->rig->shutdown.RequestForSignal(signal);
        QCOMPARE(m_cli->Run(arguments << m_cli->Offer(QStringLiteral("628450017301"))),
                 128 + signal);
        QCOMPARE(m_cli->Out(), QString());
        QVERIFY2(m_cli->Error().contains(u"interrupted"), qPrintable(m_cli->Error()));
        // For report this is the important part: an interrupted command must not have submitted
        // anything that the user was not told about.
        QCOMPARE(StoredReports(m_cli->DatabasePath()).size(), 0);
    }

    void batchSaysWhenTheServiceIsDown() {
        QVERIFY(StartCli());
        // Listening briefly makes the system pick a free port. Once closed, connections to it are
        // refused at once and the test has no time-out to wait for.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const QString nowhere = u"http://127.0.0.1:"_qs + QString::number(closed.serverPort());
        closed.close();
        // Both hosts have to be changed, since the run turns to the second when the first fails.
        m_cli->rig->settings.serviceHostA = nowhere;
        m_cli->rig->settings.serviceHostB = nowhere;
        const QString list = m_cli->Folder(QStringLiteral("one.txt"));
        WriteFile(list, m_cli->Offer(QStringLiteral("628450017301")).toUtf8());
        const QString output = m_cli->Folder(QStringLiteral("down.xlsx"));
        QCOMPARE(m_cli->Run({QStringLiteral("batch"), list, QStringLiteral("--output"), output}),
                 exit_code::Negative);
        QVERIFY2(m_cli->Error().contains(u"the rule table could not be fetched"),
                 qPrintable(m_cli->Error()));
        QVERIFY(m_cli->Error().contains(u"the catalogue could not be fetched"));
        // The window's rows are still written.
        QCOMPARE(ReadXlsx(output).values.value(u"B2"_qs), u"没找到ID： 类目");
    }

    void batchKeepsTheRowsWhenTheFolderTakesNoFile() {
        QVERIFY(StartCli());
        // A plain file where the documents folder should be: no workbook can be made there.
        WriteFile(m_cli->DocumentsFolder(), "not a folder");
        // An empty folder of the test's own becomes the temporary folder, so the single workbook
        // found in it later must come from this run.
        const QString temporary = m_cli->Folder(QStringLiteral("tmp"));
        QVERIFY(QDir().mkpath(temporary));
        const QByteArray oldTemporary = qgetenv("TMPDIR");
        qputenv("TMPDIR", temporary.toUtf8());
        const QString list = m_cli->Folder(QStringLiteral("one.txt"));
        WriteFile(list, m_cli->Offer(QStringLiteral("628450017301")).toUtf8());
        const int code = m_cli->Run({QStringLiteral("batch"), list});
        // Put back immediately after the run, ahead of the checks, because a failed check returns
        // and would leave the changed variable to the tests that follow.
        qputenv("TMPDIR", oldTemporary);
        QCOMPARE(code, exit_code::Negative);
        const QStringList written =
            QDir(temporary).entryList({QStringLiteral("商品类目查询_*.xlsx")}, QDir::Files);
        QCOMPARE(written.size(), 1);
        const QString path = QDir(temporary).filePath(written.first());
        QVERIFY2(m_cli->Error().contains(u"the rows are in " + QDir::toNativeSeparators(path)),
                 qPrintable(m_cli->Error()));
        // The rows saved elsewhere are the real result, category included. A failed target costs
        // the user the place of the file, not the work done.
        QCOMPARE(ReadXlsx(path).values.value(u"B2"_qs), u"数码电子==>影音设备==>耳机==>蓝牙耳机");
        QCOMPARE(m_cli->Out(), QString());
    }

    // Interrupted with nowhere to write: still a run cut short, not one that merely failed,
    // and the cut-short service fetches are no outage.
    void batchInterruptedWithNowhereToWrite() {
#ifndef Q_OS_LINUX
        QSKIP("needs a folder that refuses new files even to root (/proc)");
#endif
        QVERIFY(StartCli());
        WriteFile(m_cli->DocumentsFolder(), "not a folder");
        const QByteArray oldTemporary = qgetenv("TMPDIR");
        // The second choice has to fail as well. /proc accepts no new files, whoever asks, so
        // permissions or a test run as root make no difference.
        qputenv("TMPDIR", "/proc");
        const QString list = m_cli->Folder(QStringLiteral("one.txt"));
        WriteFile(list, m_cli->Offer(QStringLiteral("628450017301")).toUtf8());
        m_cli->rig->shutdown.RequestForSignal(SIGTERM);
        const int code = m_cli->Run({QStringLiteral("batch"), list});
        qputenv("TMPDIR", oldTemporary);
        // The signal decides the exit code even though writing failed too, which by itself would
        // give Negative.
        QCOMPARE(code, 128 + SIGTERM);
        QCOMPARE(m_cli->Out(), QString());
        QCOMPARE(m_cli->Error(), u"vorlena-lookup: interrupted after 0 of 1 addresses; the rows "
                                 u"could not be written, neither in "_qs +
                                     QDir::toNativeSeparators(m_cli->DocumentsFolder()) +
                                     u" nor in /proc\n");
    }

    void unreadableListExitsTwo() {
#ifndef Q_OS_LINUX
        QSKIP("needs a file that opens but cannot be read");
#endif
        QVERIFY(StartCli());
        // Opens like any file, but its first read fails (nothing is mapped at address 0).
        const QString list = m_cli->Folder(QStringLiteral("list.txt"));
        // The link is named list.txt so that it passes the check of the list's name. Opening it
        // succeeds, and the failure comes with the read, a path that a missing file does not
        // exercise.
        QVERIFY(QFile::link(QStringLiteral("/proc/self/mem"), list));
        QCOMPARE(m_cli->Run({QStringLiteral("batch"), list}), exit_code::Usage);
        QVERIFY2(m_cli->Error().contains(u"cannot read"), qPrintable(m_cli->Error()));
        // Refused before any output is prepared, so the documents folder has not been created.
        QVERIFY(!QFileInfo::exists(m_cli->DocumentsFolder()));
    }

    void pageTextNeverReachesTheTerminalRaw() {
        // The demo marketplace with one more offer, whose title carries terminal escapes.
        const QString pages = m_scratch.filePath(QStringLiteral("pages"));
        QVERIFY(CopyFolder(QStringLiteral(VORLENA_MARKET_PAGES_DIR), pages));
        QFile offers(pages + u"/offers.tsv");
        QVERIFY(offers.open(QIODevice::Append));
        // A line of tab-separated fields like the others in the table. The title holds three
        // control characters, ESC, BEL and ESC, and the category identifier 26616299 is the one of
        // the first demo offer, which is why the same category line is expected below.
        offers.write(QString::fromUtf16(u"628450017309\ta\tclassic\topen\t26616299\t"
                                        u"\x1b]0;owned\x07耳机\x1b[2J\t￥1.00\t卖家\t"
                                        u"广东 深圳\t标题带终端控制字符\n")
                         .toUtf8());
        // Closed before the rig starts, so that the new line is on disk when the marketplace reads
        // its table.
        offers.close();
        m_cli = std::make_unique<CliRig>();
        m_cli->marketPagesDir = pages;
        QVERIFY2(m_cli->Start(), qPrintable(m_cli->startError));
        const QString offer = m_cli->Offer(QStringLiteral("628450017309"));
        QCOMPARE(m_cli->Run({QStringLiteral("query"), offer}), exit_code::Success);
        // Each of the three control characters becomes one U+FFFD, and the printable rest of the
        // sequences stays as plain text. The terminal thus has nothing to act on, and the reader
        // can see that something was there.
        QCOMPARE(m_cli->Out(), u"商品名：\uFFFD]0;owned\uFFFD耳机\uFFFD[2J\n"
                               u"商品类目：数码电子==>影音设备==>耳机==>蓝牙耳机\n");
        // JSON escapes them already; there the name stays as the page has it.
        QCOMPARE(m_cli->Run({QStringLiteral("query"), QStringLiteral("--json"), offer}),
                 exit_code::Success);
        QCOMPARE(QJsonDocument::fromJson(m_cli->out).object().value(u"name").toString(),
                 u"\x1b]0;owned\x07耳机\x1b[2J");
    }

    void timeoutBoundsAStalledService() {
        QVERIFY(StartCli());
        // Host A takes every request and never answers; host B still serves the rule table.
        TestHttpServer stalled;
        QVERIFY(stalled.Listen());
        // The paths that host A is asked for, all stalled. A path left out would be answered at
        // once as not found and would not test the time limit.
        for (const char* path : {"/soft/qomra/get_lm2.asp", "/soft/qomra/s_ver.txt",
                                 "/soft/qomra/qomra_f1.txt", "/soft/qomra/qomra_f2.txt"})
            stalled.Route(path, TestResponse::Stall());
        m_cli->rig->settings.serviceHostA = stalled.BaseUrl();
        QElapsedTimer elapsed;
        elapsed.start();
        const int code =
            m_cli->Run({QStringLiteral("query"), QStringLiteral("--timeout"), QStringLiteral("0.2"),
                        m_cli->Offer(QStringLiteral("628450017301"))});
        // Without the option each of these stalls would cost the rig's 10 s, twice.
        QVERIFY2(elapsed.elapsed() < CliTestTiming().normalFetch.count(),
                 qPrintable(QString::number(elapsed.elapsed())));
        // Asked again after each time-out, as the window does; the catalogue never came.
        QCOMPARE(stalled.RequestsFor("/soft/qomra/qomra_f1.txt").size(), 2);
        QCOMPARE(code, exit_code::Negative);
        // The name comes from the marketplace, which works normally, so it is printed. Without the
        // catalogue the category counts as not found.
        QCOMPARE(m_cli->Out(), u"商品名：无线蓝牙耳机 入耳式降噪运动耳机 超长续航\n"
                               u"商品类目：没找到该商品类目\n");
    }
};

// The class with Q_OBJECT is defined in a source file and not in a header, so the moc output has
// to be included after it. Without that line the slots would have no meta-object code to link
// against.
VORLENA_WEB_TEST_MAIN(CliCommandsTest)
#include "CliCommandsTest.moc"
