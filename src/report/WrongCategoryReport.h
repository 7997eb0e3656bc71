// The wrong-category report without its window: address checks, then the report itself.
#pragma once

#include "fetch/AcquireProductPage.h"
#include "session/Session.h"

#include <QString>

#include <optional>

// Text1, unless it still holds its prompt (anywhere in it) or is empty or blank: then the
// address just queried.
QString ChooseReportAddress(const QString& text1, const QString& text2);

// The message when characters 2 to 4 of the address are not "ttp".
std::optional<QString> CheckReportAddress(const QString& address);

// The message when the address carries no numeric offer id.
std::optional<QString> CheckReportOfferId(const QString& address);

// "1" for "没有类目", "2" for "类目有误".
QString ReportKind(bool noCategorySelected);

struct ReportOutcome {
    bool accepted = false; // the service's answer said "提交成功"
    QString message;       // what the window shows
    QString offerId;
    QString lmid;                // the category identifier found on the page now, trimmed
    bool pageObtained = false;   // the page came, so lmid is what it holds
    PageOutcome page;            // why the page lacks the product, if it does
    bool serviceAnswered = true; // a service host answered the rule-table request
};

// Fetches the page afresh, cuts the category identifier out and reports it to host A, once
// more when the first answer does not confirm it.
ReportOutcome RunWrongCategoryReport(const Session& session, const QString& address,
                                     const QString& kind);
