// What a record of the category text is: the one reading that the look-up and the search share.
#pragma once

#include <QStringView>

// A record runs from the start of the category text, or from just after a "#", to the next
// "#"; what follows the last "#" is no record. Its identifier is its text before its first
// "*", without the blanks that stand before it (a file written a record a line, or with
// spaces between records), and the first record of an identifier is the one that counts. An
// identifier is found nowhere else: not inside a longer identifier ("5" in "15*") and not
// inside another record's text.
struct CategoryRecord {
    QStringView identifier; // never empty
    QStringView body;       // after the "*", up to the closing "#"
};

// The parts of a record's body that the look-up reads: the prefix index between the first
// "i" and the first "d" (empty unless a character stands between them), and the encoded
// leaf after the first "d" (the whole body without one).
struct CategoryRecordParts {
    QStringView index;
    QStringView leaf;
};
CategoryRecordParts SplitRecordBody(QStringView body);

// Spaces, tabs, carriage returns and line feeds: what may stand between two records.
constexpr bool IsRecordBlank(char16_t unit) {
    return unit == u' ' || unit == u'\t' || unit == u'\r' || unit == u'\n';
}

// Whether a record whose identifier begins at `at` starts there.
bool IsRecordStart(QStringView categoryText, qsizetype at);

// Calls `take(record)` for every record in text order, repeated identifiers included.
template <typename Take> void ForEachCategoryRecord(QStringView categoryText, Take&& take) {
    const char16_t* p = categoryText.utf16();
    const char16_t* const end = p + categoryText.size();
    while (p < end) {
        while (p < end && IsRecordBlank(*p))
            ++p;
        const char16_t* const start = p;
        const char16_t* star = nullptr;
        for (; p < end && *p != u'#'; ++p) {
            if (!star && *p == u'*')
                star = p;
        }
        if (p == end)
            return; // the last record lacks its "#"
        if (star && star != start)
            take(CategoryRecord{QStringView(start, star), QStringView(star + 1, p)});
        ++p;
    }
}
