// The maker's service as a local stand-in: rule table, version, catalogue, pages, reports.
#pragma once

#include "DataFolder.h"
#include "HttpMessage.h"
#include "ReportStore.h"
#include "ServiceOptions.h"

#include <QObject>
#include <QString>

class LoopbackHttpServer;

class CompanionService : public QObject {
    Q_OBJECT
public:
    explicit CompanionService(ServiceOptions options, QObject* parent = nullptr);
    ~CompanionService() override;

    // Opens the report database and listens on both hosts (not on a host failed by refusal).
    bool Start(QString* error);

    // "http://ADDRESS:PORT" of each host: where it listens, or would listen when refused.
    QString BaseUrlA() const;
    QString BaseUrlB() const;

private:
    HttpResponse Answer(const QString& host, const HttpRequest& request);
    HttpResponse RuleTable() const;
    HttpResponse Report(const QString& host, const HttpRequest& request);
    HttpResponse File(const HttpRequest& request) const;

    ServiceOptions m_options;
    DataFolder m_folder;
    ReportStore m_reports;
    LoopbackHttpServer* m_hostA = nullptr;
    LoopbackHttpServer* m_hostB = nullptr;
};
