#include "lookup/CategorySearch.h"

#include "lookup/CatalogueText.h"
#include "lookup/CategoryLookup.h"
#include "platform/Text.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <bit>
#include <optional>
#include <string>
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
        const unsigned digit = unsigned(c.unicode()) - u'0';
        if (digit > 9)
            return std::nullopt;
        value = value * 10 + digit;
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

bool IdentifierBefore(QStringView a, QStringView b) {
    // Digits compare as numbers when they are of different lengths.
    if (a.size() != b.size())
        return a.size() < b.size();
    // Compared here rather than through Qt's general comparison: every record comes by here.
    return std::u16string_view(reinterpret_cast<const char16_t*>(a.utf16()), size_t(a.size())) <
           std::u16string_view(reinterpret_cast<const char16_t*>(b.utf16()), size_t(b.size()));
}

// Whether an identifier has come before: the lookup takes the first record of each. The
// publisher writes identifiers in rising order, where none can repeat, so a table is built
// only once the order breaks.
class SeenIdentifiers {
public:
    // `kept` holds every identifier added so far, in order.
    SeenIdentifiers(const QList<QStringView>& kept, qsizetype expected)
        : m_kept(kept)
        , m_expected(expected) {}
    // True the first time.
    bool Add(QStringView identifier) {
        if (!m_table) {
            if (m_kept.isEmpty() || IdentifierBefore(m_kept.constLast(), identifier))
                return true;
            m_table.emplace(m_expected);
            for (const QStringView earlier : m_kept)
                m_table->Add(earlier);
        }
        return m_table->Add(identifier);
    }

private:
    class Table {
    public:
        explicit Table(qsizetype expected)
            : m_numbers(expected) {}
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
    const QList<QStringView>& m_kept;
    qsizetype m_expected;
    std::optional<Table> m_table;
};

// Appends the decoded text as FormatCategoryPath writes it ("^" as "==>", "\\" as "、"), in
// one pass; nothing where the decoding fails (an empty part, as in the lookup).
void AppendDecodedFormatted(std::u16string& out, QStringView encoded) {
    const size_t start = out.size();
    const bool decoded = DecodeCatalogueUnits(encoded, [&out](char16_t unit) {
        if (unit == u'^')
            out += u"==>";
        else if (unit == u'\\')
            out += u'、';
        else
            out += unit;
    });
    if (!decoded)
        out.resize(start);
}

// The prefix entries by index, all decoded and formatted in one pass. Only the first entry of
// an index counts, and only when an "i" follows it, as LookupPrefix reads them.
class PrefixIndex {
public:
    explicit PrefixIndex(const QString& prefixText)
        : m_prefixText(prefixText)
        , m_numbered(prefixText.size() / 16) {
        m_formatted.reserve(size_t(prefixText.size()) * 2);
        const QStringView all(prefixText);
        qsizetype open = FindUnit(all, u'i');
        while (open >= 0) {
            const qsizetype next = FindUnit(all, u'i', open + 1);
            const QStringView entry =
                next < 0 ? all.sliced(open + 1) : all.sliced(open + 1, next - open - 1);
            const qsizetype d = FindUnit(entry, u'd');
            Span* const span = d >= 0 ? Add(entry.first(d)) : nullptr;
            if (span && next >= 0) {
                span->begin = qsizetype(m_formatted.size());
                AppendDecodedFormatted(m_formatted, entry.sliced(d + 1));
                span->end = qsizetype(m_formatted.size());
            }
            open = next;
        }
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
        return QStringView(m_formatted.data() + span->begin, span->end - span->begin);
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
    std::u16string m_formatted; // complete before the first Find
    NumberTable<Span> m_numbered;
    QHash<QStringView, Span> m_spans;
    QHash<QStringView, QString> m_odd;
};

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
    QList<QStringView> identifiers;
    SeenIdentifiers seen(identifiers, categoryText.size() / 16);
    QList<qsizetype> ends; // where each path's NUL stands
    identifiers.reserve(categoryText.size() / 16);
    ends.reserve(categoryText.size() / 16);
    std::u16string paths;
    paths.reserve(size_t(categoryText.size()) * 2);
    // One pass over each record finds its "#" and the parts the lookup cuts: the identifier
    // before the first "*", after it the prefix index between the first "i" and the first "d",
    // and the leaf after that "d".
    const char16_t* p = reinterpret_cast<const char16_t*>(categoryText.utf16());
    const char16_t* const textEnd = p + categoryText.size();
    while (p < textEnd) {
        const char16_t* const recordStart = p;
        const char16_t* star = nullptr;
        const char16_t* i = nullptr;
        const char16_t* d = nullptr;
        for (; p < textEnd && *p != u'#'; ++p) {
            if (!star) {
                if (*p == u'*')
                    star = p;
            } else if (*p == u'i') {
                i = i ? i : p;
            } else if (*p == u'd') {
                d = d ? d : p;
            }
        }
        if (p == textEnd)
            break; // the last record lacks its "#": the lookup does not find it either
        const char16_t* const recordEnd = p++;
        if (!star || star == recordStart)
            continue;
        const QStringView identifier(recordStart, star);
        if (!seen.Add(identifier))
            continue; // the lookup takes the first record of an identifier
        const bool indexed = i && d && d - i > 1;
        const QStringView prefix = prefixes.Find(indexed ? QStringView(i + 1, d) : QStringView());
        paths.append(reinterpret_cast<const char16_t*>(prefix.utf16()), size_t(prefix.size()));
        AppendDecodedFormatted(paths, QStringView(d ? d + 1 : star + 1, recordEnd));
        ends.append(qsizetype(paths.size()));
        paths += u'\0'; // no search text holds one, so no match runs across paths
        identifiers.append(identifier);
    }
    const QStringView pathText(paths.data(), qsizetype(paths.size()));
    // Folding keeps every other character, so texts without Latin letters match as they stand.
    const QString folded = latin ? FoldLatinCase(pathText) : QString();
    const QStringView compared = latin ? QStringView(folded) : pathText;

    // Each path that holds `needle`, once: one search over the whole text, whose NULs keep a
    // hit inside one path.
    const auto eachPathHolding = [&](QStringView within, QStringView needle, const auto& take) {
        qsizetype record = 0;
        qsizetype from = 0;
        while (record < ends.size()) {
            const qsizetype found = text::Pos(within.sliced(from), needle);
            if (found == 0)
                break;
            const qsizetype at = from + found - 1;
            while (ends.at(record) < at)
                ++record;
            take(record);
            from = ends.at(record) + 1;
            ++record;
        }
    };
    // How many of the texts each path holds.
    std::vector<int> held(size_t(identifiers.size()), 0);
    for (const QString& needle : needles)
        eachPathHolding(compared, needle, [&held](qsizetype k) { ++held[size_t(k)]; });
    // The category line shows no path that holds "error" or is blank (IsShownCategory); the
    // "error" part is one search too, not one per path.
    std::vector<bool> withError(size_t(identifiers.size()), false);
    eachPathHolding(pathText, u"error", [&withError](qsizetype k) { withError[size_t(k)] = true; });

    // The paths that hold every text and that the category line would show, first by path.
    const auto pathOf = [&](qsizetype k) {
        const qsizetype begin = k == 0 ? 0 : ends.at(k - 1) + 1;
        return pathText.sliced(begin, ends.at(k) - begin);
    };
    std::vector<Matched> matched;
    for (qsizetype k = 0; k < identifiers.size(); ++k) {
        if (held[size_t(k)] != needles.size() || withError[size_t(k)])
            continue;
        const QStringView path = pathOf(k);
        if (!text::IsBlank(path))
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
