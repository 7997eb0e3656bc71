#include "lookup/CatalogueFiles.h"

#include "fetch/FetchPage.h"
#include "shell/ServiceEndpoints.h"

CatalogueTexts FetchCatalogueFiles(const Session& session) {
    CatalogueTexts texts;
    texts.prefixText = FetchPageOr(session, PrefixFileAddress(session.settings),
                                   FetchMode::NormalWait, texts.prefixText);
    texts.categoryText = FetchPageOr(session, CategoryFileAddress(session.settings),
                                     FetchMode::NormalWait, texts.categoryText);
    return texts;
}
