// Reads a URL list item by item: comma-delimited sequential text, as the list files are written.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class QIODevice;

class UrlListReader {
public:
    explicit UrlListReader(QString text);
    // Reads `device` (code page 936) in pieces of `pieceBytes` as items are taken, so a huge
    // file chosen by mistake never sits in memory whole; what follows the last item taken is
    // never read. A UTF-8 byte-order mark at its start is skipped.
    explicit UrlListReader(QIODevice& device, qint64 pieceBytes = 64 * 1024);

    bool AtEnd();

    // The next item, and the delimiter after it consumed. An item ends at a comma or a line
    // end (CR LF, LF or a lone CR). A quoted item loses its quotes and may hold commas; what
    // follows its closing quote up to the delimiter is dropped. Spaces before an item and
    // after an unquoted one are removed. An item longer than any web address (64 Ki
    // characters) reads as empty text.
    QString ReadItem();

private:
    // Makes the character at `m_position + ahead` available when the text holds one more.
    bool Has(qsizetype ahead = 0);
    QChar At(qsizetype ahead = 0) const { return m_text.at(m_position + ahead); }
    bool AtDelimiter();
    void SkipDelimiter();
    // Appends the next decoded piece of the device; false at its end.
    bool ReadPiece();

    QString m_text;
    qsizetype m_position = 0;
    QIODevice* m_device = nullptr;
    qint64 m_pieceBytes = 0;
    QByteArray m_pending;  // bytes read but not decoded yet: they may end inside a character
    bool m_atStart = true; // a byte-order mark may still come
};

// Every item of a file's bytes (code page 936, a leading UTF-8 byte-order mark skipped); an
// empty file gives none.
QStringList ReadUrlListItems(const QByteArray& bytes);
