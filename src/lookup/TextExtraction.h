// The small text operations that cut fields out of pages and addresses.
#pragma once

#include <QString>

#include <optional>

// The offer id of a product address: a text, or the number 0 that marks an address without
// one. The number 0 is a value of its own kind and never equal to the text "0".
struct OfferId {
    bool isNumberZero = true;
    QString text; // meaningful only when isNumberZero is false; may be empty

    static OfferId NumberZero() { return {}; }
    static OfferId Text(QString id) { return {false, std::move(id)}; }
    friend bool operator==(const OfferId&, const OfferId&) = default;
};

// The field after `first`, then after `second`, up to `end`; a blank `first` or `second` is
// skipped, a blank `end` gives nothing.
QString ExtractByMarkers(const QString& text, const QString& first, const QString& second,
                         const QString& end);

// The characters between the first `open` and the first `close`, both searched from the start.
QString ExtractBetween(const QString& text, const QString& open, const QString& close);

// Replaces every "\u" with four hexadecimal digits by that code unit. No value when four
// characters follow a "\u" but are not hexadecimal digits. A "\u" with fewer than four
// characters after it stays as it is, with those characters.
std::optional<QString> DecodeUnicodeEscapes(const QString& text);

// The part after "offer/" up to the next "."; the number 0 without "http" or "offer/".
OfferId OfferIdFromUrl(const QString& url);

// Sign, digits, one decimal point, exponent, surrounding spaces; nothing else.
bool IsNumericText(const QString& text);

// Trimmed of spaces, then without tabs, line breaks, double quotes and apostrophes.
QString StripControlAndQuotes(const QString& text);
