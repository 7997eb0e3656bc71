// DecodeCatalogueText and LookupCategoryPath on any catalogue files and identifier, against a
// plain reading of the record format.
// Input: identifier NUL prefix file NUL category file, each as code-page-936 bytes.
#include "FuzzSupport.h"

#include "lookup/CatalogueText.h"
#include "lookup/CategoryLookup.h"
#include "lookup/TextExtraction.h"
#include "platform/CodePage936.h"
#include "platform/Text.h"

namespace {

void CheckDecoding(const QString& encoded) {
    const std::optional<QString> decoded = DecodeCatalogueText(encoded);
    if (!decoded) {
        // Only a code that a shift of at most 3 + 9 takes past 32767 can fail.
        bool nearTop = false;
        for (QChar c : encoded)
            nearTop = nearTop || (c.unicode() >= 0x7FF4 && c.unicode() <= 0x7FFF);
        FUZZ_REQUIRE(nearTop);
        return;
    }
    // Escape characters output nothing, every other character exactly one.
    FUZZ_REQUIRE(decoded->size() == encoded.size() - encoded.count(QChar(kCatalogueEscape)));
    if (!encoded.isEmpty() && encoded.front() != QChar(kCatalogueEscape))
        FUZZ_REQUIRE(decoded->front().unicode() ==
                     CatalogueUnit(CatalogueCode(encoded.front().unicode()) + kCatalogueBaseShift));
    // Decoding runs left to right: a shorter text decodes to the start of the output.
    const qsizetype half = encoded.size() / 2;
    const std::optional<QString> head = DecodeCatalogueText(QStringView(encoded).first(half));
    FUZZ_REQUIRE(head && decoded->startsWith(*head));
}

// The body of the first record of `id`: the text is cut at every "#" (what follows the last
// one is no record); a record's identifier is what stands before its first "*", the spaces,
// tabs and line breaks before it left out.
std::optional<QString> RecordBody(const QString& id, const QString& categoryText) {
    QStringList parts = categoryText.split(u'#');
    parts.removeLast();
    for (QString part : parts) {
        while (!part.isEmpty() && QStringView(u" \t\r\n").contains(part.front()))
            part.remove(0, 1);
        const qsizetype star = part.indexOf(u'*');
        if (star > 0 && part.first(star) == id)
            return part.sliced(star + 1);
    }
    return std::nullopt;
}

void CheckLookup(const QString& id, const QString& prefixText, const QString& categoryText) {
    const CategoryLookup lookup = LookupCategoryPath(id, prefixText, categoryText);
    if (!lookup.found) {
        FUZZ_REQUIRE(lookup.path.isEmpty());
    } else {
        FUZZ_REQUIRE(text::Contains(categoryText, QString(id + u'*')));
        FUZZ_REQUIRE(!lookup.path.contains(u'^'));
        FUZZ_REQUIRE(!lookup.path.contains(u'\\'));
    }

    const std::optional<QString> body = RecordBody(id, categoryText);
    FUZZ_REQUIRE(lookup.found == body.has_value());
    if (body) {
        const QString index = ExtractBetween(*body, u"i"_qs, u"d"_qs);
        const QString leaf = text::Contains(*body, u"d") ? text::After(*body, u"d") : *body;
        const QString path =
            LookupPrefix(prefixText, index) + DecodeCatalogueText(leaf).value_or(QString());
        FUZZ_REQUIRE(lookup.path == FormatCategoryPath(path));
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::RequireWorkingDecoder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QList<QByteArray> fields = fuzz::SplitFields(data, size, 3);
    const QString id = DecodeCodePage936(fields[0]);
    const QString prefixText = DecodeCodePage936(fields[1]);
    const QString categoryText = DecodeCodePage936(fields[2]);

    CheckLookup(id, prefixText, categoryText);
    CheckDecoding(categoryText);
    CheckDecoding(prefixText);

    // The same bytes read as UTF-16 reach every code unit, U+7FF4..U+7FFF and the negative
    // codes included, which code page 936 text rarely holds.
    const QString units = fuzz::Utf16Units(data, size);
    CheckDecoding(units);
    CheckLookup(id, units, units);
    return 0;
}
