// The browser window: the user logs in or passes a check there, and its closing leaves the
// page it shows in the session fields for the hand-off.
#pragma once

#include "platform/LinkOpener.h"
#include "platform/Prompts.h"
#include "platform/Shutdown.h"
#include "session/SessionFields.h"
#include "session/Settings.h"

#include <QWidget>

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
          QWebEngineProfile* profile, Shutdown& shutdown, QWidget* parent = nullptr);
    ~Form4() override;

    // Shows the window. A closed window loads first (initial layout, first navigation, the
    // pop-up count); an open one only comes to the front.
    void Open();
    bool IsLoaded() const { return m_loaded; }

Q_SIGNALS:
    // Once per closing, after the close flag and the captured page are written.
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildControls();
    void Load();
    void Navigate(const QString& address);
    void OnCommand2Click();
    void OnCommand7Click();

    SessionFields& m_session;
    const Settings& m_settings;
    Prompts& m_prompts;
    LinkOpener& m_links;
    QWebEngineProfile* m_profile;
    Shutdown& m_shutdown;

    bool m_loaded = false;
    bool m_closing = false;
    bool m_documentComplete = false;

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
