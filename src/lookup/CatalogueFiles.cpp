#include "lookup/CatalogueFiles.h"

#include "fetch/FetchPage.h"

CatalogueTexts FetchCatalogueFiles(const FetchContext& context) {
    const QString& host = context.settings.serviceHostA;
    CatalogueTexts texts;
    texts.prefixText =
        FetchPageOr(context, host + u"/soft/qomra/qomra_f1.txt?t=12413221", 1, texts.prefixText);
    texts.categoryText =
        FetchPageOr(context, host + u"/soft/qomra/qomra_f2.txt?t=12413221", 1, texts.categoryText);
    return texts;
}
