#include "lookup/CategorySearch.h"

#include "lookup/CatalogueText.h"
#include "lookup/CategoryRecords.h"
#include "lookup/PrefixEntries.h"
#include "platform/Text.h"

#include <QSet>

#include <algorithm>
#include <bit>
#include <string>
#include <string_view>
#include <vector>

namespace {

bool IsLatin(char16_t unit) {
    if (unit < 0x80)
        return (unit >= u'A' && unit <= u'Z') || (unit >= u'a' && unit <= u'z');
    // Chinese text is most of a catalogue: no table look-up for it.
    if (unit >= 0x2E80 && unit <= 0x9FFF)
        return false;
    return QChar::script(unit) == QChar::Script_Latin;
}

char16_t FoldLatin(char16_t unit) {
    if (unit < 0x80)
        return unit >= u'A' && unit <= u'Z' ? char16_t(unit + (u'a' - u'A')) : unit;
    if (!IsLatin(unit))
        return unit;
    return char16_t(QChar::toCaseFolded(char32_t(unit)));
}

std::u16string_view Units(QStringView text) {
    return {text.utf16(), size_t(text.size())};
}

bool IdentifierBefore(QStringView a, QStringView b) {
    // Digits compare as numbers when they are of different lengths.
    if (a.size() != b.size())
        return a.size() < b.size();
    return Units(a) < Units(b);
}

// Compares `a` with the text `b` followed by `c`, code unit by code unit.
int CompareWithJoined(std::u16string_view a, std::u16string_view b, std::u16string_view c) {
    const size_t n = std::min(a.size(), b.size());
    if (const int order = a.substr(0, n).compare(b.substr(0, n)); order != 0)
        return order;
    if (a.size() <= b.size())
        return a.size() < b.size() || !c.empty() ? -1 : 0;
    return a.substr(n).compare(c);
}

// A path is its prefix entry's text followed by its leaf; the two are joined only for what is
// printed, since records may share prefixes thousands of characters long.
struct Record {
    QStringView identifier;
    PrefixEntries::Entry prefix;
    qsizetype leafBegin; // in the text of every leaf
    qsizetype leafEnd;   // where the leaf's closing NUL stands
};

// Whether an identifier has come before: the look-up takes the first record of each. The
// publisher writes identifiers in rising order, where none can repeat, so the set is filled
// only once the order breaks.
class SeenIdentifiers {
public:
    explicit SeenIdentifiers(const std::vector<Record>& kept)
        : m_kept(kept) {}
    // True the first time.
    bool Add(QStringView identifier) {
        if (m_set.isEmpty()) {
            if (m_kept.empty() || IdentifierBefore(m_kept.back().identifier, identifier))
                return true;
            m_set.reserve(qsizetype(m_kept.size()) * 2);
            for (const Record& r : m_kept)
                m_set.insert(r.identifier);
        }
        const qsizetype before = m_set.size();
        m_set.insert(identifier);
        return m_set.size() > before;
    }

private:
    const std::vector<Record>& m_kept;
    QSet<QStringView> m_set;
};

class Paths {
public:
    Paths(const QString& prefixText, const QString& categoryText)
        : m_prefixes(prefixText) {
        SeenIdentifiers seen(m_records);
        m_leaves.reserve(size_t(categoryText.size()));
        m_records.reserve(size_t(categoryText.size() / 16));
        ForEachCategoryRecord(categoryText, [&](const CategoryRecord& record) {
            if (!seen.Add(record.identifier))
                return; // the look-up takes the first record of an identifier
            const CategoryRecordParts parts = SplitRecordBody(record.body);
            const qsizetype begin = qsizetype(m_leaves.size());
            AppendDecodedFormatted(m_leaves, parts.leaf);
            m_records.push_back({record.identifier, m_prefixes.Find(parts.index), begin,
                                 qsizetype(m_leaves.size())});
            m_leaves += u'\0'; // no search text holds one, so no hit runs across leaves
        });
    }

