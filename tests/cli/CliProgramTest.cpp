#include "BuildSettings.h"
#include "cli/ExitCodes.h"
#include "platform/CodePage936.h"
#include "support/SpecialFiles.h"
#include "support/TestHttpServer.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <utility>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/types.h>
#endif

namespace {

struct Finished {
    int exitCode = -1;
    QByteArray out;
    QByteArray error;
};

// A stand-in program started for the test; it says ": ready" once it listens.
class StandIn {
public:
    bool Start(const QString& program, const QStringList& arguments, QString* problem) {
        m_process.setProgram(program);
        m_process.setArguments(arguments);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start();
        if (!m_process.waitForStarted(10000)) {
            *problem = program + u": " + m_process.errorString();
            return false;
        }
        QByteArray log;
        while (!log.contains(": ready\n")) {
            if (!m_process.waitForReadyRead(10000)) {
                log += m_process.readAll();
                *problem = QString::fromUtf8(log);
                return false;
            }
            log += m_process.readAll();
        }
        return true;
    }
    // What it printed since the last call; `times` lines with `text` are awaited first, up
    // to 10 s for each part of the output.
    QByteArray TakeOutput(const QByteArray& text, qsizetype times = 1) {
        m_output += m_process.readAll();
        while (m_output.count(text) < times && m_process.waitForReadyRead(10000))
            m_output += m_process.readAll();
        return std::exchange(m_output, QByteArray());
    }
    ~StandIn() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }

private:
    QProcess m_process;
    QByteArray m_output;
};

// A copy of the folder tree at `from` in `to`.
bool CopyTree(const QString& from, const QString& to) {
    QDirIterator it(from, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString target = to + file.mid(from.size());
        if (!QDir().mkpath(QFileInfo(target).absolutePath()) || !QFile::copy(file, target))
            return false;
    }
    return true;
}

} // namespace

