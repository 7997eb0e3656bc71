#include "lookup/CatalogueText.h"

bool AppendDecodedCatalogueText(QStringView encoded, QString& output) {
    // Written through a pointer into room made beforehand: a whole catalogue goes through here.
    const qsizetype start = output.size();
    output.resize(start + encoded.size());
    char16_t* const first = reinterpret_cast<char16_t*>(output.data()) + start;
    char16_t* out = first;
    bool literal = false;
    for (const QChar c : encoded) {
        const char16_t unit = c.unicode();
        if (unit == kCatalogueEscape) {
            literal = true;
            continue;
        }
        if (literal) {
            *out++ = unit;
            literal = false;
            continue;
        }
        // The running digit always comes from the previous output character of this text;
        // the first character has none.
        const int running = out == first ? 0 : CatalogueRunningDigit(out[-1]);
        const int sum = CatalogueCode(unit) + kCatalogueBaseShift + running;
        if (sum > 32767) {
            output.truncate(start);
            return false;
        }
        *out++ = CatalogueUnit(sum);
    }
    output.truncate(start + (out - first));
    return true;
}

std::optional<QString> DecodeCatalogueText(QStringView encoded) {
    QString output;
    if (!AppendDecodedCatalogueText(encoded, output))
        return std::nullopt;
    return output;
}
