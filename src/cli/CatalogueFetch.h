// The catalogue for the commands that need nothing else: no rule table, no page.
#pragma once

#include "cli/CommandLine.h"
#include "lookup/CatalogueFiles.h"

#include <optional>

// Both files from the addresses the query uses. No value when the run was interrupted, or
// when the category file came back empty (said on standard error).
std::optional<CatalogueTexts> FetchCatalogueForCommand(CommandLine& cli);
