// The single query without its window: input checks, then the two result lines.
#pragma once

#include "fetch/AcquireProductPage.h"
#include "lookup/CatalogueFiles.h"
#include "session/Session.h"
#include "shell/RuleTable.h"

#include <QString>

#include <optional>

// The message to show for the address box's text, or none when it passes.
std::optional<QString> CheckSingleQueryInput(const QString& address);

struct SingleQueryResult {
    QString nameLine;            // Label2
    QString categoryLine;        // Label3
    QString identifier;          // as cut out of the page
    bool found = false;          // the catalogue held the identifier
    bool pageObtained = false;   // the chain gave page text (else nothing could be cut out)
    PageOutcome page;            // why the chain's page lacks the product, if it does
    bool serviceAnswered = true; // a service host answered the rule-table request
};

// Runs the query on an address that passed the checks.
SingleQueryResult RunSingleQuery(const Session& session, const QString& address);

// What Label3 shows after "商品类目：": the not-found text for a blank category or one that
// holds "error".
QString CategoryLineText(const QString& category);
// Whether Label3 shows `category` as it is (not blank, no "error").
bool IsShownCategory(QStringView category);

// The catalogue of one run: fetched when the first numeric identifier needs it, then kept.
class QueryCatalogue {
public:
    const CatalogueTexts& Texts(const Session& session);

private:
    std::optional<CatalogueTexts> m_texts;
};

// The query after its rule-table fetch, on `table` and `catalogue`, so that the queries of
// one run share both; RunSingleQuery is this on a table and catalogue of its own.
SingleQueryResult RunSingleQueryOn(const Session& session, const RuleTable& table,
                                   QueryCatalogue& catalogue, const QString& address);
