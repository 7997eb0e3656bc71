#include "report/WrongCategoryReport.h"

#include "fetch/AcquireProductPage.h"
#include "fetch/FetchPage.h"
#include "lookup/ProductFields.h"
#include "lookup/TextExtraction.h"
#include "platform/Text.h"
#include "shell/RuleTable.h"
#include "shell/ServiceEndpoints.h"

#include <QUrl>

namespace {

QString QueryValue(const QString& value) {
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

QString ExtractReportedCategoryId(const RuleTable& table, const QString& page) {
    QString lmid = ExtractByRuleMarkers(page, table, kCategoryIdEntries);
    if (StripControlAndQuotes(lmid).isEmpty())
        lmid = ExtractByRuleMarkers(page, table, kSecondCategoryIdEntries);
    return text::Trim(lmid);
}

} // namespace

QString ChooseReportAddress(const QString& text1, const QString& text2) {
    // A box left empty or blank holds no address either: its caption promises the query's.
    return text::Contains(text1, u"输入查询有误的网址") || text::IsBlank(text1) ? text2 : text1;
}

std::optional<QString> CheckReportAddress(const QString& address) {
    // "http" and "https" both give "ttp" here. The comparison is case-sensitive and counts from
    // the very first character, so a leading space shifts it to "htt" and the address is refused.
    if (text::Mid(address, 2, 3) != u"ttp")
        return QStringLiteral("输入的商品网址！");
    return std::nullopt;
}

std::optional<QString> CheckReportOfferId(const QString& address) {
    const OfferId id = OfferIdFromUrl(address);
    if (id.isNumberZero || !IsNumericText(id.text))
        return QStringLiteral("输入的商品网址错误！");
    return std::nullopt;
}

QString ReportKind(bool noCategorySelected) {
    return noCategorySelected ? QStringLiteral("1") : QStringLiteral("2");
}

ReportOutcome RunWrongCategoryReport(const Session& session, const QString& address,
                                     const QString& kind) {
    ReportOutcome outcome;
    outcome.offerId = OfferIdFromUrl(address).text;
    const CommandRuleTable rules = FetchCommandRuleTable(session, kReportStamps);
    const RuleTable& table = rules.table;
    outcome.serviceAnswered = rules.answered;
    const AcquiredPage acquired =
        AcquireProductPage(session, address, table[kGenuinePageEntry], SecondFetch::Always);
    outcome.lmid = ExtractReportedCategoryId(table, acquired.page);
    outcome.pageObtained = !acquired.page.isEmpty();
    outcome.page = acquired.outcome;

    // Query values are encoded, so nothing from the page can add parameters of its own.
    const QString request = ReportAddress(session.settings, QueryValue(outcome.offerId),
                                          QueryValue(outcome.lmid), kind);
    QString answer = FetchPageOr(session, request, FetchMode::NormalWait, QString());
    if (!text::Contains(answer, u"提交成功"))
        answer = FetchPageOr(session, request, FetchMode::NormalWait, answer);
    outcome.accepted = text::Contains(answer, u"提交成功");
    outcome.message = outcome.accepted ? QStringLiteral("提交网址成功！")
                                       : QStringLiteral("没有提交成功，请再提交网址");
    return outcome;
}
