// Reads published catalogue files back the way the client does.
#pragma once

#include "lookup/CategoryLookup.h"

#include <QByteArray>
#include <QList>
#include <QString>

struct CheckedCategory {
    QString identifier;
    CategoryLookup lookup;
};

struct CatalogueCheck {
    QList<CheckedCategory> categories; // in file order
    QStringList problems;              // records that do not read back; empty for a sound catalogue
};

// Every record of the category file, looked up with the client's decoding and lookup.
CatalogueCheck CheckCatalogue(const QByteArray& prefixFile, const QByteArray& categoryFile);
