// The main window: query, report and side panels, the busy panel, and the shared session.
#pragma once

#include "browserline/BrowserProgramLine.h"
#include "session/ServiceHosts.h"
#include "session/Session.h"
#include "session/SessionFields.h"
#include "shell/OutageNotice.h"

#include <QWidget>

#include <memory>
#include <optional>

class QFrame;
class QLabel;
class QLineEdit;
class QMimeData;
class QPushButton;
class QRadioButton;

class Form1 : public QWidget {
    Q_OBJECT
public:
    // `browserLink`: where the browser program is reached instead of a process of its own (a
    // test acting in its window).
    explicit Form1(::Session& session, BrowserLink* browserLink = nullptr,
                   QWidget* parent = nullptr);
    ~Form1() override;

    SessionFields& Session() { return m_run.fields; }
    ::Session& Context() { return m_run; }

    // The Load handler: runs while the window is still hidden, before its first show.
    void RunStartupSequence();

    void EnterBusyState(const QString& text);
    void LeaveBusyState();

    // The browser program, started at the first need and kept while the window runs.
    BrowserProgramClient& BrowserProgram() { return m_browser.Client(); }

Q_SIGNALS:
    // The window is going away: whatever depends on it (the browser window) closes now,
    // before shutdown is requested.
    void closing();
    // The window has been drawn for the first time.
    void firstPainted();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void OnCommand7Click();
    void OnCommand2Click();
    enum class ListSource { Dialog, Drop };
    // The batch query on a chosen or dropped URL list: busy state, import, run.
    void RunBatchQuery(const QString& file, ListSource source);
    // A drop that 批量查询 would take now: its URL list, or none.
    std::optional<QString> AcceptableDrop(const QMimeData* mime) const;
    void OnCommand8Click();
    void OnCommand4Click();
    // Esc: a running batch stops after its current address.
    void StopBatch();
    void RejectReportAddress(const QString& message);

    ::Session& m_run;
    bool m_painted = false;
    bool m_shown = false;
    BrowserProgramLine m_browser;
    OutageNotice m_outages;
    bool m_batchRunning = false;
    bool m_batchStop = false;

    QLineEdit* m_text2 = nullptr;
    QPushButton* m_command7 = nullptr;
    QPushButton* m_command2 = nullptr;
    QLabel* m_label2 = nullptr;
    QLabel* m_label3 = nullptr;
    QLabel* m_label5 = nullptr;
    QFrame* m_frame5 = nullptr;
    QLabel* m_label4 = nullptr;
    QLineEdit* m_text1 = nullptr;
    QRadioButton* m_option1 = nullptr;
    QPushButton* m_command8 = nullptr;
    QPushButton* m_command4 = nullptr;
    QPushButton* m_command3 = nullptr;
    QPushButton* m_command6 = nullptr;
};
