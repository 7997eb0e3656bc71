#include "lookup/CategoryLookup.h"

#include "lookup/CatalogueText.h"
#include "lookup/CategoryRecords.h"
#include "platform/Text.h"

namespace {

// Where the body of the first record of `id` starts (just after its "*"), or -1. Views only:
// the texts run to megabytes and are searched anew for every look-up.
qsizetype FindRecord(QStringView categoryText, const QString& id) {
    // No record's identifier is empty, holds a "*" or a "#", or begins with a blank.
    if (id.isEmpty() || id.contains(u'*') || id.contains(u'#') ||
        IsRecordBlank(id.front().unicode()))
        return -1;
    const QString needle = id + u'*';
    for (qsizetype at = categoryText.indexOf(needle); at >= 0;
         at = categoryText.indexOf(needle, at + 1)) {
        if (IsRecordStart(categoryText, at))
            return at + needle.size();
    }
    return -1;
}

QString DecodedOrEmpty(QStringView encoded) {
    return DecodeCatalogueText(encoded).value_or(QString());
}

} // namespace

QString LookupPrefix(const QString& prefixText, const QString& index) {
    if (prefixText.isEmpty())
        return {};
    const QString key = u'i' + index + u'd';
    const qsizetype at = QStringView(prefixText).indexOf(key);
    if (at < 0)
        return {};
    const QStringView rest = QStringView(prefixText).sliced(at + key.size());
    const qsizetype end = rest.indexOf(u'i');
    if (end < 0)
        return {};
    return DecodedOrEmpty(rest.first(end));
}

CategoryLookup LookupCategoryPath(const QString& id, const QString& prefixText,
                                  const QString& categoryText) {
    const qsizetype start = FindRecord(categoryText, id);
    if (start < 0)
        return {};
    const QStringView rest = QStringView(categoryText).sliced(start);
    const qsizetype hash = rest.indexOf(u'#');
    if (hash < 0)
        return {};
    const CategoryRecordParts parts = SplitRecordBody(rest.first(hash));
    return {true, FormatCategoryPath(LookupPrefix(prefixText, parts.index.toString()) +
                                     DecodedOrEmpty(parts.leaf))};
}

QString FormatCategoryPath(const QString& decodedPath) {
    // Most paths hold neither: the text itself, without a copy.
    if (!decodedPath.contains(u'^') && !decodedPath.contains(u'\\'))
        return decodedPath;
    return text::ReplaceAll(text::ReplaceAll(decodedPath, u"^", u"==>"), u"\\", u"、");
}
