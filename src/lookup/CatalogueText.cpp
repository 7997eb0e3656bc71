#include "lookup/CatalogueText.h"

std::optional<QString> DecodeCatalogueText(QStringView encoded) {
    QString output;
    output.reserve(encoded.size());
    bool literal = false;
    for (qsizetype k = 0; k < encoded.size(); ++k) {
        const char16_t unit = encoded[k].unicode();
        if (unit == kCatalogueEscape) {
            literal = true;
            continue;
        }
        if (literal) {
            output += QChar(unit);
            literal = false;
            continue;
        }
        // The running digit always comes from the previous output character; the first
        // character of the text has none.
        const int running =
            k == 0 || output.isEmpty() ? 0 : CatalogueRunningDigit(output.back().unicode());
        const int sum = CatalogueCode(unit) + kCatalogueBaseShift + running;
        if (sum > 32767)
            return std::nullopt;
        output += QChar(CatalogueUnit(sum));
        literal = false;
    }
    return output;
}
