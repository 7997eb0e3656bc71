// The browser program's window and hidden page in the test's own process, as the page fetch
// sees a browser window and a resolver.
#pragma once

#include "browser/BrowserWindow.h"
#include "fetch/BrowserWindowHost.h"
#include "platform/Wait.h"
#include "session/Resolver.h"
#include "web/HiddenPageResolver.h"

// The closing is awaited on this process's session fields, which the window writes.

class InProcessBrowserWindow : public BrowserWindowHost {
public:
    explicit InProcessBrowserWindow(BrowserWindow& window)
        : m_window(window) {
        connect(&window, &BrowserWindow::browserWindowClosed, this,
                &BrowserWindowHost::browserWindowClosed);
    }

    void ShowBrowserWindow() override { m_window.ShowBrowserWindow(); }

    HandOffResult ShowUntilClosed(SessionFields& session, Shutdown& shutdown,
                                  QDeadlineTimer deadline) override {
        ShowBrowserWindow();
        Wait wait(shutdown);
        wait.WakeOn(this, &BrowserWindowHost::browserWindowClosed);
        const WaitOutcome outcome =
            wait.Until([&session] { return session.BrowserClosed == u"ieok"; }, deadline);
        if (outcome == WaitOutcome::ShuttingDown)
            return {QString(), HandOffEnd::ShuttingDown};
        if (outcome == WaitOutcome::TimedOut)
            return {QString(), HandOffEnd::TimedOut};
        return {session.CapturedPageHtml, HandOffEnd::Closed};
    }

private:
    BrowserWindow& m_window;
};

class InProcessResolver : public Resolver {
public:
    explicit InProcessResolver(HiddenPageResolver& page)
        : m_page(page) {}
    std::optional<QString> ResolveThroughBrowser(const QString& address) override {
        return m_page.ResolveThroughBrowser(address);
    }

private:
    HiddenPageResolver& m_page;
};
