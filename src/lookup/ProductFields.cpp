/*
 * Passes rule-table entries to ExtractByMarkers as first marker, second marker and end, so the
 * table decides where each field is cut.
 */
#include "lookup/ProductFields.h"

#include "lookup/TextExtraction.h"
#include "platform/Text.h"

QString ExtractCategoryId(const RuleTable& table, const QString& page) {
    const QString id = ExtractByMarkers(page, table[5], table[6], table[7]);
    if (!text::IsBlank(id))
        return id;
    // Returned as it comes, even when blank.
    return ExtractByMarkers(page, table[11], table[12], table[13]);
}

QString ExtractProductName(const RuleTable& table, const QString& page) {
    const QString name = ExtractByMarkers(page, table[8], table[9], table[10]);
    return DecodeUnicodeEscapes(name).value_or(name);
}
