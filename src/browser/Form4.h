// The browser window: the user logs in or passes a check there, and its closing leaves the
// page it shows in the session fields for the hand-off.
#pragma once

#include "platform/LinkOpener.h"
#include "platform/Prompts.h"
#include "platform/Shutdown.h"
#include "platform/Timing.h"
#include "session/SessionFields.h"
#include "session/Settings.h"

#include <QDeadlineTimer>
#include <QTimer>
#include <QWidget>

#include <chrono>

class QLabel;
class QLineEdit;
class QPushButton;
class QWebEngineProfile;
class QWebEngineView;

class Form4 : public QWidget {
    Q_OBJECT
public:
    // The profile must outlive the window.
    Form4(SessionFields& session, const Settings& settings, Prompts& prompts, LinkOpener& links,
          QWebEngineProfile* profile, Shutdown& shutdown, Timing timing = Timing(),
          QWidget* parent = nullptr);
    ~Form4() override;

    // Shows the window. A closed window loads first (initial layout, first navigation, the
    // pop-up count); an open one only comes to the front. A window that is still closing
    // finishes its closing first and is then loaded anew (after this returns).
    void Open();
    bool IsLoaded() const { return m_loaded; }
    bool IsClosing() const { return m_closing; }

    // Starts the closing steps and returns at once (closed() tells their end); a closing under
    // way is held to `limit` as well. At `limit` the capture is given up.
    void Close(std::chrono::milliseconds limit);
    // Runs the closing steps and returns when they are done; at `limit` the capture is given
    // up and the window closes without it.
    void CloseWithin(std::chrono::milliseconds limit);

Q_SIGNALS:
    // Once per closing, after the close flag and the captured page are written.
    void closed();
    // A loading has raised the pop-up count (before its warning, if any, is shown).
    void loaded();
    // "不再弹窗" has set the pop-up count.
    void popupCountSet();

protected:
    // Every way of closing (the save button, the close box, the main window, the application
    // quitting) goes through the closing steps; the window stays on screen until they are done.
    void closeEvent(QCloseEvent* event) override;
    // A click into the address box selects its text, so that what is typed replaces it.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void Load();
    void Navigate(const QString& address);
    void BeginClosing(std::chrono::milliseconds limit);
    void FinishClosing(quint64 round, const QString& captured);
    bool WaitWhileClosing(QDeadlineTimer deadline); // false when the program ends
    void OnCommand2Click();
    void OnCommand7Click();

    SessionFields& m_session;
    const Settings& m_settings;
    Prompts& m_prompts;
    LinkOpener& m_links;
    QWebEngineProfile* m_profile;
    Shutdown& m_shutdown;
    const Timing m_timing;

    bool m_loaded = false;
    bool m_closing = false;
    bool m_openWhenClosed = false; // shown while closing: loads anew once closed
    quint64 m_closingRound = 0;    // tells a late capture from the one the closing waits for
    bool m_documentComplete = false;
    QTimer m_captureLimit;
    // Receives the page's answers; gone with the window, before the page, so an answer that
    // comes while the window is destroyed finds nobody.
    QObject m_answers;

    QLabel* m_label4 = nullptr;
    QPushButton* m_command9 = nullptr;
    QPushButton* m_command8 = nullptr;
    QPushButton* m_command5 = nullptr;
    QPushButton* m_command6 = nullptr;
    QPushButton* m_command3 = nullptr;
    QPushButton* m_command4 = nullptr;
    QLineEdit* m_text3 = nullptr;
    QPushButton* m_command7 = nullptr;
    QPushButton* m_command2 = nullptr;
    QWebEngineView* m_webBrowser1 = nullptr;
};
