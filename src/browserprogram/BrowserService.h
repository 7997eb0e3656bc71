// The browser program's side of the protocol: the browser window, the hidden page and the web
// profile of one front end, driven by its requests and reporting what the window did.
#pragma once

#include "browserline/BrowserProtocol.h"
#include "platform/LinkOpener.h"
#include "platform/Prompts.h"
#include "platform/Shutdown.h"
#include "session/SessionFields.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>

class BrowserWindow;
class CookieChanges;
class HiddenPageResolver;
class HttpClient;
class WebProfile;

// No request waits inside its handler: each starts its work and returns to the event loop, and
// its reply goes out on the engine's signals or on its limit's timer. What one engine part
// cannot do twice at once waits its turn: the window's requests (show, handOff, close) in one
// line, the hidden page's resolutions in another.
class BrowserService : public QObject {
    Q_OBJECT
public:
    using Write = std::function<void(const QByteArray& line)>;
    // `complain`: a line the front end should not have sent, said once on standard error.
    BrowserService(Write write, std::function<void(const QString&)> complain, Prompts& prompts,
                   LinkOpener& links, Shutdown& shutdown, QObject* parent = nullptr);
    ~BrowserService() override; // the window and the page go before the profile

    // Bytes from the front end, in any pieces.
    void Receive(const QByteArray& bytes);
    // The front end has gone: the window closes (nobody takes its capture) and the service ends,
    // whatever it was doing.
    void EndOfInput();

Q_SIGNALS:
    // The service is over: 0 when the front end ended it, 2 when it broke the protocol.
    void finished(int code);

private:
    struct Request {
        qint64 id = 0;
        QString method;
        QJsonObject params;
    };
    void OnLine(const QByteArray& line);
    void Hello(qint64 id, const QJsonObject& params, const QJsonObject& cookies);
    void NextWindowRequest();
    void NextPageRequest();
    void Show(const Request& request);
    void HandOff(const Request& request);
    void OnWindowClosed();
    void Reply(qint64 id, const QJsonObject& result = {});
    void ReplyError(qint64 id, const QString& message);
    void Event(const QString& name, const QJsonObject& body = {});
    void Refuse(const QString& problem);
    void TakeFields(const QJsonObject& params);

    Write m_write;
    std::function<void(const QString&)> m_complain;
    Prompts& m_prompts;
    LinkOpener& m_links;
    Shutdown& m_shutdown;
    std::unique_ptr<BrowserLineReader> m_reader;
    bool m_over = false;

    Settings m_settings;
    Timing m_timing;
    SessionFields m_session;            // the window's copy of the front end's fields
    std::unique_ptr<HttpClient> m_http; // holds the profile's cookies as a jar, fetches nothing
    std::unique_ptr<CookieChanges> m_cookies;
    std::unique_ptr<WebProfile> m_web;
    std::unique_ptr<BrowserWindow> m_window;
    std::unique_ptr<HiddenPageResolver> m_resolver;

    QList<Request> m_windowRequests; // in their turn
    QList<Request> m_pageRequests;
    qint64 m_closeId = 0;   // the close whose closing is under way
    qint64 m_handOffId = 0; // the hand-off that the next closing answers
    QTimer m_handOffLimit;
    bool m_cookiesPosted = false;
};
