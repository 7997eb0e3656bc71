#include "lookup/CatalogueIndex.h"

#include "lookup/CatalogueText.h"
#include "lookup/CategoryRecords.h"

CatalogueIndex::CatalogueIndex(const QString& prefixText, const QString& categoryText)
    : m_prefixes(prefixText) {
    ForEachCategoryRecord(categoryText, [this](const CategoryRecord& record) {
        // QHash::insert would replace an earlier body, but the first record counts.
        if (!m_bodies.contains(record.identifier))
            m_bodies.insert(record.identifier, record.body);
    });
}

CategoryLookup CatalogueIndex::Lookup(QStringView id) {
    const auto it = m_bodies.constFind(id);
    if (it == m_bodies.constEnd())
        return {};
    const CategoryRecordParts parts = SplitRecordBody(*it);
    const QStringView prefix = m_prefixes.Text(m_prefixes.Find(parts.index));
    std::u16string path(prefix.utf16(), size_t(prefix.size()));
    AppendDecodedFormatted(path, parts.leaf);
    // The units as they are: QString::fromUtf16 would take a leading U+FEFF or U+FFFE for a
    // byte-order mark.
    return {true, QString(reinterpret_cast<const QChar*>(path.data()), qsizetype(path.size()))};
}
