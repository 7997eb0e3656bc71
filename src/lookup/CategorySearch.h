// Finding categories by words of their paths, in one pass over the two catalogue texts.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>

struct CategoryMatch {
    QString identifier;
    QString path; // formatted as LookupCategoryPath gives it for this identifier
};

struct CategorySearchResult {
    QList<CategoryMatch> matches; // sorted by path, then by identifier; at most the limit
    qsizetype total = 0;          // how many matched, before the limit
};

// Latin letters in one case (folded), every other character as it is: the form in which both
// the paths and the search texts are compared.
QString FoldLatinCase(QStringView text);

// Every category whose formatted path contains all of `texts`, Latin letters compared without
// case. Each identifier counts once, with the record that LookupCategoryPath takes for it; a
// record without its closing "#" is not found, and a path that the category line would not
// show (one with "error") is left out, as the query counts it not found. An empty text
// matches nothing. A negative `limit` keeps every match.
CategorySearchResult SearchCategories(const QString& prefixText, const QString& categoryText,
                                      const QStringList& texts, qsizetype limit);

// The same matches handed to `take` one at a time, in order, each path joined only for its
// call; returns how many matched before the limit.
qsizetype ForEachCategoryMatch(const QString& prefixText, const QString& categoryText,
                               const QStringList& texts, qsizetype limit,
                               const std::function<void(const CategoryMatch&)>& take);
