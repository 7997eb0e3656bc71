// The text helpers that cut fields out of pages and addresses, on any page and markers.
// Input: page NUL first NUL second NUL end, each as code-page-936 bytes; the page is also
// the address for OfferIdFromUrl and the text for DecodeUnicodeEscapes.
#include "FuzzSupport.h"

#include "lookup/TextExtraction.h"
#include "platform/CodePage936.h"
#include "platform/Text.h"

namespace {

void CheckExtractByMarkers(const QString& page, const QString& first, const QString& second,
                           const QString& end) {
    const QString field = ExtractByMarkers(page, first, second, end);
    if (text::IsBlank(end))
        FUZZ_REQUIRE(field.isEmpty());
    if (!field.isEmpty()) {
        // The field stands in the page right before the end marker, which it cannot include.
        FUZZ_REQUIRE(text::Contains(page, QString(field + end)));
        FUZZ_REQUIRE(field.size() < page.size());
    }
    if (text::IsBlank(first) && text::IsBlank(second) && !text::IsBlank(end))
        FUZZ_REQUIRE(field == text::Before(page, end));
    if (!text::IsBlank(first) && !text::Contains(page, first))
        FUZZ_REQUIRE(field.isEmpty());
}

void CheckExtractBetween(const QString& page, const QString& open, const QString& close) {
    const QString between = ExtractBetween(page, open, close);
    if (between.isEmpty())
        return;
    FUZZ_REQUIRE(between.size() < page.size());
    // Right after the first `open` and right before the first `close`.
    FUZZ_REQUIRE(text::Pos(page, QString(open + between)) == text::Pos(page, open));
    FUZZ_REQUIRE(text::Pos(page, close) == text::Pos(page, open) + open.size() + between.size());
}

// Every backslash and some other characters written as "\u" escapes, in mixed case.
QString Escaped(const QString& plain) {
    QString out;
    for (qsizetype k = 0; k < plain.size(); ++k) {
        const char16_t unit = plain[k].unicode();
        if (unit == u'\\' || k % 3 == 1) {
            QString hex = QString::number(unit, 16).rightJustified(4, u'0');
            out += u"\\u" + (k % 2 ? hex.toUpper() : hex);
        } else {
            out += QChar(unit);
        }
    }
    return out;
}

void CheckDecodeUnicodeEscapes(const QString& page) {
    const std::optional<QString> decoded = DecodeUnicodeEscapes(page);
    if (!text::Contains(page, u"\\u"))
        FUZZ_REQUIRE(decoded == page);
    if (decoded)
        FUZZ_REQUIRE(decoded->size() <= page.size());
    FUZZ_REQUIRE(DecodeUnicodeEscapes(Escaped(page)) == page);
}

void CheckOfferIdFromUrl(const QString& url) {
    const OfferId id = OfferIdFromUrl(url);
    const bool hasId = text::Contains(url, u"http") && text::Contains(url, u"offer/");
    FUZZ_REQUIRE(id.isNumberZero == !hasId);
    if (!id.isNumberZero) {
        FUZZ_REQUIRE(!id.text.contains(u'.'));
        FUZZ_REQUIRE(text::Contains(url, QString(u"offer/" + id.text)));
    }
}

void CheckSmallHelpers(const QString& page) {
    const QString stripped = StripControlAndQuotes(page);
    for (char16_t unwanted : {u'\t', u'\n', u'\r', u'"', u'\''})
        FUZZ_REQUIRE(!stripped.contains(QChar(unwanted)));
    FUZZ_REQUIRE(stripped.size() <= page.size());
    if (IsNumericText(page))
        FUZZ_REQUIRE(!text::IsBlank(page));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::RequireWorkingDecoder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QList<QByteArray> fields = fuzz::SplitFields(data, size, 4);
    const QString page = DecodeCodePage936(fields[0]);
    const QString first = DecodeCodePage936(fields[1]);
    const QString second = DecodeCodePage936(fields[2]);
    const QString end = DecodeCodePage936(fields[3]);

    CheckExtractByMarkers(page, first, second, end);
    CheckExtractBetween(page, first, second);
    CheckExtractBetween(page, second, end);
    CheckDecodeUnicodeEscapes(page);
    CheckOfferIdFromUrl(page);
    CheckSmallHelpers(page);
    return 0;
}
