#include "lookup/SingleQuery.h"

#include "fetch/AcquireProductPage.h"
#include "lookup/CatalogueFiles.h"
#include "lookup/CategoryLookup.h"
#include "lookup/ProductFields.h"
#include "lookup/TextExtraction.h"
#include "platform/Text.h"

std::optional<QString> CheckSingleQueryInput(const QString& address) {
    // Tested first, since a text that starts with this hint would otherwise get the message for a
    // malformed address.
    if (text::Contains(address, u"请输入"))
        return QStringLiteral("输入Vorlena商品网址！");
    // Mid counts from 1, so characters 2 to 4 are compared: "http" and "https" both pass.
    if (text::Mid(address, 2, 3) != u"ttp")
        return QStringLiteral("输入的商品网址有误，请检查！");
    return std::nullopt;
}

SingleQueryResult RunSingleQuery(const Session& session, const QString& address) {
    const CommandRuleTable table = FetchCommandRuleTable(session, kSingleQueryStamps);
    QueryCatalogue catalogue;
    SingleQueryResult result = RunSingleQueryOn(session, table.table, catalogue, address);
    result.serviceAnswered = table.answered;
    return result;
}

bool IsShownCategory(QStringView category) {
    return !text::Contains(category, u"error") && !text::IsBlank(category);
}

QString CategoryLineText(const QString& category) {
    if (!IsShownCategory(category))
        return QStringLiteral("没找到该商品类目");
    return category;
}

const CatalogueTexts& QueryCatalogue::Texts(const Session& session) {
    if (!m_texts)
        m_texts = FetchCatalogueFiles(session);
    return *m_texts;
}

SingleQueryResult RunSingleQueryOn(const Session& session, const RuleTable& table,
                                   QueryCatalogue& catalogue, const QString& address) {
    const AcquiredPage acquired = AcquireProductPage(session, address, table[kGenuinePageEntry],
                                                     SecondFetch::AfterHandOffOnly);
    const QString& page = acquired.page;
    SingleQueryResult result;
    result.pageObtained = !page.isEmpty();
    result.page = acquired.outcome;
    result.identifier = ExtractCategoryId(table, page);
    const QString name = ExtractProductName(table, page);

    QString category;
    if (IsNumericText(result.identifier)) {
        const CatalogueTexts& texts = catalogue.Texts(session);
        const CategoryLookup lookup =
            LookupCategoryPath(result.identifier, texts.prefixText, texts.categoryText);
        // A record whose path the line would not show (blank, "error") is no category.
        result.found = lookup.found && CategoryLineText(lookup.path) == lookup.path;
        if (lookup.found)
            category = lookup.path;
    } else {
        category = QStringLiteral("找CID 错误！");
    }

    result.nameLine = u"商品名：" + name;
    result.categoryLine = u"商品类目：" + CategoryLineText(category);
    return result;
}
