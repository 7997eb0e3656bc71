// The --json forms of the commands' results: one object on one line.
#pragma once

#include "lookup/SingleQuery.h"
#include "report/WrongCategoryReport.h"

#include <QByteArray>

// Every text of these objects is valid Unicode: half a surrogate pair, which UTF-8 cannot
// carry, is written as U+FFFD, as the workbook writes it.

// address, name (the product name alone), nameLine, categoryLine, identifier, found, and
// noPage: why no page came, or null when it came.
QByteArray QueryResultJson(const SingleQueryResult& result, const QString& address,
                           const std::optional<QString>& noPage = std::nullopt);

// identifier, path (as the plain line shows it), found: for category and search.
QByteArray CategoryJson(const QString& identifier, const QString& path, bool found);

// accepted, message, offerId, lmid.
QByteArray ReportOutcomeJson(const ReportOutcome& outcome);
