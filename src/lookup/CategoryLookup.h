// Resolves a category identifier to its path by plain search of the two catalogue texts.
#pragma once

#include <QString>

struct CategoryLookup {
    bool found = false;
    QString path; // formatted: levels joined by "==>", "\" shown as "、"; may be empty
};

// The decoded prefix text of the entry "i" + index + "d"; empty without a readable entry.
QString LookupPrefix(const QString& prefixText, const QString& index);

// Prefers the record that begins at a record boundary (start of the text or after a "#"),
// so "23" is not taken from a record "123*" standing before "23*"; without one, the first
// occurrence anywhere.
CategoryLookup LookupCategoryPath(const QString& id, const QString& prefixText,
                                  const QString& categoryText);

// "^" becomes "==>", then "\" becomes "、".
QString FormatCategoryPath(const QString& decodedPath);
