// The catalogue read once, for looking up many identifiers.
#pragma once

#include "lookup/CategoryLookup.h"
#include "lookup/PrefixEntries.h"

#include <QHash>
#include <QString>
#include <QStringView>

class CatalogueIndex {
public:
    // Keeps references to both texts, which must outlive this.
    CatalogueIndex(const QString& prefixText, const QString& categoryText);

    // What LookupCategoryPath gives for `id`.
    CategoryLookup Lookup(QStringView id);

private:
    PrefixEntries m_prefixes;
    QHash<QStringView, QStringView> m_bodies; // the first record's body of each identifier
};
