// What the web tests share: a main that can start the web engine, a throwaway profile on the
// test's own HTTP client, and a way to act as the user while a hand-off waits.
#pragma once

#include "browser/BrowserWindow.h"
#include "browser/Form4.h"
#include "session/SessionFields.h"
#include "support/TestHttpServer.h"
#include "support/TestRig.h"
#include "support/WebTestMain.h"
#include "web/WebProfile.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebEngineView>
#include <QWindow>

#include <functional>
#include <memory>

struct WebRig : TestRig {
    QTemporaryDir folder;
    WebProfile web;

    WebRig()
        : web(folder.path() + QStringLiteral("/web"), settings.userAgent, http) {
        folder.setAutoRemove(false); // the engine may still write there: the main removes it
        // The profile's cookies between runs, as the browser program keeps them.
        http.UseCookieFile(ClientCookieFilePath(folder.path() + QStringLiteral("/web")), shutdown);
    }
};

// QTest::qWaitFor can stay inside one processEvents call while the web engine keeps posting
// events, so the condition is checked in short steps.
template <typename Condition> bool Eventually(Condition condition, int timeoutMs = 10000) {
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(10);
    }
    return true;
}

inline QPushButton* Button(QWidget* window, const char* name) {
    return window->findChild<QPushButton*>(QString::fromLatin1(name));
}

inline QWebEngineView* View(QWidget* window) {
    return window->findChild<QWebEngineView*>(QStringLiteral("WebBrowser1"));
}

// The window's save button is enabled by its first completed download.
inline bool Downloaded(QWidget* window) {
    return window && window->isVisible() && Button(window, "Command2")->isEnabled();
}

// What the title bar's close box does: a close event from the window system.
inline void PressCloseBox(QWidget* window) {
    QCloseEvent event;
    QCoreApplication::sendEvent(window->windowHandle(), &event);
}

// Runs `act` once the browser window shows a completed download: the user, during a wait.
inline void WhenDownloaded(BrowserWindow& browser, QObject* context,
                           std::function<void(Form4&)> act) {
    auto* poll = new QTimer(context);
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, context, [poll, &browser, act] {
        Form4* window = browser.Window();
        if (!Downloaded(window))
            return;
        poll->stop();
        poll->deleteLater();
        act(*window);
    });
    poll->start();
}

inline QByteArray Html(const QByteArray& body) {
    return "<!DOCTYPE html><html><head><title>t</title></head><body>" + body + "</body></html>";
}

inline TestResponse WithCookie(TestResponse response, const QByteArray& setCookie) {
    response.headers.append(qMakePair(QByteArrayLiteral("Set-Cookie"), setCookie));
    return response;
}
