#include "lookup/SingleQuery.h"

#include "fetch/AcquireProductPage.h"
#include "lookup/CatalogueFiles.h"
#include "lookup/CategoryLookup.h"
#include "lookup/ProductFields.h"
#include "lookup/TextExtraction.h"
#include "platform/Text.h"
#include "shell/RuleTable.h"

std::optional<QString> CheckSingleQueryInput(const QString& address) {
    if (text::Contains(address, u"请输入"))
        return QStringLiteral("输入Vorlena商品网址！");
    if (text::Mid(address, 2, 3) != u"ttp")
        return QStringLiteral("输入的商品网址有误，请检查！");
    return std::nullopt;
}

SingleQueryResult RunSingleQuery(const AppContext& context, const QString& address) {
    const RuleTable table = FetchRuleTable(context, 19225121, 192212121);
    const QString page = AcquireProductPage(context.fetch, context.resolver, address, table[5],
                                            SecondFetch::AfterHandOffOnly);
    SingleQueryResult result;
    result.identifier = ExtractCategoryId(table, page);
    const QString name = ExtractProductName(table, page);

    QString category;
    if (IsNumericText(result.identifier)) {
        const CatalogueTexts catalogue = FetchCatalogueFiles(context.fetch);
        const CategoryLookup lookup =
            LookupCategoryPath(result.identifier, catalogue.prefixText, catalogue.categoryText);
        result.found = lookup.found;
        if (lookup.found)
            category = lookup.path;
    } else {
        category = QStringLiteral("找CID 错误！");
    }

    result.nameLine = u"商品名：" + name;
    if (text::Contains(category, u"error") || text::IsBlank(category))
        result.categoryLine = QStringLiteral("商品类目：没找到该商品类目");
    else
        result.categoryLine = u"商品类目：" + category;
    return result;
}
