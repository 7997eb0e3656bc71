// The prefix file's entries by index, each decoded and formatted once.
#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringView>

#include <string>

class PrefixEntries {
public:
    // Entry 0 is the empty prefix: an index without a readable entry.
    using Entry = qsizetype;

    // Keeps a reference to `prefixText`, which must outlive this.
    explicit PrefixEntries(const QString& prefixText);

    // The entry that LookupPrefix reads for `index`.
    Entry Find(QStringView index);
    // Its decoded text, formatted as FormatCategoryPath writes it; valid until the next Find.
    QStringView Text(Entry entry) const;
    qsizetype Count() const { return m_spans.size(); }

private:
    struct Span {
        qsizetype begin = 0;
        qsizetype end = 0;
    };
    Entry Append(QStringView formatted);

    const QString& m_prefixText;
    std::u16string m_formatted; // every entry's text, one after the other
    QList<Span> m_spans;
    QHash<QStringView, Entry> m_byIndex; // only the first entry of an index counts
    QHash<QString, Entry> m_odd;
    QStringView m_lastIndex;
    Entry m_lastEntry = 0; // indexes with an "i", which LookupPrefix reads across entries
};
