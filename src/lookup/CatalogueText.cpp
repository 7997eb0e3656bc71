#include "lookup/CatalogueText.h"

bool AppendDecodedCatalogueText(QStringView encoded, QString& output) {
    // Written through a pointer into room made beforehand: a whole catalogue goes through here.
    const qsizetype start = output.size();
    output.resize(start + encoded.size());
    char16_t* const first = reinterpret_cast<char16_t*>(output.data()) + start;
    char16_t* out = first;
    const bool decoded = DecodeCatalogueUnits(encoded, [&out](char16_t unit) { *out++ = unit; });
    output.truncate(decoded ? start + (out - first) : start);
    return decoded;
}

std::optional<QString> DecodeCatalogueText(QStringView encoded) {
    QString output;
    if (!AppendDecodedCatalogueText(encoded, output))
        return std::nullopt;
    return output;
}
