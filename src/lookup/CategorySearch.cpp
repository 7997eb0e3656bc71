#include "lookup/CategorySearch.h"

#include "lookup/CatalogueText.h"
#include "lookup/CategoryLookup.h"
#include "lookup/SingleQuery.h"
#include "platform/Text.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace {

char16_t FoldLatin(char16_t unit) {
    if (unit < 0x80)
        return unit >= u'A' && unit <= u'Z' ? char16_t(unit + (u'a' - u'A')) : unit;
    if (QChar::script(unit) != QChar::Script_Latin)
        return unit;
    return QChar::toCaseFolded(unit);
}

void AppendFolded(QString& target, QStringView text) {
    for (const QChar c : text)
        target += QChar(FoldLatin(c.unicode()));
}

QString DecodedOrEmpty(QStringView encoded) {
    return DecodeCatalogueText(encoded).value_or(QString());
}

// A prefix as the lookup gives it, formatted, and in the form the search compares.
struct Prefix {
    QString path;
    QString folded;
};

// The prefix entries by index, read in one pass. Only the first entry of an index counts,
// and only when an "i" follows it, as LookupPrefix reads them.
class PrefixIndex {
public:
    explicit PrefixIndex(const QString& prefixText)
        : m_prefixText(prefixText) {
        const QStringView all(prefixText);
        qsizetype open = all.indexOf(u'i');
        while (open >= 0) {
            const qsizetype next = all.indexOf(u'i', open + 1);
            const QStringView entry =
                next < 0 ? all.sliced(open + 1) : all.sliced(open + 1, next - open - 1);
            const qsizetype d = entry.indexOf(u'd');
            if (d >= 0) {
                const QStringView index = entry.first(d);
                if (!m_entries.contains(index))
                    m_entries.insert(index, next < 0 ? QStringView() : entry.sliced(d + 1));
            }
            open = next;
        }
    }

    const Prefix& Find(QStringView index) {
        const auto cached = m_decoded.constFind(index);
        if (cached != m_decoded.constEnd())
            return *cached;
        QString decoded;
        if (index.contains(u'i')) {
            // A key that could run across entries: the lookup itself decides.
            decoded = LookupPrefix(m_prefixText, index.toString());
        } else if (const auto entry = m_entries.constFind(index); entry != m_entries.constEnd()) {
            decoded = DecodedOrEmpty(*entry);
        }
        Prefix prefix;
        prefix.path = FormatCategoryPath(decoded);
        AppendFolded(prefix.folded, prefix.path);
        return *m_decoded.insert(index, std::move(prefix));
    }

private:
    const QString& m_prefixText;
    QHash<QStringView, QStringView> m_entries;
    QHash<QStringView, Prefix> m_decoded;
};

// The prefix index of a record as ExtractBetween(record, "i", "d") cuts it.
QStringView RecordIndex(QStringView record) {
    const qsizetype i = record.indexOf(u'i');
    const qsizetype d = record.indexOf(u'd');
    if (i < 0 || d < 0 || d - i - 1 <= 0)
        return {};
    return record.sliced(i + 1, d - i - 1);
}

bool IdentifierBefore(const QString& a, const QString& b) {
    // Digits compare as numbers when they are of different lengths.
    if (a.size() != b.size())
        return a.size() < b.size();
    return a < b;
}

bool MatchBefore(const CategoryMatch& a, const CategoryMatch& b) {
    if (a.path != b.path)
        return a.path < b.path;
    return IdentifierBefore(a.identifier, b.identifier);
}

} // namespace

QString FoldLatinCase(QStringView text) {
    QString folded;
    folded.reserve(text.size());
    AppendFolded(folded, text);
    return folded;
}

CategorySearchResult SearchCategories(const QString& prefixText, const QString& categoryText,
                                      const QStringList& texts, qsizetype limit) {
    CategorySearchResult result;
    if (texts.isEmpty())
        return result;
    QStringList needles;
    for (const QString& t : texts) {
        if (t.isEmpty())
            return result; // an empty text contains nothing, so nothing contains all
        needles << FoldLatinCase(t);
    }

    PrefixIndex prefixes(prefixText);
    QSet<QStringView> seen;
    QString folded;
    const QStringView all(categoryText);
    qsizetype start = 0;
    while (start < all.size()) {
        const qsizetype hash = all.indexOf(u'#', start);
        if (hash < 0)
            break; // the last record lacks its "#": the lookup does not find it either
        const QStringView record = all.sliced(start, hash - start);
        start = hash + 1;
        const qsizetype star = record.indexOf(u'*');
        if (star <= 0)
            continue;
        const QStringView identifier = record.first(star);
        if (seen.contains(identifier))
            continue; // the lookup takes the first record of an identifier
        seen.insert(identifier);

        const QStringView body = record.sliced(star + 1);
        const qsizetype d = body.indexOf(u'd');
        const QStringView leaf = d < 0 ? body : body.sliced(d + 1);
        const Prefix& prefix = prefixes.Find(RecordIndex(body));
        const QString leafPath = FormatCategoryPath(DecodedOrEmpty(leaf));

        folded.resize(0);
        folded += prefix.folded;
        AppendFolded(folded, leafPath);
        const bool matches = std::all_of(needles.cbegin(), needles.cend(), [&](const QString& n) {
            return text::Contains(folded, n);
        });
        if (!matches)
            continue;
        QString path = prefix.path + leafPath;
        // A path the category line would not show is no category to the query either.
        if (CategoryLineText(path) == path)
            result.matches.append({identifier.toString(), std::move(path)});
    }

    result.total = result.matches.size();
    if (limit >= 0 && result.total > limit) {
        std::partial_sort(result.matches.begin(), result.matches.begin() + limit,
                          result.matches.end(), MatchBefore);
        result.matches.resize(limit);
    } else {
        std::sort(result.matches.begin(), result.matches.end(), MatchBefore);
    }
    return result;
}
