#include "lookup/CategorySearch.h"

#include "lookup/CatalogueText.h"
#include "lookup/CategoryLookup.h"
#include "lookup/SingleQuery.h"
#include "platform/Text.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <bit>
#include <optional>
#include <string_view>
#include <vector>

namespace {

// The first `unit` in `t` from `from`, or -1. Records are a few characters long: a plain loop
// costs less there than the general search that QStringView::indexOf starts for one character.
qsizetype FindUnit(QStringView t, char16_t unit, qsizetype from = 0) {
    const char16_t* const begin = t.utf16();
    const char16_t* const end = begin + t.size();
    const char16_t* const at = std::find(begin + from, end, unit);
    return at == end ? -1 : at - begin;
}

bool HasUnit(QStringView t, char16_t unit) {
    return FindUnit(t, unit) >= 0;
}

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

void AppendFolded(QString& target, QStringView text) {
    const qsizetype start = target.size();
    target.resize(start + text.size());
    char16_t* out = reinterpret_cast<char16_t*>(target.data()) + start;
    for (const QChar c : text)
        *out++ = FoldLatin(c.unicode());
}

// Identifiers and prefix indexes are decimal digits: the number and its length make a key that
// is cheap to keep, and never 0.
std::optional<quint64> NumericKey(QStringView identifier) {
    if (identifier.isEmpty() || identifier.size() > 15)
        return std::nullopt;
    quint64 value = 0;
    for (const QChar c : identifier) {
        if (!text::IsAsciiDigit(c))
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value * 16 + quint64(identifier.size());
}

// Open addressing over numeric keys: hashing each record's identifier as text cost more than
// the rest of the record's work.
template <typename Value> class NumberTable {
public:
    explicit NumberTable(qsizetype expected) { Allocate(std::max<qsizetype>(expected, 8)); }

    // The value under `key` and whether it was made just now.
    std::pair<Value*, bool> Insert(quint64 key) {
        if ((m_size + 1) * 2 > qsizetype(m_keys.size()))
            Grow();
        size_t slot = Slot(key);
        while (m_keys[slot] != 0) {
            if (m_keys[slot] == key)
                return {&m_values[slot], false};
            slot = (slot + 1) & m_mask;
        }
        m_keys[slot] = key;
        ++m_size;
        return {&m_values[slot], true};
    }

    const Value* Find(quint64 key) const {
        for (size_t slot = Slot(key); m_keys[slot] != 0; slot = (slot + 1) & m_mask) {
            if (m_keys[slot] == key)
                return &m_values[slot];
        }
        return nullptr;
    }

private:
    void Allocate(qsizetype expected) {
        size_t capacity = 16;
        while (capacity < size_t(expected) * 2)
            capacity *= 2;
        m_keys.assign(capacity, 0);
        m_values.assign(capacity, Value());
        m_mask = capacity - 1;
        m_shift = 64 - std::countr_zero(capacity);
        m_size = 0;
    }
    void Grow() {
        std::vector<quint64> keys = std::move(m_keys);
        std::vector<Value> values = std::move(m_values);
        Allocate(qsizetype(keys.size()));
        for (size_t k = 0; k < keys.size(); ++k) {
            if (keys[k] != 0)
                *Insert(keys[k]).first = std::move(values[k]);
        }
    }
    size_t Slot(quint64 key) const { return size_t((key * 0x9E3779B97F4A7C15ull) >> m_shift); }

    std::vector<quint64> m_keys; // 0: a free slot
    std::vector<Value> m_values;
    size_t m_mask = 0;
    int m_shift = 0;
    qsizetype m_size = 0;
};

// Whether an identifier has come before: the lookup takes the first record of each.
class SeenIdentifiers {
public:
    explicit SeenIdentifiers(qsizetype expected)
        : m_numbers(expected) {}
    // True the first time.
    bool Add(QStringView identifier) {
        if (const auto key = NumericKey(identifier))
            return m_numbers.Insert(*key).second;
        const qsizetype before = m_others.size();
        m_others.insert(identifier);
        return m_others.size() > before;
    }

private:
    NumberTable<char> m_numbers;
    QSet<QStringView> m_others;
};

// The prefix entries by index, all decoded in one pass and formatted in one call. Only the
// first entry of an index counts, and only when an "i" follows it, as LookupPrefix reads them.
class PrefixIndex {
public:
    explicit PrefixIndex(const QString& prefixText)
        : m_prefixText(prefixText)
        , m_numbered(prefixText.size() / 16) {
        QString decoded;
        decoded.reserve(prefixText.size());
        qsizetype carets = 0; // each "^" becomes three characters once formatted
        const QStringView all(prefixText);
        qsizetype open = FindUnit(all, u'i');
        while (open >= 0) {
            const qsizetype next = FindUnit(all, u'i', open + 1);
            const QStringView entry =
                next < 0 ? all.sliced(open + 1) : all.sliced(open + 1, next - open - 1);
            const qsizetype d = FindUnit(entry, u'd');
            Span* const span = d >= 0 ? Add(entry.first(d)) : nullptr;
            if (span && next >= 0) {
                const qsizetype start = decoded.size();
                span->begin = start + 2 * carets;
                AppendDecodedCatalogueText(entry.sliced(d + 1), decoded);
                carets += QStringView(decoded).sliced(start).count(u'^');
                span->end = decoded.size() + 2 * carets;
            }
            open = next;
        }
        m_formatted = FormatCategoryPath(decoded);
    }

    // The decoded prefix text as LookupPrefix gives it, formatted.
    QStringView Find(QStringView index) {
        if (HasUnit(index, u'i')) {
            // A key that could run across entries: the lookup itself decides.
            auto it = m_odd.find(index);
            if (it == m_odd.end())
                it = m_odd.insert(index,
                                  FormatCategoryPath(LookupPrefix(m_prefixText, index.toString())));
            return *it;
        }
        const Span* span = nullptr;
        if (const auto key = NumericKey(index)) {
            span = m_numbered.Find(*key);
        } else if (const auto it = m_spans.constFind(index); it != m_spans.constEnd()) {
            span = &*it;
        }
        if (!span)
            return {};
        return QStringView(m_formatted).sliced(span->begin, span->end - span->begin);
    }

private:
    struct Span {
        qsizetype begin = 0;
        qsizetype end = 0; // an entry that no "i" follows reads as empty
    };
    // The span of a new index, or none when the index has come before.
    Span* Add(QStringView index) {
        if (const auto key = NumericKey(index)) {
            const auto [span, made] = m_numbered.Insert(*key);
            return made ? span : nullptr;
        }
        if (m_spans.contains(index))
            return nullptr;
        return &*m_spans.insert(index, Span());
    }

    const QString& m_prefixText;
    QString m_formatted;
    NumberTable<Span> m_numbered;
    QHash<QStringView, Span> m_spans;
    QHash<QStringView, QString> m_odd;
};

// The prefix index of a record as ExtractBetween(record, "i", "d") cuts it.
QStringView RecordIndex(QStringView record) {
    const qsizetype i = FindUnit(record, u'i');
    const qsizetype d = FindUnit(record, u'd');
    if (i < 0 || d < 0 || d - i - 1 <= 0)
        return {};
    return record.sliced(i + 1, d - i - 1);
}

bool IdentifierBefore(QStringView a, QStringView b) {
    // Digits compare as numbers when they are of different lengths.
    if (a.size() != b.size())
        return a.size() < b.size();
    return a < b;
}

struct Matched {
    std::u16string_view path; // compared as UTF-16 units, as QString compares
    qsizetype k;              // the record's place among the identifiers
};

// The path's unit at `depth`, or -1 past its end (a shorter path comes first).
int UnitAt(const Matched& m, size_t depth) {
    return depth < m.path.size() ? int(m.path[depth]) : -1;
}

// Three-way radix quicksort (Bentley and Sedgewick) of paths that agree up to `depth`: paths
// share long beginnings ("服装==>女装==>…"), which a comparison sort reads again on every
// comparison. Equal paths go in `sameBefore` order.
template <typename SameBefore>
void SortByPath(Matched* first, Matched* last, size_t depth, const SameBefore& sameBefore) {
    while (last - first > 1) {
        if (last - first < 12) {
            // Few left: insertion sort on what follows the shared beginning.
            for (Matched* i = first + 1; i < last; ++i) {
                for (Matched* j = i; j > first; --j) {
                    const int order = j->path.substr(depth).compare((j - 1)->path.substr(depth));
                    if (order > 0 || (order == 0 && !sameBefore(*j, *(j - 1))))
                        break;
                    std::swap(*j, *(j - 1));
                }
            }
            return;
        }
        std::swap(*first, first[(last - first) / 2]);
        const int pivot = UnitAt(*first, depth);
        Matched* lt = first; // [first, lt) below the pivot, [lt, gt) equal, [gt, last) above
        Matched* gt = last;
        for (Matched* i = first; i < gt;) {
            const int unit = UnitAt(*i, depth);
            if (unit < pivot)
                std::swap(*lt++, *i++);
            else if (unit > pivot)
                std::swap(*i, *--gt);
            else
                ++i;
        }
        SortByPath(first, lt, depth, sameBefore);
        SortByPath(gt, last, depth, sameBefore);
        if (pivot < 0) {
            std::sort(lt, gt, sameBefore); // the same path throughout
            return;
        }
        first = lt;
        last = gt;
        ++depth;
    }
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
    bool latin = false;
    for (const QString& t : texts) {
        // An empty text contains nothing, so nothing contains all; a NUL is no path's.
        if (t.isEmpty() || t.contains(QChar(u'\0')))
            return result;
        needles << FoldLatinCase(t);
        latin = latin ||
                std::any_of(t.cbegin(), t.cend(), [](QChar c) { return IsLatin(c.unicode()); });
    }

    // Every identifier's decoded path, in record order, each closed by a NUL: one text that
    // each search text is looked for in once.
    PrefixIndex prefixes(prefixText);
    SeenIdentifiers seen(categoryText.size() / 16);
    QList<QStringView> identifiers;
    QList<qsizetype> ends; // where each path's NUL stands
    identifiers.reserve(categoryText.size() / 16);
    ends.reserve(categoryText.size() / 16);
    QString paths;
    paths.reserve(categoryText.size() * 2);
    const QStringView all(categoryText);
    qsizetype start = 0;
    while (start < all.size()) {
        const qsizetype hash = all.indexOf(u'#', start);
        if (hash < 0)
            break; // the last record lacks its "#": the lookup does not find it either
        const QStringView record = all.sliced(start, hash - start);
        start = hash + 1;
        const qsizetype star = FindUnit(record, u'*');
        if (star <= 0)
            continue;
        const QStringView identifier = record.first(star);
        if (!seen.Add(identifier))
            continue; // the lookup takes the first record of an identifier
        const QStringView body = record.sliced(star + 1);
        const qsizetype d = FindUnit(body, u'd');
        paths += prefixes.Find(RecordIndex(body));
        // A leaf whose decoding fails counts as empty, as in the lookup.
        const qsizetype leafStart = paths.size();
        AppendDecodedCatalogueText(d < 0 ? body : body.sliced(d + 1), paths);
        const QStringView leaf = QStringView(paths).sliced(leafStart);
        if (HasUnit(leaf, u'^') || HasUnit(leaf, u'\\')) {
            const QString formatted = FormatCategoryPath(leaf.toString());
            paths.truncate(leafStart);
            paths += formatted;
        }
        ends.append(paths.size());
        paths += QChar(u'\0'); // no search text holds one, so no match runs across paths
        identifiers.append(identifier);
    }
    // Folding keeps every other character, so texts without Latin letters match as they stand.
    const QString compared = latin ? FoldLatinCase(paths) : paths;

    // How many of the texts each path holds: one hit per path and text is enough.
    std::vector<int> held(size_t(identifiers.size()), 0);
    for (const QString& needle : needles) {
        qsizetype record = 0;
        qsizetype from = 0;
        while (record < ends.size()) {
            const qsizetype found = text::Pos(QStringView(compared).sliced(from), needle);
            if (found == 0)
                break;
            const qsizetype at = from + found - 1;
            while (ends.at(record) < at)
                ++record;
            ++held[size_t(record)];
            from = ends.at(record) + 1;
            ++record;
        }
    }

    // The paths that hold every text and that the category line would show as they are (a
    // path with "error" is no category to the query either), first by path.
    const auto pathOf = [&](qsizetype k) {
        const qsizetype begin = k == 0 ? 0 : ends.at(k - 1) + 1;
        return QStringView(paths).sliced(begin, ends.at(k) - begin);
    };
    std::vector<Matched> matched;
    for (qsizetype k = 0; k < identifiers.size(); ++k) {
        if (held[size_t(k)] != needles.size())
            continue;
        const QStringView path = pathOf(k);
        if (IsShownCategory(path))
            matched.push_back({{path.utf16(), size_t(path.size())}, k});
    }
    const auto sameBefore = [&](const Matched& a, const Matched& b) {
        return IdentifierBefore(identifiers.at(a.k), identifiers.at(b.k));
    };
    const auto before = [&](const Matched& a, const Matched& b) {
        const int order = a.path.compare(b.path);
        return order != 0 ? order < 0 : sameBefore(a, b);
    };
    result.total = qsizetype(matched.size());
    const qsizetype shown = limit >= 0 ? std::min(limit, result.total) : result.total;
    // A heap for the first few; for many, a sort that reads the paths' shared beginnings once.
    if (shown * 8 < result.total)
        std::partial_sort(matched.begin(), matched.begin() + shown, matched.end(), before);
    else
        SortByPath(matched.data(), matched.data() + matched.size(), 0, sameBefore);
    result.matches.reserve(shown);
    for (qsizetype n = 0; n < shown; ++n) {
        const Matched& m = matched[size_t(n)];
        result.matches.append({identifiers.at(m.k).toString(),
                               QStringView(m.path.data(), qsizetype(m.path.size())).toString()});
    }
    return result;
}
