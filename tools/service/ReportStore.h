// The service's SQLite file of wrong-category reports.
#pragma once

#include "WrongCategoryReport.h"

#include <QString>

class ReportStore {
public:
    ReportStore();
    ~ReportStore();
    ReportStore(const ReportStore&) = delete;
    ReportStore& operator=(const ReportStore&) = delete;

    // Opens (and creates, with its folder) the database file and its table.
    bool Open(const QString& path, QString* error);

    // One row: the report's values, the receiving host ("a" or "b") and the time (UTC).
    bool Store(const WrongCategoryReport& report, const QString& host, QString* error);

private:
    QString
        m_connectionName; // one connection per store, so several services can run in one process
};
