// Opens web addresses with the desktop's default browser, and files with their default program.
#pragma once

#include "platform/LinkOpener.h"

#include <QObject>
#include <QString>

#include <functional>

class QtLinkOpener : public LinkOpener {
public:
    // `report` takes the one line that names a file nothing opened (standard error unless a
    // test listens).
    explicit QtLinkOpener(std::function<void(const QString&)> report = {});
    ~QtLinkOpener() override;
    QtLinkOpener(const QtLinkOpener&) = delete;
    QtLinkOpener& operator=(const QtLinkOpener&) = delete;
    void Open(const QUrl& url) override;

private:
    void ReportUnopened(const QString& path) const;

    std::function<void(const QString&)> m_report;
    QObject m_openers; // the desktop's opener processes still running
};