// The installed program as a user runs it: its own settings, real standard streams.
class CliProgramTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;

    Finished Run(const QStringList& arguments,
                 const QProcessEnvironment& extra = QProcessEnvironment()) {
        QProcess process;
        process.setProcessEnvironment(Environment(extra));
        process.start(QStringLiteral(VORLENA_CLI_PROGRAM), arguments);
        Finished finished;
        if (!process.waitForFinished(120000)) {
            process.kill();
            process.waitForFinished();
            return finished;
        }
        finished.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        finished.out = process.readAllStandardOutput();
        finished.error = process.readAllStandardError();
        return finished;
    }

    QProcessEnvironment Environment(const QProcessEnvironment& extra) const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Nothing the program keeps may land in the real user's folders.
        environment.insert(QStringLiteral("HOME"), m_home.path());
        environment.insert(QStringLiteral("XDG_DATA_HOME"),
                           m_home.filePath(QStringLiteral("data")));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                           m_home.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"),
                           m_home.filePath(QStringLiteral("cache")));
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        // Loopback never goes through a proxy.
        environment.insert(QStringLiteral("no_proxy"), QStringLiteral("*"));
        // The program's own texts in English, whatever the machine's language, unless a test
        // sets its own.
        for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"})
            environment.remove(QString::fromLatin1(name));
        environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
        environment.insert(extra);
        return environment;
    }

    // An offer's path on the first market domain, so that the URL list's filter takes it.
    static QByteArray OfferPath() {
        return "/" + QString::fromUtf16(build_settings::MarketDomainA).toUtf8() + "/offer/1.html";
    }
    // A URL list holding `address` in `folder`: its path, or none when it could not be written.
    static QString WriteList(const QTemporaryDir& folder, const QString& address) {
        const QString list = folder.filePath(QStringLiteral("list.txt"));
        const QByteArray bytes = address.toUtf8() + "\r\n";
        QFile file(list);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return {};
        return list;
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_home.isValid()); }

    void helpAndUsage_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("outStart");
        QTest::addColumn<QByteArray>("errorStart");
        QTest::newRow("help") << QStringList{u"--help"_qs} << exit_code::Success
                              << QByteArray("Usage: vorlena-lookup COMMAND") << QByteArray();
        QTest::newRow("batch help")
            << QStringList{u"batch"_qs, u"-h"_qs} << exit_code::Success
            << QByteArray("Usage: vorlena-lookup batch [options] FILE") << QByteArray();
        QTest::newRow("version") << QStringList{u"--version"_qs} << exit_code::Success
                                 << QByteArray("vorlena-lookup 2.0\n") << QByteArray();
        QTest::newRow("nothing") << QStringList{} << exit_code::Usage << QByteArray()
                                 << QByteArray("vorlena-lookup: no command given");
        QTest::newRow("unknown command")
            << QStringList{u"find"_qs, u"x"_qs} << exit_code::Usage << QByteArray()
            << QByteArray("vorlena-lookup: unknown command 'find'");
        QTest::newRow("query input error")
            << QStringList{u"query"_qs, u"商品网址"_qs} << exit_code::Usage << QByteArray()
            << QString::fromUtf16(u"输入的商品网址有误，请检查！\n").toUtf8();
        QTest::newRow("report input error")
            << QStringList{u"report"_qs, u"http://x.test/offer/abc.html"_qs} << exit_code::Usage
            << QByteArray() << QString::fromUtf16(u"输入的商品网址错误！\n").toUtf8();
    }
    void helpAndUsage() {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, outStart);
        QFETCH(QByteArray, errorStart);
        const Finished finished = Run(arguments);
        QCOMPARE(finished.exitCode, exitCode);
        QVERIFY2(finished.out.startsWith(outStart), finished.out.constData());
        QCOMPARE(finished.out.isEmpty(), outStart.isEmpty());
        // Whatever else the platform prints on standard error, our text comes in UTF-8.
        QVERIFY2(finished.error.contains(errorStart), finished.error.constData());
    }

    // The program's own texts (help, messages, Qt's option parser) in the user's language:
    // Simplified Chinese when the interface language is Chinese, as gettext reads the
    // variables, English otherwise; the window's texts stay as they are.
    void speaksTheUsersLanguage_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("all");
        QTest::addColumn<QString>("messages");
        QTest::addColumn<QString>("lang");
        QTest::addColumn<bool>("chinese");
        QTest::newRow("LANG=zh_CN.UTF-8") << ""
                                          << ""
                                          << ""
                                          << "zh_CN.UTF-8" << true;
        QTest::newRow("LANG=C") << ""
                                << ""
                                << ""
                                << "C" << false;
        QTest::newRow("LANG=en_US.UTF-8") << ""
                                          << ""
                                          << ""
                                          << "en_US.UTF-8" << false;
        QTest::newRow("LC_MESSAGES Chinese, LANG English") << ""
                                                           << ""
                                                           << "zh_CN.UTF-8"
                                                           << "en_US.UTF-8" << true;
        QTest::newRow("LC_ALL English, LANG Chinese") << ""
                                                      << "en_US.UTF-8"
                                                      << ""
                                                      << "zh_CN.UTF-8" << false;
        QTest::newRow("LANGUAGE Chinese first") << "zh_CN:en"
                                                << ""
                                                << ""
                                                << "en_US.UTF-8" << true;
        QTest::newRow("LANGUAGE English first") << "en:zh_CN"
                                                << ""
                                                << ""
                                                << "zh_CN.UTF-8" << false;
        QTest::newRow("LANGUAGE Chinese, LC_ALL=C") << "zh_CN"
                                                    << "C"
                                                    << ""
                                                    << "zh_CN.UTF-8" << false;
    }
    void speaksTheUsersLanguage() {
        QFETCH(QString, language);
        QFETCH(QString, all);
        QFETCH(QString, messages);
        QFETCH(QString, lang);
        QFETCH(bool, chinese);
        QProcessEnvironment locale;
        locale.insert(QStringLiteral("LANGUAGE"), language);
        locale.insert(QStringLiteral("LC_ALL"), all);
        locale.insert(QStringLiteral("LC_MESSAGES"), messages);
        locale.insert(QStringLiteral("LANG"), lang);
        const auto text = [](const char16_t* zh, const char* en, bool inChinese) {
            return inChinese ? QString::fromUtf16(zh).toUtf8() : QByteArray(en);
        };

        const Finished help = Run({QStringLiteral("--help")}, locale);
        QCOMPARE(help.exitCode, exit_code::Success);
        QVERIFY2(help.out.startsWith(text(u"用法：vorlena-lookup COMMAND [选项] ARGUMENT...\n",
                                          "Usage: vorlena-lookup COMMAND [options] ARGUMENT...\n",
                                          chinese)),
                 help.out.constData());
        const Finished commandHelp =
            Run({QStringLiteral("report"), QStringLiteral("--help")}, locale);
        QVERIFY2(commandHelp.out.contains(text(u"\n选项：\n", "\nOptions:\n", chinese)),
                 commandHelp.out.constData());
        QVERIFY2(commandHelp.out.contains(text(u"  1：没有类目，2：类目有误（默认）。\n",
                                               "  1: no category (没有类目), 2: wrong", chinese)),
                 commandHelp.out.constData());

        const Finished usage = Run({QStringLiteral("query")}, locale);
        QCOMPARE(usage.exitCode, exit_code::Usage);
        QCOMPARE(usage.error, text(u"vorlena-lookup: query 至少需要一个 URL，给出了 0 个。\n"
                                   u"请运行“vorlena-lookup query --help”查看帮助。\n",
                                   "vorlena-lookup: query takes at least one URL, 0 given.\n"
                                   "Try 'vorlena-lookup query --help'.\n",
                                   chinese));
        // Qt's own complaint about an option, in Qt's own words.
        const Finished missing =
            Run({QStringLiteral("query"), QStringLiteral("--timeout")}, locale);
        QCOMPARE(missing.exitCode, exit_code::Usage);
        QVERIFY2(missing.error.startsWith(text(u"vorlena-lookup: “--timeout”之后缺少值。\n",
                                               "vorlena-lookup: Missing value after '--timeout'.\n",
                                               chinese)),
                 missing.error.constData());
        // A note about the program's own files, from the core below it.
        QTemporaryDir data;
        QVERIFY(QDir().mkpath(data.filePath(u"Vorlena/Vorlena/web/client-cookies"_qs)));
        QProcessEnvironment folderForFile = locale;
        folderForFile.insert(QStringLiteral("XDG_DATA_HOME"), data.path());
        const Finished note = Run({QStringLiteral("--version")}, folderForFile);
        QCOMPARE(note.exitCode, exit_code::Success);
        QVERIFY2(note.error.contains(text(u"是文件夹，不是普通文件：不从中读取 Cookie\n",
                                          "is a folder, not a plain file: no cookies are taken "
                                          "from it\n",
                                          chinese)),
                 note.error.constData());
        // The window's own message, in every language.
        const Finished input = Run({QStringLiteral("query"), QStringLiteral("商品网址")}, locale);
        QCOMPARE(input.error,
                 QString::fromUtf16(u"vorlena-lookup: 输入的商品网址有误，请检查！\n").toUtf8());
    }

    // Programs started at the same time share the kept catalogue: each comes out whole, a
    // later run asks with its validators and takes it for the service's 304, and a
    // republished file shows at once.
    void processesShareTheKeptCatalogue() {
        QTemporaryDir data;
        QVERIFY(CopyTree(QStringLiteral(VORLENA_SERVICE_DATA_DIR), data.path()));
        QString problem;
        StandIn service;
        if (!service.Start(QStringLiteral(VORLENA_SERVICE_PROGRAM),
                           {QStringLiteral("--data"), data.path(), QStringLiteral("--database"),
                            data.filePath(QStringLiteral("reports.sqlite")),
                            QStringLiteral("--verbose")},
                           &problem))
            QSKIP(qPrintable(u"the companion service did not start (a demo running?): " + problem));
        QProcessEnvironment cache;
        cache.insert(QStringLiteral("XDG_CACHE_HOME"), data.filePath(QStringLiteral("cache")));
        const QStringList category = {QStringLiteral("category"), QStringLiteral("57917")};
        const QByteArray path = QString::fromUtf16(u"女装==>连衣裙==>针织连衣裙\n").toUtf8();
        const QByteArray prefix = " /soft/qomra/qomra_f1.txt?t=12413221 ";
        const QByteArray categoryFile = " /soft/qomra/qomra_f2.txt?t=12413221 ";
        const QByteArray prefix304 = prefix + "304";
        const QByteArray category200 = categoryFile + "200";
        const QByteArray category304 = categoryFile + "304";

        std::vector<std::unique_ptr<QProcess>> together;
        for (int i = 0; i < 4; ++i) {
            together.push_back(std::make_unique<QProcess>());
            together.back()->setProcessEnvironment(Environment(cache));
            together.back()->start(QStringLiteral(VORLENA_CLI_PROGRAM), category);
        }
        for (const std::unique_ptr<QProcess>& process : together) {
            QVERIFY(process->waitForFinished(60000));
            QCOMPARE(process->exitCode(), exit_code::Success);
            QCOMPARE(process->readAllStandardOutput(), path);
        }
        // Whichever finished first kept the copy that those after it asked with.
        const QByteArray first = service.TakeOutput(categoryFile, 4);
        QVERIFY2(first.count(category200) >= 1, first.constData());
        QCOMPARE(first.count(category200) + first.count(category304), 4);
        const QDir kept(data.filePath(QStringLiteral("cache/Vorlena/Vorlena/catalogue")));
        QCOMPARE(kept.entryList({QStringLiteral("*.copy")}, QDir::Files).size(), 2);

        const Finished again = Run(category, cache);
        QCOMPARE(again.exitCode, exit_code::Success);
        QCOMPARE(again.out, path);
        const QByteArray second = service.TakeOutput(category304);
        QVERIFY2(second.contains(prefix304) && second.contains(category304), second.constData());

        // The record of 57917 taken out: ASCII bytes never occur inside a two-byte character.
        QFile file(data.filePath(QStringLiteral("soft/qomra/qomra_f2.txt")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QByteArray bytes = file.readAll();
        file.close();
        const qsizetype start = bytes.indexOf("#57917*") + 1;
        QVERIFY(start > 0);
        bytes.remove(start, bytes.indexOf('#', start) + 1 - start);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(bytes), bytes.size());
        file.close();

        const Finished republished = Run(category, cache);
        QCOMPARE(republished.exitCode, exit_code::Negative);
        const QByteArray notFound = QString::fromUtf16(u"没找到该商品类目\n").toUtf8();
        QCOMPARE(republished.out, notFound);
        QVERIFY(service.TakeOutput(category200).contains(category200));
        const Finished afterwards = Run(category, cache);
        QCOMPARE(afterwards.out, notFound);
        QVERIFY(service.TakeOutput(category304).contains(category304));
    }

    // The program on the addresses it was built with, against the stand-in programs.
    void queryAndBatchOnTheBuiltInSettings() {
        QString problem;
        StandIn service;
        const QString database = m_home.filePath(QStringLiteral("reports.sqlite"));
        if (!service.Start(QStringLiteral(VORLENA_SERVICE_PROGRAM),
                           {QStringLiteral("--database"), database}, &problem))
            QSKIP(qPrintable(u"the companion service did not start (a demo running?): " + problem));
        StandIn market;
        if (!market.Start(QStringLiteral(VORLENA_MARKET_PROGRAM), {}, &problem))
            QSKIP(qPrintable(u"the demo marketplace did not start (a demo running?): " + problem));

        const QString domainA = QString::fromUtf16(build_settings::MarketDomainA);
        const QString offer = u"http://" + domainA + u"/offer/628450017301.html";
        const Finished query = Run({QStringLiteral("query"), offer});
        QCOMPARE(query.exitCode, exit_code::Success);
        QCOMPARE(QString::fromUtf8(query.out),
                 QString::fromUtf16(u"商品名：无线蓝牙耳机 入耳式降噪运动耳机 超长续航\n"
                                    u"商品类目：数码电子==>影音设备==>耳机==>蓝牙耳机\n"));

        const Finished json = Run({QStringLiteral("report"), QStringLiteral("--json"), offer});
        QCOMPARE(json.exitCode, exit_code::Success);
        const QJsonObject outcome = QJsonDocument::fromJson(json.out).object();
        QCOMPARE(outcome.value(u"message").toString(), QString::fromUtf16(u"提交网址成功！"));
        QCOMPARE(outcome.value(u"lmid").toString(), QStringLiteral("26616299"));

        const QString output = m_home.filePath(QStringLiteral("batch.xlsx"));
        const Finished batch = Run({QStringLiteral("batch"), QStringLiteral(VORLENA_DEMO_URL_LIST),
                                    QStringLiteral("--output"), output});
        // The demo's restricted offer gives no page without a browser: said, and exit code 1.
        QCOMPARE(batch.exitCode, exit_code::Negative);
        const QByteArray noPage = "vorlena-lookup: no page for " +
                                  (u"http://" + domainA + u"/offer/628450017307.html\n").toUtf8();
        QVERIFY2(batch.error.contains(noPage), batch.error.constData());
        QCOMPARE(QString::fromUtf8(batch.out), QDir::toNativeSeparators(output) + u'\n');
        QVERIFY(QFileInfo(output).size() > 0);
        QVERIFY(batch.error.contains(
            QString::fromUtf16(u"共查询8个商品，正在查询第1个商品\n").toUtf8()));
        // Nothing of the run landed outside the throwaway home.
        QVERIFY(!QFileInfo::exists(m_home.filePath(QStringLiteral("Documents"))));
    }

    // A plain query runs on the core alone: no Qt Gui, Widgets or WebEngine library is linked
    // or loaded (the dynamic loader's own record, which sees plug-ins too); a page that only a
    // browser reaches goes through the helper process, and what Qt or the engine print never
    // reaches standard error.
    void commandLineRunsOnTheCoreAlone() {
#ifndef Q_OS_LINUX
        QSKIP("reads the Linux dynamic loader's record");
#endif
        QString problem;
        StandIn service;
        if (!service.Start(QStringLiteral(VORLENA_SERVICE_PROGRAM),
                           {QStringLiteral("--database"),
                            m_home.filePath(QStringLiteral("core-reports.sqlite"))},
                           &problem))
            QSKIP(qPrintable(u"the companion service did not start (a demo running?): " + problem));
        StandIn market;
        if (!market.Start(QStringLiteral(VORLENA_MARKET_PROGRAM), {}, &problem))
            QSKIP(qPrintable(u"the demo marketplace did not start (a demo running?): " + problem));

        const QRegularExpression desktopLibrary(QStringLiteral("libQt6(Gui|Widgets|WebEngine)"));
        QProcess ldd;
        ldd.start(QStringLiteral("ldd"), {QStringLiteral(VORLENA_CLI_PROGRAM)});
        QVERIFY(ldd.waitForFinished(30000));
        const QString linked = QString::fromUtf8(ldd.readAllStandardOutput());
        QVERIFY2(linked.contains(u"libQt6Core"), qPrintable(linked));
        QVERIFY2(!linked.contains(desktopLibrary), qPrintable(linked));

        const QString domainA = QString::fromUtf16(build_settings::MarketDomainA);
        const QString domainB = QString::fromUtf16(build_settings::MarketDomainB);
        QTemporaryDir loaderLog;
        QProcessEnvironment loader;
        loader.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("files"));
        loader.insert(QStringLiteral("LD_DEBUG_OUTPUT"), loaderLog.filePath(QStringLiteral("ld")));
        const Finished query = Run(
            {QStringLiteral("query"), u"http://" + domainA + u"/offer/628450017301.html"}, loader);
        QCOMPARE(query.exitCode, exit_code::Success);
        QString loaded;
        const QStringList logs = QDir(loaderLog.path()).entryList(QDir::Files);
        for (const QString& name : logs) {
            QFile log(loaderLog.filePath(name));
            QVERIFY(log.open(QIODevice::ReadOnly));
            loaded += QString::fromUtf8(log.readAll());
        }
        QVERIFY2(loaded.contains(u"libQt6Network"), "the loader's record is empty");
        const QRegularExpressionMatch match = desktopLibrary.match(loaded);
        QVERIFY2(!match.hasMatch(), qPrintable(match.captured()));

        // Demo offer 308 reaches the product only through a script: the helper resolves it,
        // offscreen, with the same lines as the window, and its engine's talk stays out of
        // standard error.
        const Finished redirect =
            Run({QStringLiteral("query"), u"http://" + domainB + u"/offer/628450017308.html"});
        QCOMPARE(redirect.exitCode, exit_code::Success);
        QCOMPARE(QString::fromUtf8(redirect.out),
                 QString::fromUtf16(u"商品名：USB-C 快充数据线 1m 尼龙编织\n"
                                    u"商品类目：数码电子==>手机配件==>数据线\n"));
        QVERIFY2(redirect.error.isEmpty(), redirect.error.constData());

        // With --verbose the engine's own report comes through.
        const Finished verbose = Run({QStringLiteral("query"), QStringLiteral("--verbose"),
                                      u"http://" + domainB + u"/offer/628450017308.html"});
        QCOMPARE(verbose.exitCode, exit_code::Success);
        QVERIFY2(!verbose.error.isEmpty(), "nothing on standard error with --verbose");
    }

    // Without a converter for code page 936 the program says so and fetches nothing: every
    // Chinese text of a page would come out wrong.
    void refusesWithoutTheConverter_data() {
        QTest::addColumn<QString>("command");
        QTest::newRow("query") << "query";
        QTest::newRow("batch") << "batch";
    }
    void refusesWithoutTheConverter() {
#ifndef Q_OS_LINUX
        QSKIP("takes the converter away through the Linux dynamic loader");
#elif !defined(VORLENA_NO_CONVERTER_LIBRARY)
        QFAIL("built without ICU's headers (libicu-dev): the converter cannot be taken away");
#else
        QFETCH(QString, command);
        TestHttpServer page;
        QVERIFY(page.Listen());
        const QByteArray path = OfferPath();
        page.Route(path, TestResponse::Ok("<title>\xD6\xD0\xCE\xC4</title>"));
        const QString address = page.BaseUrl() + QString::fromUtf8(path);
        QTemporaryDir folder;
        QStringList arguments{command, address};
        if (command == u"batch") {
            const QString list = WriteList(folder, address);
            QVERIFY(!list.isEmpty());
            arguments = {command, list, QStringLiteral("--output"),
                         folder.filePath(QStringLiteral("out.xlsx"))};
        }
        QProcessEnvironment preload;
        preload.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(VORLENA_NO_CONVERTER_LIBRARY));
        const Finished finished = Run(arguments, preload);
        QCOMPARE(finished.exitCode, exit_code::Usage);
        QCOMPARE(finished.out, QByteArray());
        QCOMPARE(QString::fromUtf8(finished.error),
                 u"vorlena-lookup: 找不到代码页936（GBK）的转换器，程序不能运行。\n"_qs);
        QVERIFY(page.RequestsFor(path).isEmpty());
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files),
                 command == u"batch" ? QStringList{u"list.txt"_qs} : QStringList());
