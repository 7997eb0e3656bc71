// Resolves a category identifier to its path by plain search of the two catalogue texts.
#pragma once

#include <QString>

struct CategoryLookup {
    bool found = false;
    QString path; // formatted: levels joined by "==>", "\" shown as "、"; may be empty
};

// The decoded prefix text of the entry "i" + index + "d"; empty without a readable entry.
QString LookupPrefix(const QString& prefixText, const QString& index);

// The first record whose identifier `id` is, read as CategoryRecords.h says: "23" is never
// taken from a record "123*", nor from inside another record's text.
CategoryLookup LookupCategoryPath(const QString& id, const QString& prefixText,
                                  const QString& categoryText);

// "^" becomes "==>", then "\" becomes "、".
QString FormatCategoryPath(const QString& decodedPath);
