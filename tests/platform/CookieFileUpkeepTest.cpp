// The HTTP client keeps the shared cookie file up to date itself: what its fetches were given is
// in the file once no request is under way, and a change made between requests soon after,
// with no front end asking and no timer in between.
#include "platform/ClientCookieFile.h"
#include "platform/HttpClient.h"
#include "platform/SharedCookieJar.h"
#include "platform/Shutdown.h"
#include "support/TestHttpServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QNetworkCookie>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

using namespace std::chrono_literals;

QByteArray Read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TestResponse Setting(const QByteArray& cookie) {
    TestResponse response = TestResponse::Ok("page");
    response.headers << qMakePair(QByteArrayLiteral("Set-Cookie"),
                                  cookie + "; Max-Age=3600; Path=/");
    return response;
}

} // namespace

class CookieFileUpkeepTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    TestHttpServer m_server;
    int m_files = 0;

    QString NextFile() { return m_home.filePath(u"web%1/cookies"_qs.arg(++m_files)); }
    Shutdown m_shutdown;

    // A client whose file would be saved by its own gathering only after an hour.
    void UseFile(HttpClient& http, const QString& path) {
        http.UseCookieFile(path, m_shutdown);
        http.CookieFile()->SetSaveDelay(1h);
    }

private Q_SLOTS:
    void initTestCase() {
        qputenv("no_proxy", "*");
        QVERIFY(m_home.isValid());
        QVERIFY(m_server.Listen());
        m_server.Route("/a", Setting("a=1"));
        m_server.Route("/b", Setting("b=2"));
        m_server.Route("/stall", TestResponse::Stall());
    }

    // The reply's reader finds the file saved when it learns that the reply has finished.
    void savedWhenTheLastRequestEnds() {
        const QString path = NextFile();
        HttpClient http(u"test"_qs, HttpClient::Proxy::None);
        UseFile(http, path);
        QNetworkReply* reply = http.Get(QUrl(m_server.BaseUrl() + u"/a"));
        QByteArray seen;
        connect(reply, &QNetworkReply::finished, this, [&] { seen = Read(path); });
        QVERIFY(QTest::qWaitFor([&] { return reply->isFinished(); }, 10000));
        QVERIFY2(seen.contains("a=1"), seen.constData());
        delete reply;
    }

    // While another request is under way the changes wait for it: one save for a burst.
    void oneSaveWhileRequestsOverlap() {
        const QString path = NextFile();
        HttpClient http(u"test"_qs, HttpClient::Proxy::None);
        UseFile(http, path);
        QNetworkReply* stalled = http.Get(QUrl(m_server.BaseUrl() + u"/stall"));
        QNetworkReply* reply = http.Get(QUrl(m_server.BaseUrl() + u"/b"));
        QVERIFY(QTest::qWaitFor([&] { return reply->isFinished(); }, 10000));
        QVERIFY(http.CookieFile()->HasUnsaved());
        QVERIFY(!Read(path).contains("b=2"));
        stalled->abort(); // the last request under way ends
        QVERIFY2(Read(path).contains("b=2"), Read(path).constData());
        delete stalled;
        delete reply;
    }

    // Another process's lock on the file holds no fetch up: the save after it waits for no
    // lock, says nothing, and the changes go with the next save once the lock is free.
    void lockHeldElsewhereHoldsNoFetchUp() {
        const QString path = NextFile();
        HttpClient http(u"test"_qs, HttpClient::Proxy::None);
        http.SetLockLimit(1h);
        UseFile(http, path);
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        auto held = std::make_unique<QLockFile>(path + u".lock");
        QVERIFY(held->tryLock(0));
        QElapsedTimer clock;
        clock.start();
        QNetworkReply* first = http.Get(QUrl(m_server.BaseUrl() + u"/a"));
        QVERIFY(QTest::qWaitFor([&] { return first->isFinished(); }, 10000));
        QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(http.CookieFile()->HasUnsaved());
        held.reset();
        QNetworkReply* second = http.Get(QUrl(m_server.BaseUrl() + u"/b"));
        QVERIFY(QTest::qWaitFor([&] { return second->isFinished(); }, 10000));
        const QByteArray saved = Read(path);
        QVERIFY2(saved.contains("a=1") && saved.contains("b=2"), saved.constData());
        delete first;
        delete second;
    }

    // A cookie put into the jar between requests, as the browser program's messages do.
    void changeBetweenRequestsIsSavedSoon() {
        const QString path = NextFile();
        HttpClient http(u"test"_qs, HttpClient::Proxy::None);
        UseFile(http, path);
        QNetworkCookie cookie("fromTheBrowser", "1");
        cookie.setDomain(u"127.0.0.1"_qs);
        cookie.setPath(u"/"_qs);
        cookie.setExpirationDate(QDateTime::currentDateTimeUtc().addDays(1));
        QVERIFY(http.Jar().insertCookie(cookie));
        QVERIFY(QTest::qWaitFor([&] { return Read(path).contains("fromTheBrowser=1"); }, 10000));
        QVERIFY(!http.CookieFile()->HasUnsaved());
    }
};

QTEST_GUILESS_MAIN(CookieFileUpkeepTest)
#include "CookieFileUpkeepTest.moc"
