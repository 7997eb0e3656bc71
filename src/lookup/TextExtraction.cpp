/*
 * Cuts fields out of pages and addresses by searching for markers, and checks or cleans the
 * pieces. Positions from text::Pos count from 1, with 0 for no match, while views are sliced from
 * 0, hence the "- 1" where the two meet. In both Extract functions a marker that is not found
 * gives empty text.
 */
#include "lookup/TextExtraction.h"

#include "platform/Text.h"

namespace {

// One marker step: skipped when blank, otherwise the text after the marker or nothing.
// Views, not copies: the text is a whole page and only the field is kept.
QStringView SkipPast(QStringView w, const QString& marker) {
    if (text::IsBlank(marker))
        return w;
    const qsizetype at = text::Pos(w, marker);
    if (at == 0)
        return {};
    // With "id:" in "x=id:7", at is 3 and the slice starts at 3 - 1 + 3 = 5, leaving "7".
    return w.sliced(at - 1 + marker.size());
}

} // namespace

QString ExtractByMarkers(const QString& text, const QString& first, const QString& second,
                         const QString& end) {
    QStringView w = SkipPast(text, first);
    w = SkipPast(w, second);
    if (text::IsBlank(end))
        return {};
    const qsizetype at = text::Pos(w, end);
    return at > 0 ? w.first(at - 1).toString() : QString();
}

QString ExtractBetween(const QString& text, const QString& open, const QString& close) {
    const qsizetype p = text::Pos(text, open);
    const qsizetype q = text::Pos(text, close);
    // For "a[bc]d" between "[" and "]", p is 2 and q is 5, so d is 5 - 2 - 1 = 2, giving "bc". A
    // close before the open makes d negative.
    const qsizetype d = q - p - open.size();
    if (p > 0 && q > 0 && d > 0)
        return text::Mid(text, p + open.size(), d);
    return {};
}

std::optional<QString> DecodeUnicodeEscapes(const QString& text) {
    static constexpr QStringView escape = u"\\u";
    QString output;
    QStringView rest = text;
    while (true) {
        const qsizetype at = rest.indexOf(escape);
        if (at < 0)
            break;
        const QStringView head = rest.first(at);
        const QStringView after = rest.sliced(at + escape.size());
        if (after.size() < 4) {
            // Only possible at the very end: keep the "\u" and what follows it.
            break;
        }
        const std::optional<char16_t> unit = text::ParseHex4(after.first(4));
        if (!unit)
            return std::nullopt;
        output += head;
        output += QChar(*unit);
        // Goes on behind the four digits, so a decoded backslash never starts a new escape.
        rest = after.sliced(4);
    }
    output += rest;
    return output;
}

OfferId OfferIdFromUrl(const QString& url) {
    if (!text::Contains(url, u"http") || !text::Contains(url, u"offer/"))
        return OfferId::NumberZero();
    const QString part = text::After(url, u"offer/");
    if (text::Contains(part, u"."))
        return OfferId::Text(text::Before(part, u"."));
    return OfferId::Text(part);
}

bool IsNumericText(const QString& text) {
    return text::ParseDecimalNumber(text).has_value();
}

QString StripControlAndQuotes(const QString& text) {
    QString out = text::Trim(text);
    if (out.isEmpty())
        return {};
    // Trimming is already done, so spaces that stood just inside quotes stay.
    for (QStringView unwanted : {u"\t", u"\n", u"\r", u"\"", u"'"})
        out = text::ReplaceAll(out, unwanted, u"");
    return out;
}
