#include "lookup/CatalogueText.h"

std::optional<QString> DecodeCatalogueText(QStringView encoded) {
    // Written through a pointer into room made beforehand: no text grows in the decoding.
    QString output(encoded.size(), Qt::Uninitialized);
    char16_t* const first = reinterpret_cast<char16_t*>(output.data());
    char16_t* out = first;
    if (!DecodeCatalogueUnits(encoded, [&out](char16_t unit) { *out++ = unit; }))
        return std::nullopt;
    output.truncate(out - first);
    return output;
}
