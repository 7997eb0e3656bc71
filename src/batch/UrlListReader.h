// Reads a URL list item by item: comma-delimited sequential text, as the list files are written.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class UrlListReader {
public:
    explicit UrlListReader(QString text);

    bool AtEnd() const { return m_position >= m_text.size(); }

    // The next item, and the delimiter after it consumed. An item ends at a comma or a line
    // end (CR LF, LF or a lone CR). A quoted item loses its quotes and may hold commas; what
    // follows its closing quote up to the delimiter is dropped. Spaces before an item and
    // after an unquoted one are removed.
    QString ReadItem();

private:
    bool AtDelimiter() const;
    void SkipDelimiter();

    QString m_text;
    qsizetype m_position = 0;
};

// Every item of a file's bytes (code page 936); an empty file gives none.
QStringList ReadUrlListItems(const QByteArray& bytes);