#endif
    }

    // A signal while a page is being fetched: the run unwinds and says so, with 128 + N.
    void signalEndsARunWithoutAResult_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("signal");
#ifdef Q_OS_UNIX
        QTest::newRow("query, Ctrl+C") << "query" << int(SIGINT);
        QTest::newRow("report, terminated") << "report" << int(SIGTERM);
        QTest::newRow("batch, terminal closed") << "batch" << int(SIGHUP);
#endif
    }
    void signalEndsARunWithoutAResult() {
#ifndef Q_OS_UNIX
        QSKIP("signals are a Unix matter; the console handler serves Windows");
#else
        QFETCH(QString, command);
        QFETCH(int, signal);
        // An offer page that never answers, on an address the URL list filter takes: for the
        // batch, the marketplace's own host and port, which the program was built with.
        TestHttpServer page;
        if (command == u"batch") {
            const QUrl market(u"http://"_qs + QString::fromUtf16(build_settings::MarketDomainA));
            if (!page.Listen(QHostAddress(market.host()), quint16(market.port())))
                QSKIP("the marketplace's address is taken (a demo running?)");
        } else {
            QVERIFY(page.Listen());
        }
        const QByteArray path = OfferPath();
        page.Route(path, TestResponse::Stall());
        const QString address = page.BaseUrl() + QString::fromUtf8(path);
        QTemporaryDir folder;
        const QString output = folder.filePath(QStringLiteral("out.xlsx"));
        // A run cut short says so in its name.
        const QString rows = folder.filePath(QStringLiteral("out_未完成.xlsx"));
        QStringList arguments{command, address};
        if (command == u"batch") {
            const QString list = WriteList(folder, address);
            QVERIFY(!list.isEmpty());
            arguments = {command, list, QStringLiteral("--output"), output};
        }

        QProcess process;
        process.setProcessEnvironment(Environment(QProcessEnvironment()));
        process.start(QStringLiteral(VORLENA_CLI_PROGRAM), arguments);
        QVERIFY(process.waitForStarted(10000));
        QTRY_VERIFY_WITH_TIMEOUT(!page.RequestsFor(path).isEmpty(), 60000);
        QCOMPARE(::kill(pid_t(process.processId()), signal), 0);
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 128 + signal);
        QCOMPARE(process.readAllStandardOutput(), QByteArray());
        const QByteArray error = process.readAllStandardError();
        QVERIFY2(error.contains("vorlena-lookup: interrupted"), error.constData());
        if (command == u"batch") {
            const QByteArray said =
                (u"interrupted after 0 of 1 addresses; the rows collected are in " +
                 QDir::toNativeSeparators(rows))
                    .toUtf8();
            QVERIFY2(error.contains(said), error.constData());
            // The rows (the headers) are beside the target, the address not reached listed
            // for the next run, and no scratch folder is left.
            QVERIFY(QFileInfo(rows).size() > 0);
            QCOMPARE(QDir(folder.path())
                         .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                     (QStringList{u"list.txt"_qs, u"out_未完成.txt"_qs, u"out_未完成.xlsx"_qs}));
        }
