#include "batch/UrlListReader.h"

#include "platform/CodePage936.h"
#include "platform/Text.h"

namespace {

bool IsLineBreak(QChar c) {
    return c == u'\r' || c == u'\n';
}

} // namespace

UrlListReader::UrlListReader(QString text)
    : m_text(std::move(text)) {}

bool UrlListReader::AtDelimiter() const {
    const QChar c = m_text.at(m_position);
    return c == u',' || IsLineBreak(c);
}

void UrlListReader::SkipDelimiter() {
    if (AtEnd())
        return;
    const QChar c = m_text.at(m_position++);
    if (c == u'\r' && !AtEnd() && m_text.at(m_position) == u'\n')
        ++m_position;
}

QString UrlListReader::ReadItem() {
    while (!AtEnd() && m_text.at(m_position) == u' ')
        ++m_position;

    QString item;
    if (!AtEnd() && m_text.at(m_position) == u'"') {
        const qsizetype start = ++m_position;
        // An unclosed quote ends with its line, so one stray quote cannot swallow the file.
        while (!AtEnd() && m_text.at(m_position) != u'"' && !IsLineBreak(m_text.at(m_position)))
            ++m_position;
        item = m_text.mid(start, m_position - start);
        while (!AtEnd() && !AtDelimiter())
            ++m_position;
    } else {
        const qsizetype start = m_position;
        while (!AtEnd() && !AtDelimiter())
            ++m_position;
        item = text::Trim(QStringView(m_text).mid(start, m_position - start));
    }
    SkipDelimiter();
    return item;
}

QStringList ReadUrlListItems(const QByteArray& bytes) {
    UrlListReader reader(DecodeCodePage936(bytes));
    QStringList items;
    while (!reader.AtEnd())
        items << reader.ReadItem();
    return items;
}
