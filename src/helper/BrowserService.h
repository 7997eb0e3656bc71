// The browser program's side of the protocol: the browser window, the hidden page and the web
// profile of one front end, driven by its requests and reporting what the window did.
#pragma once

#include "fetch/BrowserProtocol.h"
#include "platform/LinkOpener.h"
#include "platform/Prompts.h"
#include "platform/Shutdown.h"
#include "session/SessionFields.h"

#include <QObject>

#include <functional>
#include <memory>

class BrowserWindow;
class HiddenPageResolver;
class HttpClient;
class WebProfile;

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
    // The front end has gone: the window closes (nobody takes its capture) and the service ends.
    void EndOfInput();

Q_SIGNALS:
    // The service is over: 0 when the front end ended it, 2 when it broke the protocol.
    void finished(int code);

private:
    void OnLine(const QByteArray& line);
    void Hello(qint64 id, const QJsonObject& params);
    void Show(qint64 id, const QJsonObject& params);
    void Close(qint64 id);
    void Resolve(qint64 id, const QJsonObject& params);
    void Refuse(const QString& problem);
    void SaveCookies();

    Write m_write;
    std::function<void(const QString&)> m_complain;
    Prompts& m_prompts;
    LinkOpener& m_links;
    Shutdown& m_shutdown;
    std::unique_ptr<BrowserLineReader> m_reader;
    bool m_over = false;

    Settings m_settings;
    Timing m_timing;
    SessionFields m_session; // the window's copy of the front end's fields
    std::unique_ptr<HttpClient> m_http;
    std::unique_ptr<WebProfile> m_web;
    std::unique_ptr<BrowserWindow> m_window;
    std::unique_ptr<HiddenPageResolver> m_resolver;
};
