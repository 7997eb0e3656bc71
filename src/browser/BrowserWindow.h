// The browser program's one browser window: made at its first showing, shown or raised on
// request, closed before the program ends.
#pragma once

#include "platform/LinkOpener.h"
#include "platform/Prompts.h"
#include "platform/Shutdown.h"
#include "platform/Timing.h"
#include "session/SessionFields.h"
#include "session/Settings.h"
#include "web/WebProfile.h"

#include <QObject>

#include <memory>

class Form4;

// Destroy it before the web profile: it holds the window's page and view.
class BrowserWindow : public QObject {
    Q_OBJECT
public:
    BrowserWindow(SessionFields& session, const Settings& settings, Prompts& prompts,
                  LinkOpener& links, WebProfile& profile, Shutdown& shutdown,
                  Timing timing = Timing(), QObject* parent = nullptr);
    ~BrowserWindow() override;

    // The login button and the hand-off: loads a closed window, raises an open one; a window
    // that is closing is loaded anew once it has closed.
    void ShowBrowserWindow();
    // The main window is closing: closes the window if it is loaded, which captures its page,
    // and returns afterwards; a page that does not answer within the quit's share of the
    // limits is closed without its capture.
    void CloseBrowserWindow();

    // The same without waiting: browserWindowClosed tells the end; a closing under way is held
    // to the quit's limit too. Nothing happens when the window is not loaded.
    void BeginClose();

    Form4* Window() const { return m_form4.get(); } // none before the first showing
    bool IsLoaded() const;
    bool IsClosing() const;

Q_SIGNALS:
    // After a closing has written the close flag and the captured page.
    void browserWindowClosed();
    void browserWindowLoaded(); // a loading raised the pop-up count
    void popupCountSet();       // "不再弹窗"

private:
    SessionFields& m_session;
    const Settings& m_settings;
    Prompts& m_prompts;
    LinkOpener& m_links;
    WebProfile& m_profile;
    Shutdown& m_shutdown;
    const Timing m_timing;
    std::unique_ptr<Form4> m_form4;
};
