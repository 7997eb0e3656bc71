/*
 * Collects the units that DecodeCatalogueUnits emits, either into a new QString or onto the end of
 * a shared buffer.
 */
#include "lookup/CatalogueText.h"

std::optional<QString> DecodeCatalogueText(QStringView encoded) {
    // Written through a pointer into room made beforehand: no text grows in the decoding.
    QString output(encoded.size(), Qt::Uninitialized);
    char16_t* const first = reinterpret_cast<char16_t*>(output.data());
    char16_t* out = first;
    if (!DecodeCatalogueUnits(encoded, [&out](char16_t unit) { *out++ = unit; }))
        return std::nullopt;
    // Escape characters emit nothing, so an escape and its letter, two units, leave one.
    output.truncate(out - first);
    return output;
}

void AppendDecodedFormatted(std::u16string& out, QStringView encoded) {
    const size_t start = out.size();
    const bool decoded = DecodeCatalogueUnits(encoded, [&out](char16_t unit) {
        if (unit == u'^')
            out.append(u"==>");
        else
            out.push_back(unit == u'\\' ? u'、' : unit);
    });
    // Takes back units appended before the failure; earlier text in the buffer stays.
    if (!decoded)
        out.resize(start);
}
