// The character-shift encoding in which both catalogue files hold their text.
#pragma once

#include <QString>
#include <QStringView>

#include <optional>
#include <string>

// The publisher of the catalogue uses the same two values.
inline constexpr char16_t kCatalogueEscape = u'\x01'; // the next character stands as it is
inline constexpr int kCatalogueBaseShift = 3;

// A code unit read as a signed 16-bit number (U+8000 to U+FFFF are negative).
constexpr int CatalogueCode(char16_t unit) {
    return unit >= 0x8000 ? int(unit) - 0x10000 : int(unit);
}

// The code unit for a code in -32768..32767.
constexpr char16_t CatalogueUnit(int code) {
    return char16_t(code < 0 ? code + 0x10000 : code);
}

// Last decimal digit of the magnitude of the code: U+9000 (-28672) gives 2.
constexpr int CatalogueRunningDigit(char16_t unit) {
    const int code = CatalogueCode(unit);
    return (code < 0 ? -code : code) % 10;
}

// Decodes `encoded`, handing each decoded unit to `emit` in turn; false where a shifted code
// would pass 32767, which no correctly encoded text produces (what was handed on is then no
// text).
template <typename Emit> bool DecodeCatalogueUnits(QStringView encoded, Emit&& emit) {
    int running = 0; // from the previous decoded unit of this text; the first has none
    bool literal = false;
    for (const QChar c : encoded) {
        char16_t unit = c.unicode();
        if (unit == kCatalogueEscape) {
            literal = true;
            continue;
        }
        if (literal) {
            literal = false;
        } else {
            const int sum = CatalogueCode(unit) + kCatalogueBaseShift + running;
            if (sum > 32767)
                return false;
            unit = CatalogueUnit(sum);
        }
        emit(unit);
        running = CatalogueRunningDigit(unit);
    }
    return true;
}

// No value where the decoding fails.
std::optional<QString> DecodeCatalogueText(QStringView encoded);

// Appends the decoded text of `encoded` with "^" as "==>" and "\\" as "、", as
// FormatCategoryPath writes it, in one pass; nothing where the decoding fails.
void AppendDecodedFormatted(std::u16string& out, QStringView encoded);
