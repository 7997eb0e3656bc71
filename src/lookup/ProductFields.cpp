#include "lookup/ProductFields.h"

#include "lookup/TextExtraction.h"
#include "platform/Text.h"

QString ExtractByRuleMarkers(const QString& page, const RuleTable& table,
                             RuleMarkerEntries entries) {
    return ExtractByMarkers(page, table[entries.first], table[entries.second], table[entries.end]);
}

QString ExtractCategoryId(const RuleTable& table, const QString& page) {
    const QString id = ExtractByRuleMarkers(page, table, kCategoryIdEntries);
    if (!text::IsBlank(id))
        return id;
    return ExtractByRuleMarkers(page, table, kSecondCategoryIdEntries);
}

QString ExtractProductName(const RuleTable& table, const QString& page) {
    const QString name = ExtractByRuleMarkers(page, table, kProductNameEntries);
    return DecodeUnicodeEscapes(name).value_or(name);
}