    const std::vector<Record>& Records() const { return m_records; }
    QStringView Leaves() const { return {m_leaves.data(), qsizetype(m_leaves.size())}; }
    qsizetype EntryCount() const { return m_prefixes.Count(); }
    QStringView Prefix(const Record& r) const { return m_prefixes.Text(r.prefix); }
    QStringView Prefix(PrefixEntries::Entry entry) const { return m_prefixes.Text(entry); }
    QStringView Leaf(const Record& r) const {
        return Leaves().sliced(r.leafBegin, r.leafEnd - r.leafBegin);
    }

private:
    PrefixEntries m_prefixes;
    std::u16string m_leaves; // every leaf decoded and formatted, each closed by a NUL
    std::vector<Record> m_records;
};

// Latin letters folded in the prefixes and the leaves, or the texts as they stand.
class ComparedTexts {
public:
    ComparedTexts(const Paths& paths, bool fold)
        : m_paths(paths)
        , m_fold(fold) {
        if (fold) {
            m_leaves = FoldLatinCase(paths.Leaves());
            m_prefixes.resize(size_t(paths.EntryCount()));
            m_folded.resize(size_t(paths.EntryCount()), false);
        }
    }
    QStringView Leaves() const { return m_fold ? QStringView(m_leaves) : m_paths.Leaves(); }
    QStringView Leaf(const Record& r) const {
        return Leaves().sliced(r.leafBegin, r.leafEnd - r.leafBegin);
    }
    QStringView Prefix(PrefixEntries::Entry entry) {
        if (!m_fold)
            return m_paths.Prefix(entry);
        if (!m_folded[size_t(entry)]) {
            m_prefixes[size_t(entry)] = FoldLatinCase(m_paths.Prefix(entry));
            m_folded[size_t(entry)] = true;
        }
        return m_prefixes[size_t(entry)];
    }

private:
    const Paths& m_paths;
    bool m_fold;
    QString m_leaves;
    std::vector<QString> m_prefixes;
    std::vector<bool> m_folded;
};

// Whether a needle longer than `reach` + 1 runs across the join of prefix and leaf with more
// than `reach` of its characters in the prefix.
bool HoldsAcrossJoin(QStringView prefix, QStringView leaf, QStringView needle, qsizetype reach) {
    for (qsizetype n = reach + 1; n < needle.size() && n <= prefix.size(); ++n) {
        if (prefix.endsWith(needle.first(n)) && leaf.startsWith(needle.sliced(n)))
            return true;
    }
    return false;
}

// Which records' paths hold `needle`: in the prefix (looked at once per entry), in the leaf
// (one search over every leaf, whose NULs keep a hit inside one leaf), or across the two.
std::vector<bool> PathsHolding(const std::vector<Record>& records, ComparedTexts& texts,
                               QStringView needle, qsizetype entries) {
    std::vector<bool> holds(records.size(), false);
    const QStringView leaves = texts.Leaves();
    size_t k = 0;
    for (qsizetype from = 0; k < records.size();) {
        const qsizetype found = text::Pos(leaves.sliced(from), needle);
        if (found == 0)
            break;
        const qsizetype at = from + found - 1;
        while (records[k].leafEnd < at)
            ++k;
        holds[k] = true;
        from = records[k].leafEnd + 1;
        ++k;
    }
    // Per prefix entry: whether it holds the needle, and which beginnings of the needle it
    // ends with (bit k: the first k + 1 characters), so that a hit across the join needs a
    // look at the leaf only where the prefix could start one.
    struct PrefixState {
        bool known = false;
        bool holds = false;
        quint64 ends = 0;
    };
    std::vector<PrefixState> prefixes(static_cast<size_t>(entries));
    const qsizetype reach = std::min<qsizetype>(needle.size() - 1, 64);
    for (k = 0; k < records.size(); ++k) {
        if (holds[k])
            continue;
        const Record& r = records[k];
        PrefixState& state = prefixes[size_t(r.prefix)];
        if (!state.known) {
            const QStringView prefix = texts.Prefix(r.prefix);
            state.known = true;
            state.holds = text::Pos(prefix, needle) > 0;
            for (qsizetype n = 1; n <= reach; ++n) {
                if (prefix.endsWith(needle.first(n)))
                    state.ends |= quint64(1) << (n - 1);
            }
        }
        if (state.holds) {
            holds[k] = true;
            continue;
        }
        const QStringView leaf = texts.Leaf(r);
        for (quint64 ends = state.ends; ends != 0 && !holds[k]; ends &= ends - 1) {
            const qsizetype n = std::countr_zero(ends) + 1;
            holds[k] = leaf.startsWith(needle.sliced(n));
        }
        if (!holds[k] && needle.size() - 1 > reach)
            holds[k] = HoldsAcrossJoin(texts.Prefix(r.prefix), leaf, needle, reach);
    }
    return holds;
}

// The paths of the matched records in order: by path, then by identifier.
class PathOrder {
public:
    PathOrder(const Paths& paths, const std::vector<const Record*>& matched)
        : m_paths(paths) {
        // The prefixes in text order, so that records under different prefixes mostly compare
        // by their prefixes' places; equal texts share a place.
        std::vector<PrefixEntries::Entry> used;
        m_rank.assign(size_t(paths.EntryCount()), -1);
        for (const Record* r : matched) {
            if (m_rank[size_t(r->prefix)] < 0) {
                m_rank[size_t(r->prefix)] = 0;
                used.push_back(r->prefix);
            }
        }
        std::sort(used.begin(), used.end(), [&](auto a, auto b) { return Text(a) < Text(b); });
        std::vector<std::u16string_view> ranked;
        for (const PrefixEntries::Entry entry : used) {
            if (ranked.empty() || ranked.back() != Text(entry))
                ranked.push_back(Text(entry));
            m_rank[size_t(entry)] = qsizetype(ranked.size()) - 1;
        }
        // The prefixes that begin with a prefix follow it in text order: the last of them.
        m_extends.assign(ranked.size(), 0);
        std::vector<qsizetype> open;
        for (qsizetype r = 0; r < qsizetype(ranked.size()); ++r) {
            while (!open.empty() && !ranked[size_t(r)].starts_with(ranked[size_t(open.back())])) {
                m_extends[size_t(open.back())] = r - 1;
                open.pop_back();
            }
            open.push_back(r);
        }
        for (const qsizetype r : open)
            m_extends[size_t(r)] = qsizetype(ranked.size()) - 1;
    }

