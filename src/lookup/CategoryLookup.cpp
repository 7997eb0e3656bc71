#include "lookup/CategoryLookup.h"

#include "lookup/CatalogueText.h"
#include "lookup/TextExtraction.h"
#include "platform/Text.h"

namespace {

// Where the record text of `id` starts (just after its "*"), or -1. Views only: the texts
// run to megabytes and are searched anew for every lookup, so one scan where one will do.
qsizetype FindRecord(QStringView categoryText, const QString& id) {
    const QString needle = id + u'*';
    const qsizetype first = categoryText.indexOf(needle);
    if (first < 0)
        return -1;
    if (first == 0 || categoryText[first - 1] == u'#')
        return first + needle.size();
    // A record at a boundary can only stand after the first occurrence.
    const QString atBoundary = u'#' + needle;
    const qsizetype boundary = categoryText.indexOf(atBoundary, first);
    return boundary >= 0 ? boundary + atBoundary.size() : first + needle.size();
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
    const QString record = rest.first(hash).toString();
    const QString index = ExtractBetween(record, QStringLiteral("i"), QStringLiteral("d"));
    const qsizetype d = record.indexOf(u'd');
    const QStringView leaf = d < 0 ? QStringView(record) : QStringView(record).sliced(d + 1);
    return {true, FormatCategoryPath(LookupPrefix(prefixText, index) + DecodedOrEmpty(leaf))};
}

QString FormatCategoryPath(const QString& decodedPath) {
    // Most paths hold neither: the text itself, without a copy.
    if (!decodedPath.contains(u'^') && !decodedPath.contains(u'\\'))
        return decodedPath;
    return text::ReplaceAll(text::ReplaceAll(decodedPath, u"^", u"==>"), u"\\", u"、");
}
