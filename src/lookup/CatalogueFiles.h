// Fetches the two catalogue files that the service publishes on its primary host.
#pragma once

#include "session/Session.h"

#include <QString>

struct CatalogueTexts {
    QString prefixText;   // "qomra_f1.txt"
    QString categoryText; // "qomra_f2.txt"
};

// Both files from ServiceHostA, the prefix file first; the second request is sent whatever
// the first gave. A file that could not be fetched is empty text.
CatalogueTexts FetchCatalogueFiles(const Session& session);
