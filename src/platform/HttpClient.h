// The application's one HTTP client: one connection pool, one cookie jar, one user agent.
#pragma once

#include "platform/SystemProxyFactory.h"
#include "platform/Timing.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>
#include <QUrl>

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QList>
#include <QPointer>

#include <chrono>
#include <functional>
#include <memory>

class ClientCookieFile;
class KeptCopies;
class SharedCookieJar;
class Shutdown;

class HttpClient : public QObject {
    Q_OBJECT
public:
    enum class Proxy { System, None };

    HttpClient(QString userAgent, Proxy proxy, QObject* parent = nullptr);
    // The system's proxy as `lookup` gives it, each address's first request waiting at most
    // `wait` for the answer (Proxy::System with the system's own lookup and the usual wait).
    HttpClient(QString userAgent, SystemProxyFactory::Lookup lookup, std::chrono::milliseconds wait,
               QObject* parent = nullptr);
    ~HttpClient() override;

    // A GET as a browser would send it: redirects followed, cookies from the shared jar. A
    // request started early for the same address is handed out instead of a new one.
    QNetworkReply* Get(const QUrl& url) { return Get(url, std::chrono::milliseconds::max()).reply; }

    struct Sent {
        QNetworkReply* reply = nullptr;
        QDeadlineTimer deadline; // `limit` from the request's own sending
        bool late = false;       // answered, but only after `limit`: as if it had timed out
    };
    // The same, with a limit that runs from the sending: a request started early has used
    // part of it already, and may have used it all.
    Sent Get(const QUrl& url, std::chrono::milliseconds limit);

    using UrlMatch = std::function<bool(const QUrl&)>;
    // Starts a GET before its turn (the command line overlaps requests that do not depend on
    // each other); the first Get that `matches` (by default: the same address) takes it. At
    // most a few run at once, and never so many for one host that a request of the current
    // step would wait for a connection; the rest wait in line.
    void Prefetch(const QUrl& url, UrlMatch matches = {});
    // Sends again, with the jar as it is now, what was started early and not taken yet.
    void RestartPrefetches();
    void DropPrefetches();
    // Drops what was started early for an address that `matches` and was not taken: a step
    // that has passed will not take it, and it would hold a connection.
    void DropPrefetches(const UrlMatch& matches);

    // How much of one answer a reply holds before it stops reading from the connection: one
    // byte past the fetch's cap, so a reply started early and not taken yet never grows past
    // it, and the fetch that takes it sees an answer too large.
    void SetAnswerLimit(qint64 bytes) { m_answerLimit = bytes; }

    // Keeps the answers of `addresses` in `folder` between runs (KeptCopies): their requests
    // carry the kept copy's validators, and ReadBody answers a 304 with that copy. Once only.
    // Its lock waits end at once on `shutdown`.
    void KeepCopies(const QString& folder, const QList<QUrl>& addresses, Shutdown& shutdown);
    const KeptCopies* Copies() const { return m_copies.get(); }
    // The body of a finished reply. For a kept address a 304 brings the copy that its request
    // was sent with (nothing when it was sent without one), and a 200 replaces the copy, or
    // drops it when the answer carries no validator or may not be stored.
    QByteArray ReadBody(QNetworkReply& reply);

    QNetworkAccessManager& Manager() { return m_manager; }

    // The jar that reports its changes (the web profile and the cookie file follow it); made
    // on first use, taking over what the client holds already.
    SharedCookieJar& Jar();

    // Keeps the cookies in `path`, the file that the program's processes share. Once only.
    // A save's wait for its lock ends at once on `shutdown`. The client keeps the file up to
    // date itself: every request takes in what other processes saved, and what this process
    // set or dropped is saved as soon as no request is under way (a change made between
    // requests, such as one from the browser program, at the next turn of the event loop), so
    // a process started after a command finds that command's cookies.
    void UseCookieFile(const QString& path, Shutdown& shutdown);
    ClientCookieFile* CookieFile() const { return m_cookieFile.get(); }
    // No-ops without a cookie file. True when the file brought changes.
    bool RefreshCookies();
    void SaveCookies();

    // The limit of the fetches that the cookie file and the kept copies serve (a minute, or
    // the command line's --timeout): no wait for their locks runs longer, and a kept copy's
    // wait is shorter still when its request has less time.
    void SetLockLimit(std::chrono::milliseconds fetchLimit);

private:
    struct Early {
        quint64 serial = 0; // found again after a send, during which handlers may run
        QUrl url;
        UrlMatch matches;
        bool sending = false;
        QNetworkReply* reply = nullptr; // none while waiting in line
        QElapsedTimer sent;
        std::shared_ptr<qint64> answeredAfterMs; // -1 until it has finished
    };
    QNetworkReply* Send(const QUrl& url, std::chrono::milliseconds limit);
    void StartWaitingPrefetches();
    qsizetype EarlyIndex(quint64 serial) const;
    bool IsIdle(); // no request under way
    void OnSettled();
    void SaveUnsavedCookies();

    QNetworkAccessManager m_manager;
    QList<Early> m_early;
    quint64 m_serials = 0;
    std::chrono::milliseconds m_lockLimit = Timing().normalFetch;
    QString m_userAgent;
    qint64 m_answerLimit = Timing().maxAnswerBytes;
    std::unique_ptr<ClientCookieFile> m_cookieFile;
    std::unique_ptr<KeptCopies> m_copies;
    QList<QPointer<QNetworkReply>> m_underWay; // sent; some may have finished or gone since
    bool m_saveQueued = false;
};
