#include "lookup/PrefixEntries.h"

#include "lookup/CatalogueText.h"
#include "lookup/CategoryLookup.h"

PrefixEntries::PrefixEntries(const QString& prefixText)
    : m_prefixText(prefixText) {
    m_spans.append(Span());
    m_formatted.reserve(size_t(prefixText.size() + prefixText.size() / 4));
    // An entry is "i", its index, "d" and its text up to the next "i"; one that no "i"
    // follows reads as empty, as LookupPrefix reads it.
    const QStringView all(prefixText);
    qsizetype open = all.indexOf(u'i');
    while (open >= 0) {
        const qsizetype next = all.indexOf(u'i', open + 1);
        const QStringView entry =
            next < 0 ? all.sliced(open + 1) : all.sliced(open + 1, next - open - 1);
        const qsizetype d = entry.indexOf(u'd');
        if (d >= 0 && next >= 0 && !m_byIndex.contains(entry.first(d))) {
            const qsizetype begin = qsizetype(m_formatted.size());
            AppendDecodedFormatted(m_formatted, entry.sliced(d + 1));
            m_byIndex.insert(entry.first(d), m_spans.size());
            m_spans.append({begin, qsizetype(m_formatted.size())});
        } else if (d >= 0 && !m_byIndex.contains(entry.first(d))) {
            m_byIndex.insert(entry.first(d), 0);
        }
        open = next;
    }
}

PrefixEntries::Entry PrefixEntries::Find(QStringView index) {
    if (index.contains(u'i')) {
        // A key that could run across entries: the look-up itself decides.
        const QString key = index.toString();
        if (const auto it = m_odd.constFind(key); it != m_odd.constEnd())
            return *it;
        const Entry entry = Append(FormatCategoryPath(LookupPrefix(m_prefixText, key)));
        m_odd.insert(key, entry);
        return entry;
    }
    // Records come in runs under one index: the last answer first.
    if (m_lastIndex.size() == index.size() && m_lastIndex == index && !m_lastIndex.isNull())
        return m_lastEntry;
    m_lastIndex = index;
    m_lastEntry = m_byIndex.value(index, 0);
    return m_lastEntry;
}

QStringView PrefixEntries::Text(Entry entry) const {
    const Span& span = m_spans.at(entry);
    return QStringView(m_formatted.data() + span.begin, span.end - span.begin);
}

PrefixEntries::Entry PrefixEntries::Append(QStringView formatted) {
    const qsizetype begin = qsizetype(m_formatted.size());
    m_formatted.append(formatted.utf16(), size_t(formatted.size()));
    m_spans.append({begin, qsizetype(m_formatted.size())});
    return m_spans.size() - 1;
}
