// Cutting the category identifier and the product name out of a page with the rule table.
#pragma once

#include "shell/RuleTable.h"

#include <QString>

// ExtractByMarkers with the three markers that `entries` names in the table.
QString ExtractByRuleMarkers(const QString& page, const RuleTable& table,
                             RuleMarkerEntries entries);

// Entries 5, 6, 7; when that gives a blank text, entries 11, 12, 13.
QString ExtractCategoryId(const RuleTable& table, const QString& page);

// Entries 8, 9, 10, with "\u" escapes decoded; kept as cut out when they cannot be.
QString ExtractProductName(const RuleTable& table, const QString& page);
