// The --json forms of the query and report results: one object on one line.
#pragma once

#include "lookup/SingleQuery.h"
#include "report/WrongCategoryReport.h"

#include <QByteArray>

// name (the product name alone), nameLine, categoryLine, identifier, found.
QByteArray QueryResultJson(const SingleQueryResult& result);

// accepted, message, offerId, lmid.
QByteArray ReportOutcomeJson(const ReportOutcome& outcome);
