#include "lookup/CatalogueFiles.h"

#include "fetch/FetchPage.h"
#include "shell/ServiceEndpoints.h"

CatalogueTexts FetchCatalogueFiles(const FetchContext& context) {
    CatalogueTexts texts;
    texts.prefixText = FetchPageOr(context, PrefixFileAddress(context.settings),
                                   FetchMode::NormalWait, texts.prefixText);
    texts.categoryText = FetchPageOr(context, CategoryFileAddress(context.settings),
                                     FetchMode::NormalWait, texts.categoryText);
    return texts;
}