#endif
    }

    // The program's own files as a crash or a script may leave them: a pipe where the cookie
    // file goes neither holds the run up in its opening nor deafens it to SIGTERM, and is said
    // once; a lock that another process keeps ends the last save at once on SIGTERM.
    void ownFilesHoldNoRunUp_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("pipe at the cookie file's place") << "pipe";
        QTest::newRow("cookie file's lock kept by another process") << "lock";
    }
    void ownFilesHoldNoRunUp() {
#ifndef Q_OS_UNIX
        QSKIP("signals and named pipes are a Unix matter; the console handler serves Windows");
#else
        QFETCH(QString, kind);
        const QString web = m_home.filePath(QStringLiteral("data/Vorlena/Vorlena/web"));
        const QString cookies = web + u"/client-cookies";
        QVERIFY(QDir().mkpath(web));
        QFile::remove(cookies);
        TestHttpServer page;
        QVERIFY(page.Listen());
        const QByteArray path = OfferPath();
        QLockFile held(cookies + u".lock");
        if (kind == u"pipe") {
            QVERIFY(MakePipe(cookies));
            page.Route(path, TestResponse::Stall());
        } else {
            QVERIFY(held.tryLock(0));
            TestResponse answer = TestResponse::Ok("<html></html>");
            answer.headers.append(
                {QByteArray("Set-Cookie"), QByteArray("seen=1; Max-Age=3600; Path=/")});
            page.Route(path, answer);
        }
        QProcess process;
        process.setProcessEnvironment(Environment(QProcessEnvironment()));
        // Far longer than the run may take: the save's wait for the lock may last this long.
        process.start(
            QStringLiteral(VORLENA_CLI_PROGRAM),
            {u"query"_qs, u"--timeout"_qs, u"600"_qs, page.BaseUrl() + QString::fromUtf8(path)});
        QVERIFY(process.waitForStarted(10000));
        QTRY_VERIFY_WITH_TIMEOUT(!page.RequestsFor(path).isEmpty(), 60000);
        if (kind == u"lock") // the results are out: the run is at its last save
            QTRY_VERIFY_WITH_TIMEOUT(
                process.bytesAvailable() > 0 && process.peek(4096).count('\n') >= 2, 60000);
        QCOMPARE(::kill(pid_t(process.processId()), SIGTERM), 0);
        const bool ended = process.waitForFinished(30000);
        if (!ended)
            process.kill();
        QFile::remove(cookies);
        QVERIFY(ended);
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 128 + SIGTERM);
        const QByteArray error = process.readAllStandardError();
        const QByteArray name = QFile::encodeName(cookies);
        const QByteArray said =
            kind == u"pipe"
                ? QByteArray("vorlena-lookup: the cookie file " + name +
                             " is a pipe, not a plain file")
                : QByteArray("vorlena-lookup: the cookies could not be saved in " + name);
        QVERIFY2(error.count(said) == 1, error.constData());
