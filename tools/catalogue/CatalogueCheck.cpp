/*
 * Decodes both files from code page 936, cuts the category text into records and looks each
 * identifier up with the client's own function. Whatever does not fit is noted as a problem and
 * the walk goes on, so one run reports all it finds; only text without a complete record ends it.
 */
#include "CatalogueCheck.h"

#include "lookup/TextExtraction.h"
#include "platform/CodePage936.h"
#include "platform/Text.h"

#include <QSet>

#include <algorithm>

CatalogueCheck CheckCatalogue(const QByteArray& prefixFile, const QByteArray& categoryFile) {
    const QString prefixText = DecodeCodePage936(prefixFile);
    const QString categoryText = DecodeCodePage936(categoryFile);
    CatalogueCheck check;
    QSet<QString> seen;
    qsizetype at = 0;
    while (at < categoryText.size()) {
        const qsizetype star = categoryText.indexOf(u'*', at);
        // Searched from the star onwards, so a stray "#" before it ends up in the identifier and
        // is reported there.
        const qsizetype hash = star < 0 ? -1 : categoryText.indexOf(u'#', star);
        if (hash < 0) {
            check.problems.append(
                QStringLiteral("text after the last record: %1").arg(categoryText.sliced(at)));
            break;
        }
        // With "12*i3dX#" at 0, star is 2 and hash 7: the identifier is "12", the part between is
        // "i3dX", the index 3, and the next record starts at 8.
        const QString id = categoryText.sliced(at, star - at);
        const bool digits = !id.isEmpty() && std::all_of(id.begin(), id.end(), [](QChar c) {
            return text::IsAsciiDigit(c);
        });
        if (!digits)
            check.problems.append(QStringLiteral("record with the identifier \"%1\"").arg(id));
        if (seen.contains(id))
            check.problems.append(QStringLiteral("%1: appears more than once").arg(id));
        seen.insert(id);
        const QString index = ExtractBetween(categoryText.sliced(star + 1, hash - star - 1),
                                             QStringLiteral("i"), QStringLiteral("d"));
        // Searched with both delimiters, so that index 3 is not found inside "i13d".
        if (!text::Contains(prefixText, QString(u'i' + index + u'd')))
            check.problems.append(QStringLiteral("%1: no prefix entry %2").arg(id, index));
        CheckedCategory checked{id, LookupCategoryPath(id, prefixText, categoryText)};
        if (!checked.lookup.found)
            check.problems.append(QStringLiteral("%1: not found").arg(id));
        // Kept even when the lookup failed, so the list matches the file record by record.
        check.categories.append(checked);
        at = hash + 1;
    }
    return check;
}
