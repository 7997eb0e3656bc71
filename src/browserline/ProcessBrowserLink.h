// The browser program as a child process in a group (a job object on Windows) of its own, so
// that ending it also ends what its engine started, and so that it dies with its parent.
#pragma once

#include "browserline/BrowserLink.h"
#include "platform/ChildProcessGroup.h"

#include <QProcess>
#include <QStringList>

#include <memory>

class ProcessBrowserLink : public BrowserLink {
    Q_OBJECT
public:
    ProcessBrowserLink(QString program, QStringList arguments, QObject* parent = nullptr);
    ~ProcessBrowserLink() override; // ends the program, with no time to finish

    const QString& Program() const { return m_program; }
    void SetProgram(QString program) { m_program = std::move(program); }
    // What the program writes on standard error reaches this process's; off: only its last
    // few KB are kept, for the message that says why it failed.
    void SetPassOnErrors(bool on) { m_passOnErrors = on; }
    // The end of what the program last started wrote on standard error (empty when passed on).
    const QByteArray& ErrorTail() const { return m_errorTail; }

    bool Start(QString* problem) override;
    bool IsInstalled() const override;
    bool IsRunning() const override;
    void Write(const QByteArray& bytes) override;
    void End(std::chrono::milliseconds grace) override;
    qint64 ProcessId() const override;

private:
    void KillGroup();
    void KeepErrorTail(const QByteArray& bytes);

    QString m_program;
    QStringList m_arguments;
    bool m_passOnErrors = true;
    QByteArray m_errorTail;
    std::unique_ptr<QProcess> m_process;
    ChildProcessGroup m_group;
};

// The browser program as installed beside the running program (the window or the command
// line).
QString BrowserProgramBesideThisProgram();