#endif
    }

    // A pipe and a link to /dev/zero where the kept catalogue files go: the command neither
    // hangs nor runs out of memory, fetches both files whole and keeps them as plain files.
    void keptCopiesThatAreNoFilesAreFetchedWhole() {
#ifndef Q_OS_UNIX
        QSKIP("named pipes and /dev/zero are a Unix matter");
#else
        QTemporaryDir data;
        QVERIFY(CopyTree(QStringLiteral(VORLENA_SERVICE_DATA_DIR), data.path()));
        QString problem;
        StandIn service;
        if (!service.Start(QStringLiteral(VORLENA_SERVICE_PROGRAM),
                           {QStringLiteral("--data"), data.path(), QStringLiteral("--database"),
                            data.filePath(QStringLiteral("reports.sqlite"))},
                           &problem))
            QSKIP(qPrintable(u"the companion service did not start (a demo running?): " + problem));
        QProcessEnvironment cache;
        cache.insert(QStringLiteral("XDG_CACHE_HOME"), data.filePath(QStringLiteral("cache")));
        const QStringList category = {QStringLiteral("category"), QStringLiteral("57917")};
        const QByteArray path = QString::fromUtf16(u"女装==>连衣裙==>针织连衣裙\n").toUtf8();
        QCOMPARE(Run(category, cache).out, path);
        const QDir kept(data.filePath(QStringLiteral("cache/Vorlena/Vorlena/catalogue")));
        const QStringList copies = kept.entryList({QStringLiteral("*.copy")}, QDir::Files);
        QCOMPARE(copies.size(), 2);
        QVERIFY(QFile::remove(kept.filePath(copies.at(0))));
        QVERIFY(MakePipe(kept.filePath(copies.at(0))));
        QVERIFY(QFile::remove(kept.filePath(copies.at(1))));
        QVERIFY(QFile::link(u"/dev/zero"_qs, kept.filePath(copies.at(1))));

        const Finished again = Run(category, cache);
        QCOMPARE(again.exitCode, exit_code::Success);
        QCOMPARE(again.out, path);
        QVERIFY2(again.error.count("is a pipe, not a kept copy: removed") == 1,
                 again.error.constData());
        QVERIFY2(again.error.count("is a link, not a kept copy: removed") == 1,
                 again.error.constData());
        for (const QString& copy : copies)
            QVERIFY2(QFileInfo(kept.filePath(copy)).isFile() &&
                         !QFileInfo(kept.filePath(copy)).isSymLink(),
                     qPrintable(copy));
#endif
    }

    // A closed pipe ends the run at once, as SIGPIPE ends a Unix program: status 141, no
    // message, and no address fetched after it.
    void closedPipeEndsTheRunAtOnce() {
#ifndef Q_OS_UNIX
        QSKIP("a pipe closed under a running program is a Unix matter here");
#else
        TestHttpServer page;
        QVERIFY(page.Listen());
        const QByteArray path = OfferPath();
        TestResponse slow = TestResponse::Ok("<html></html>");
        slow.delayMs = 150; // forty of them would take six seconds
        page.Route(path, slow);
        QByteArray addresses;
        for (int i = 0; i < 40; ++i)
            addresses += page.BaseUrl().toUtf8() + path + "\n";

        QTemporaryDir folder;
        const QString list = folder.filePath(u"addresses"_qs);
        QFile file(list);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(addresses);
        file.close();
        // `head -2` reads two lines and closes the pipe; bash reports the program's status.
        QProcess shell;
        shell.setProcessEnvironment(Environment(QProcessEnvironment()));
        shell.start(u"bash"_qs, {u"-c"_qs,
                                 u"\"$0\" query - < \"$1\" | head -2 > /dev/null; "
                                 u"echo \"status ${PIPESTATUS[0]}\""_qs,
                                 QStringLiteral(VORLENA_CLI_PROGRAM), list});
        QVERIFY(shell.waitForStarted(10000));
        QTRY_VERIFY_WITH_TIMEOUT(shell.state() == QProcess::NotRunning, 60000);
        QCOMPARE(shell.readAllStandardOutput(), QByteArray("status 141\n"));
        // No stand-ins run here: the silent service is said, the pipe is not.
        const QByteArray error = shell.readAllStandardError();
        QVERIFY2(!error.contains("interrupted") && !error.contains("standard output"),
                 error.constData());
        // Each address asks twice (its page holds no offer); all forty would ask 80 times.
        QVERIFY2(page.RequestsFor(path).size() < 20,
                 qPrintable(QString::number(page.RequestsFor(path).size())));
#endif
    }

    // Results that do not reach standard output are an error, said on standard error.
    void writeErrorOnStandardOutputFails_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("help") << QStringList{u"--help"_qs};
        QTest::newRow("version") << QStringList{u"--version"_qs};
        QTest::newRow("command help") << QStringList{u"search"_qs, u"--help"_qs};
    }
    void writeErrorOnStandardOutputFails() {
#ifndef Q_OS_LINUX
        QSKIP("/dev/full is Linux's");
#else
        QFETCH(QStringList, arguments);
        QProcess process;
        process.setProcessEnvironment(Environment(QProcessEnvironment()));
        process.setStandardOutputFile(u"/dev/full"_qs);
        process.start(QStringLiteral(VORLENA_CLI_PROGRAM), arguments);
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 1);
        const QByteArray error = process.readAllStandardError();
        QVERIFY2(error.startsWith("vorlena-lookup: standard output could not be written (No "
                                  "space left on device)"),
                 error.constData());
#endif
    }
};

QTEST_GUILESS_MAIN(CliProgramTest)
#include "CliProgramTest.moc"
