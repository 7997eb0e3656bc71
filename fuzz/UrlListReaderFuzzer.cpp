// The URL-list item reader on any file, and on lists written from known items.
#include "FuzzSupport.h"

#include "batch/UrlListReader.h"
#include "platform/CodePage936.h"
#include "platform/Text.h"

#include <QBuffer>

namespace {

bool IsDelimiter(QChar c) {
    return c == u',' || c == u'\r' || c == u'\n';
}

void CheckItemsOfAnyFile(const QByteArray& bytes) {
    // A leading UTF-8 byte-order mark is no part of the list.
    const QByteArray mark = QByteArrayLiteral("\xEF\xBB\xBF");
    const QString text = DecodeCodePage936(bytes.startsWith(mark) ? bytes.sliced(3) : bytes);
    const QStringList items = ReadUrlListItems(bytes);
    if (text.isEmpty())
        FUZZ_REQUIRE(items.isEmpty());
    qsizetype delimiters = 0;
    for (QChar c : text)
        delimiters += IsDelimiter(c) ? 1 : 0;
    FUZZ_REQUIRE(items.size() <= delimiters + 1);
    qsizetype length = 0;
    for (const QString& item : items) {
        FUZZ_REQUIRE(!item.contains(u'\r') && !item.contains(u'\n'));
        FUZZ_REQUIRE(item.isEmpty() || text::Contains(text, item));
        length += item.size();
    }
    FUZZ_REQUIRE(length <= text.size());

    // The reader on the text gives what the byte reader gives.
    UrlListReader reader(text);
    QStringList again;
    while (!reader.AtEnd())
        again << reader.ReadItem();
    FUZZ_REQUIRE(again == items);
}

// Items made from the input's own text: unquoted ones without delimiters, quotes or outer
// spaces; quoted ones may hold commas and spaces.
void CheckWrittenList(const QString& source) {
    static constexpr QStringView delimiters[] = {u",", u"\n", u"\r\n", u"\r", u",  "};
    QStringList pieces;
    QString piece;
    for (QChar c : source) {
        if (IsDelimiter(c)) {
            pieces << piece;
            piece.clear();
        } else if (c != u'"') {
            piece += c;
        }
    }
    pieces << piece;

    QStringList expected;
    QString written;
    for (qsizetype k = 0; k < pieces.size(); ++k) {
        const bool last = k + 1 == pieces.size();
        // An empty item is written as "" where nothing else would mark it: at the end, and
        // after a CR, which would join the next LF into one line end.
        const bool empty = text::Trim(pieces[k]).isEmpty();
        const bool afterCr = written.endsWith(u'\r');
        const bool quoted = k % 3 == 2 || (empty && (last || afterCr));
        QString item = quoted ? pieces[k] : text::Trim(pieces[k]);
        if (quoted && k > 0)
            item = pieces[k - 1] + u", " + item;
        expected << item;
        written += quoted ? u'"' + item + u'"' : item;
        if (!last)
            written += delimiters[k % std::size(delimiters)];
    }

    UrlListReader reader(written);
    QStringList read;
    while (!reader.AtEnd())
        read << reader.ReadItem();
    FUZZ_REQUIRE(read == expected);

    const QByteArray bytes = EncodeCodePage936(written);
    // Text whose bytes begin as a UTF-8 byte-order mark loses them to it.
    if (DecodeCodePage936(bytes) == written && !bytes.startsWith("\xEF\xBB\xBF"))
        FUZZ_REQUIRE(ReadUrlListItems(bytes) == expected);
}

// The reader that takes a file in pieces gives what the reader of the whole text gives, also
// where a piece ends inside a two-byte character: small pieces put an end at every byte.
void CheckPiecesGiveTheWholeText(const QByteArray& bytes) {
    const QStringList whole = ReadUrlListItems(bytes);
    for (const qint64 pieceBytes : {1, 3}) {
        QByteArray file = bytes;
        QBuffer buffer(&file);
        buffer.open(QIODevice::ReadOnly);
        UrlListReader pieces(buffer, pieceBytes);
        QStringList read;
        while (!pieces.AtEnd())
            read << pieces.ReadItem();
        FUZZ_REQUIRE(read == whole);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::RequireWorkingDecoder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = fuzz::Bytes(data, size);
    CheckItemsOfAnyFile(bytes);
    CheckWrittenList(DecodeCodePage936(bytes));
    CheckPiecesGiveTheWholeText(bytes);
    return 0;
}
