#include "browserline/ProcessBrowserLink.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

// Enough for the engine's last complaint; an endless stream costs no more.
constexpr qsizetype kErrorTailBytes = 4096;

} // namespace

ProcessBrowserLink::ProcessBrowserLink(QString program, QStringList arguments, QObject* parent)
    : BrowserLink(parent)
    , m_program(std::move(program))
    , m_arguments(std::move(arguments)) {}

ProcessBrowserLink::~ProcessBrowserLink() {
    if (m_process) {
        m_process->disconnect(this);
        KillGroup();
        m_process->waitForFinished(1000);
    }
}

bool ProcessBrowserLink::IsInstalled() const {
    // No program named at all is a set-up without a browser, which Start reports as any fault.
    return m_program.isEmpty() || QFileInfo::exists(m_program);
}

bool ProcessBrowserLink::Start(QString* problem) {
    if (IsRunning())
        return true;
    if (m_program.isEmpty()) {
        *problem = tr("no browser program");
        return false;
    }
    m_process = std::make_unique<QProcess>();
    m_process->setProgram(m_program);
    m_process->setArguments(m_arguments);
    m_process->setProcessChannelMode(m_passOnErrors ? QProcess::ForwardedErrorChannel
                                                    : QProcess::SeparateChannels);
    m_errorTail.clear();
    ChildProcessGroup::Prepare(*m_process);
    QProcess* process = m_process.get();
    connect(process, &QProcess::readyReadStandardOutput, this,
            [this, process] { Q_EMIT received(process->readAllStandardOutput()); });
    connect(process, &QProcess::readyReadStandardError, this,
            [this, process] { KeepErrorTail(process->readAllStandardError()); });
    connect(process, &QProcess::finished, this, [this, process] {
        if (process != m_process.get())
            return;
        if (!m_passOnErrors)
            KeepErrorTail(process->readAllStandardError());
        // The engine's own processes may outlive the program's main one.
        KillGroup();
        m_group.Forget();
        Q_EMIT ended();
    });
    process->start();
    if (!process->waitForStarted(10000)) {
        *problem = process->errorString();
        process->disconnect(this);
        m_process.reset();
        return false;
    }
    m_group.Adopt(*process);
    return true;
}

bool ProcessBrowserLink::IsRunning() const {
    return m_process && m_process->state() != QProcess::NotRunning;
}

void ProcessBrowserLink::Write(const QByteArray& bytes) {
    if (IsRunning())
        m_process->write(bytes);
}

qint64 ProcessBrowserLink::ProcessId() const {
    return IsRunning() ? m_process->processId() : 0;
}

void ProcessBrowserLink::End(std::chrono::milliseconds grace) {
    if (!m_process)
        return;
    if (IsRunning()) {
        m_process->closeWriteChannel();
        if (!m_process->waitForFinished(int(grace.count()))) {
            KillGroup();
            m_process->waitForFinished(1000);
        }
    }
    KillGroup();
    m_group.Forget();
}

void ProcessBrowserLink::KeepErrorTail(const QByteArray& bytes) {
    m_errorTail += bytes;
    if (m_errorTail.size() > kErrorTailBytes)
        m_errorTail.remove(0, m_errorTail.size() - kErrorTailBytes);
}

void ProcessBrowserLink::KillGroup() {
    if (m_process)
        m_group.Kill(*m_process);
}

QString BrowserProgramBesideThisProgram() {
#ifdef Q_OS_WIN
    const QString name = QStringLiteral("vorlena-browser.exe");
#else
    const QString name = QStringLiteral("vorlena-browser");
#endif
    return QDir(QCoreApplication::applicationDirPath()).filePath(name);
}
