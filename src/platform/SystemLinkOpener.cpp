#include "platform/SystemLinkOpener.h"

#include <QProcess>

#ifdef Q_OS_WIN
#include <windows.h>

#include <shellapi.h>
#endif

void SystemLinkOpener::Open(const QUrl& url) {
    if (!url.isValid())
        return;
    // A file goes by its path, so that no shell reads it as anything but a file name.
    const QString target = url.isLocalFile() ? url.toLocalFile() : url.toString(QUrl::FullyEncoded);
#if defined(Q_OS_WIN)
    ShellExecuteW(nullptr, L"open", reinterpret_cast<LPCWSTR>(target.utf16()), nullptr, nullptr,
                  SW_SHOWNORMAL);
#elif defined(Q_OS_MACOS)
    QProcess::startDetached(QStringLiteral("open"), {target});
#else
    QProcess::startDetached(QStringLiteral("xdg-open"), {target});
#endif
}
