#include "BuildSettings.h"
#include "cli/ExitCodes.h"
#include "platform/CodePage936.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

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
    ~StandIn() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }

private:
    QProcess m_process;
};

} // namespace

// The installed program as a user runs it: its own settings, real standard streams.
class CliProgramTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;

    Finished Run(const QStringList& arguments) {
        QProcess process;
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
        process.setProcessEnvironment(environment);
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
        QCOMPARE(batch.exitCode, exit_code::Success);
        QCOMPARE(QString::fromUtf8(batch.out), QDir::toNativeSeparators(output) + u'\n');
        QVERIFY(QFileInfo(output).size() > 0);
        QVERIFY(batch.error.contains(
            QString::fromUtf16(u"共查询8个商品，正在查询第1个商品\n").toUtf8()));
        // Nothing of the run landed outside the throwaway home.
        QVERIFY(!QFileInfo::exists(m_home.filePath(QStringLiteral("Documents"))));
    }
};

QTEST_GUILESS_MAIN(CliProgramTest)
#include "CliProgramTest.moc"
