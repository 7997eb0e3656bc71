// The single query without its window: input checks, then the two result lines.
#pragma once

#include "shell/AppContext.h"

#include <QString>

#include <optional>

// The message to show for the address box's text, or none when it passes.
std::optional<QString> CheckSingleQueryInput(const QString& address);

struct SingleQueryResult {
    QString nameLine;     // Label2
    QString categoryLine; // Label3
    QString identifier;   // as cut out of the page
    bool found = false;   // the catalogue held the identifier
};

// Runs the query on an address that passed the checks.
SingleQueryResult RunSingleQuery(const AppContext& context, const QString& address);
