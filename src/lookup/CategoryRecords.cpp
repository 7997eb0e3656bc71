#include "lookup/CategoryRecords.h"

#include <algorithm>

namespace {

// Records are a few characters long: a plain loop costs less there than the general search
// that QStringView::indexOf starts for one character.
qsizetype Find(QStringView t, char16_t unit) {
    const char16_t* const at = std::find(t.utf16(), t.utf16() + t.size(), unit);
    return at == t.utf16() + t.size() ? -1 : at - t.utf16();
}

} // namespace

CategoryRecordParts SplitRecordBody(QStringView body) {
    const qsizetype i = Find(body, u'i');
    const qsizetype d = Find(body, u'd');
    CategoryRecordParts parts;
    if (i >= 0 && d > i + 1)
        parts.index = body.sliced(i + 1, d - i - 1);
    parts.leaf = d < 0 ? body : body.sliced(d + 1);
    return parts;
}

bool IsRecordStart(QStringView categoryText, qsizetype at) {
    while (at > 0 && IsRecordBlank(categoryText[at - 1].unicode()))
        --at;
    return at == 0 || categoryText[at - 1] == u'#';
}
