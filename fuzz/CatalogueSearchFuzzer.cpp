// SearchCategories against LookupCategoryPath on any catalogue files and search text: every
// match reads as the look-up gives it, every identifier that the look-up finds with a path the
// category line shows is a match when its path holds the text, and the order is by path.
// Input: search text NUL prefix file NUL category file, each as code-page-936 bytes.
#include "FuzzSupport.h"

#include "lookup/CatalogueIndex.h"
#include "lookup/CategoryLookup.h"
#include "lookup/CategorySearch.h"
#include "lookup/SingleQuery.h"
#include "platform/CodePage936.h"

#include <QHash>

namespace {

// Every text that stands before a "*", from the last "#" or "*" before it: each identifier
// that the look-up could take, and many that it must not.
QStringList Candidates(const QString& categoryText) {
    QStringList candidates;
    qsizetype from = 0;
    for (qsizetype k = 0; k < categoryText.size(); ++k) {
        const QChar c = categoryText[k];
        if (c == u'*') {
            for (qsizetype start = std::max(from, k - 24); start < k; ++start)
                candidates << categoryText.mid(start, k - start);
        }
        if (c == u'*' || c == u'#')
            from = k + 1;
    }
    return candidates;
}

void CheckSearch(const QString& needle, const QString& prefixText, const QString& categoryText) {
    if (needle.isEmpty() || needle.contains(QChar(u'\0')))
        return;
    const CategorySearchResult all = SearchCategories(prefixText, categoryText, {needle}, -1);
    FUZZ_REQUIRE(all.total == all.matches.size());
    QHash<QString, QString> listed;
    for (const CategoryMatch& match : all.matches) {
        FUZZ_REQUIRE(!listed.contains(match.identifier));
        listed.insert(match.identifier, match.path);
        const CategoryLookup lookup =
            LookupCategoryPath(match.identifier, prefixText, categoryText);
        FUZZ_REQUIRE(lookup.found && lookup.path == match.path);
        FUZZ_REQUIRE(IsShownCategory(match.path));
        FUZZ_REQUIRE(FoldLatinCase(match.path).contains(FoldLatinCase(needle)));
    }
    for (qsizetype k = 1; k < all.matches.size(); ++k) {
        const CategoryMatch& a = all.matches[k - 1];
        const CategoryMatch& b = all.matches[k];
        FUZZ_REQUIRE(a.path < b.path || (a.path == b.path && a.identifier != b.identifier));
    }
    // The first few are the first few of all.
    const CategorySearchResult few = SearchCategories(prefixText, categoryText, {needle}, 3);
    FUZZ_REQUIRE(few.total == all.total);
    for (qsizetype k = 0; k < few.matches.size(); ++k)
        FUZZ_REQUIRE(few.matches[k].identifier == all.matches[k].identifier);

    CatalogueIndex index(prefixText, categoryText);
    for (const QString& id : Candidates(categoryText)) {
        const CategoryLookup lookup = LookupCategoryPath(id, prefixText, categoryText);
        const CategoryLookup indexed = index.Lookup(id);
        FUZZ_REQUIRE(indexed.found == lookup.found && indexed.path == lookup.path);
        const bool match = lookup.found && IsShownCategory(lookup.path) &&
                           FoldLatinCase(lookup.path).contains(FoldLatinCase(needle));
        FUZZ_REQUIRE(listed.contains(id) == match);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::RequireWorkingDecoder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QList<QByteArray> fields = fuzz::SplitFields(data, size, 3);
    const QString needle = DecodeCodePage936(fields[0]);
    const QString prefixText = DecodeCodePage936(fields[1]);
    const QString categoryText = DecodeCodePage936(fields[2]);
    CheckSearch(needle, prefixText, categoryText);

    // The same bytes read as UTF-16 reach every code unit, the ones that fail to decode too.
    const QString units = fuzz::Utf16Units(data, size);
    const qsizetype cut = units.indexOf(u'\0');
    if (cut > 0)
        CheckSearch(units.first(std::min<qsizetype>(cut, 4)), units.sliced(cut + 1), units);
    return 0;
}