    bool operator()(const Record* a, const Record* b) const {
        const int order = Compare(*a, *b);
        return order != 0 ? order < 0 : IdentifierBefore(a->identifier, b->identifier);
    }

private:
    std::u16string_view Text(PrefixEntries::Entry entry) const {
        return Units(m_paths.Prefix(entry));
    }
    int Compare(const Record& a, const Record& b) const {
        const qsizetype ra = m_rank[size_t(a.prefix)];
        const qsizetype rb = m_rank[size_t(b.prefix)];
        if (ra == rb)
            return Units(m_paths.Leaf(a)).compare(Units(m_paths.Leaf(b)));
        if (ra < rb) {
            if (rb > m_extends[size_t(ra)])
                return -1; // the prefixes differ where both have characters
            return CompareWithJoined(Units(m_paths.Leaf(a)),
                                     Text(b.prefix).substr(Text(a.prefix).size()),
                                     Units(m_paths.Leaf(b)));
        }
        if (ra > m_extends[size_t(rb)])
            return 1;
        return -CompareWithJoined(Units(m_paths.Leaf(b)),
                                  Text(a.prefix).substr(Text(b.prefix).size()),
                                  Units(m_paths.Leaf(a)));
    }

    const Paths& m_paths;
    std::vector<qsizetype> m_rank;    // by entry; -1 for the entries no match uses
    std::vector<qsizetype> m_extends; // by rank
};

} // namespace

QString FoldLatinCase(QStringView text) {
    QString folded(text.size(), Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(folded.data());
    for (const QChar c : text)
        *out++ = FoldLatin(c.unicode());
    return folded;
}

qsizetype ForEachCategoryMatch(const QString& prefixText, const QString& categoryText,
                               const QStringList& texts, qsizetype limit,
                               const std::function<void(const CategoryMatch&)>& take) {
    if (texts.isEmpty())
        return 0;
    QStringList needles;
    bool latin = false;
    for (const QString& t : texts) {
        // An empty text contains nothing, so nothing contains all; a NUL is no path's.
        if (t.isEmpty() || t.contains(QChar(u'\0')))
            return 0;
        needles << FoldLatinCase(t);
        latin = latin ||
                std::any_of(t.cbegin(), t.cend(), [](QChar c) { return IsLatin(c.unicode()); });
    }

    const Paths paths(prefixText, categoryText);
    const std::vector<Record>& records = paths.Records();
    // How many of the texts each path holds; folding keeps every other character, so texts
    // without Latin letters match as they stand.
    std::vector<int> held(records.size(), 0);
    {
        ComparedTexts compared(paths, latin);
        for (const QString& needle : needles) {
            const std::vector<bool> holds =
                PathsHolding(records, compared, needle, paths.EntryCount());
            for (size_t k = 0; k < records.size(); ++k)
                held[k] += holds[k] ? 1 : 0;
        }
    }
    // The category line shows no path that holds "error" or is blank (IsShownCategory).
    ComparedTexts plain(paths, false);
    const std::vector<bool> withError = PathsHolding(records, plain, u"error", paths.EntryCount());

    std::vector<const Record*> matched;
    for (size_t k = 0; k < records.size(); ++k) {
        const Record& r = records[k];
        if (held[k] == needles.size() && !withError[k] &&
            !(text::IsBlank(paths.Prefix(r)) && text::IsBlank(paths.Leaf(r))))
            matched.push_back(&r);
    }
    const qsizetype total = qsizetype(matched.size());
    const qsizetype shown = limit >= 0 ? std::min(limit, total) : total;
    const PathOrder order(paths, matched);
    const auto before = [&order](const Record* a, const Record* b) { return order(a, b); };
    if (shown < total)
        std::partial_sort(matched.begin(), matched.begin() + shown, matched.end(), before);
    else
        std::sort(matched.begin(), matched.end(), before);
    // Joined one at a time: all of them at once could be many times the catalogue.
    for (qsizetype n = 0; n < shown; ++n) {
        const Record& r = *matched[size_t(n)];
        take({r.identifier.toString(), paths.Prefix(r) + paths.Leaf(r)});
    }
    return total;
}

CategorySearchResult SearchCategories(const QString& prefixText, const QString& categoryText,
                                      const QStringList& texts, qsizetype limit) {
    CategorySearchResult result;
    result.total =
        ForEachCategoryMatch(prefixText, categoryText, texts, limit,
                             [&result](const CategoryMatch& m) { result.matches.append(m); });
    return result;
}
