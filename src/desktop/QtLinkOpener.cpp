#include "desktop/QtLinkOpener.h"

#include <QDesktopServices>
#include <QDir>
#include <QProcess>

#include <cstdio>

QtLinkOpener::QtLinkOpener(std::function<void(const QString&)> report)
    : m_report(std::move(report)) {}

QtLinkOpener::~QtLinkOpener() {
    // An opener may be running the program that shows the file: it outlives the window.
    for (QProcess* opener : m_openers.findChildren<QProcess*>())
        opener->setParent(nullptr);
}

void QtLinkOpener::ReportUnopened(const QString& path) const {
    // The window shows no message for a finished batch: the terminal at least tells where the
    // workbook is when no program took it.
    const QString line = u"vorlena: could not open " + QDir::toNativeSeparators(path);
    if (m_report) {
        m_report(line);
        return;
    }
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    std::fflush(stderr);
}

void QtLinkOpener::Open(const QUrl& url) {
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    // Qt starts xdg-open and calls that a success even when it finds no program for the
    // file; its exit status tells.
    if (url.isLocalFile()) {
        const QString path = url.toLocalFile();
        auto* opener = new QProcess(&m_openers);
        opener->setProcessChannelMode(QProcess::ForwardedChannels);
        QObject::connect(opener, &QProcess::finished, &m_openers,
                         [this, opener, path](int code, QProcess::ExitStatus status) {
                             if (status != QProcess::NormalExit || code != 0)
                                 ReportUnopened(path);
                             opener->deleteLater();
                         });
        QObject::connect(opener, &QProcess::errorOccurred, &m_openers,
                         [this, opener, path](QProcess::ProcessError error) {
                             if (error != QProcess::FailedToStart)
                                 return;
                             ReportUnopened(path);
                             opener->deleteLater();
                         });
        opener->start(QStringLiteral("xdg-open"), {path});
        return;
    }
#endif
    if (!QDesktopServices::openUrl(url) && url.isLocalFile())
        ReportUnopened(url.toLocalFile());
}
