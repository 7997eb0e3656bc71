#include "batch/UrlListReader.h"

#include "platform/CodePage936.h"
#include "platform/Text.h"

#include <QIODevice>

#include <algorithm>

namespace {

// A run this long without a byte below 0x40 is cut where the code page's pairs end.
constexpr qsizetype kLongestUndelimitedRun = 1024 * 1024;

// No web address is this long (servers refuse request lines of a few kilobytes), so a longer
// item is read to its end but not kept: a file without line breaks never fills memory.
constexpr qsizetype kLongestItem = 64 * 1024;

// Notepad's "UTF-8 with BOM" puts these first; read as code page 936 they would spoil the
// first address.
const QByteArray kByteOrderMark = QByteArrayLiteral("\xEF\xBB\xBF");

bool IsLineBreak(QChar c) {
    return c == u'\r' || c == u'\n';
}

// Where `bytes` can be cut without splitting a character. A byte below 0x40 is never part of
// a two-byte character (trail bytes start at 0x40), so the text after it decodes alone.
qsizetype DecodableLength(const QByteArray& bytes) {
    for (qsizetype i = bytes.size(); i > 0; --i) {
        if (quint8(bytes.at(i - 1)) < 0x40)
            return i;
    }
    if (bytes.size() < kLongestUndelimitedRun)
        return 0;
    // Walk the pairs from the start, which is a character boundary.
    qsizetype i = 0;
    while (i < bytes.size()) {
        const quint8 b = quint8(bytes.at(i));
        if (b < 0x81 || b > 0xFE) {
            ++i;
            continue;
        }
        if (i + 1 == bytes.size())
            break;
        const quint8 trail = quint8(bytes.at(i + 1));
        i += trail >= 0x40 && trail <= 0xFE && trail != 0x7F ? 2 : 1;
    }
    return i;
}

} // namespace

UrlListReader::UrlListReader(QString text)
    : m_text(std::move(text)) {}

UrlListReader::UrlListReader(QIODevice& device, qint64 pieceBytes)
    : m_device(&device)
    , m_pieceBytes(std::max<qint64>(pieceBytes, 1)) {}

bool UrlListReader::ReadPiece() {
    if (!m_device)
        return false;
    for (;;) {
        const QByteArray piece = m_device->read(m_pieceBytes);
        const bool atEnd = piece.isEmpty();
        m_pending += piece;
        if (m_atStart) {
            // Enough bytes to tell a mark from the beginning of the text.
            if (!atEnd && m_pending.size() < kByteOrderMark.size() &&
                kByteOrderMark.startsWith(m_pending))
                continue;
            if (m_pending.startsWith(kByteOrderMark))
                m_pending.remove(0, kByteOrderMark.size());
            m_atStart = false;
        }
        if (atEnd) {
            m_device = nullptr;
            if (m_pending.isEmpty())
                return false;
            m_text += DecodeCodePage936(m_pending);
            m_pending.clear();
            return true;
        }
        const qsizetype length = DecodableLength(m_pending);
        if (length == 0)
            continue;
        // What was taken already is not needed again.
        m_text.remove(0, m_position);
        m_position = 0;
        m_text += DecodeCodePage936(m_pending.first(length));
        m_pending.remove(0, length);
        return true;
    }
}

bool UrlListReader::Has(qsizetype ahead) {
    while (m_position + ahead >= m_text.size()) {
        if (!ReadPiece())
            return false;
    }
    return true;
}

bool UrlListReader::AtEnd() {
    return !Has();
}

bool UrlListReader::AtDelimiter() {
    const QChar c = At();
    return c == u',' || IsLineBreak(c);
}

void UrlListReader::SkipDelimiter() {
    if (!Has())
        return;
    const QChar c = At();
    ++m_position;
    if (c == u'\r' && Has() && At() == u'\n')
        ++m_position;
}

QString UrlListReader::ReadItem() {
    while (Has() && At() == u' ')
        ++m_position;

    QString item;
    if (Has() && At() == u'"') {
        ++m_position;
        // An unclosed quote ends with its line, so one stray quote cannot swallow the file.
        while (Has() && At() != u'"' && !IsLineBreak(At())) {
            if (item.size() <= kLongestItem)
                item += At();
            ++m_position;
        }
        while (Has() && !AtDelimiter())
            ++m_position;
    } else {
        while (Has() && !AtDelimiter()) {
            if (item.size() <= kLongestItem)
                item += At();
            ++m_position;
        }
        item = text::Trim(item);
    }
    SkipDelimiter();
    if (item.size() > kLongestItem)
        return QString();
    return item;
}

QStringList ReadUrlListItems(const QByteArray& bytes) {
    UrlListReader reader(DecodeCodePage936(
        bytes.startsWith(kByteOrderMark) ? bytes.sliced(kByteOrderMark.size()) : bytes));
    QStringList items;
    while (!reader.AtEnd())
        items << reader.ReadItem();
    return items;
}
