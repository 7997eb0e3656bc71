// Every address of the maker's service, in one place.
#pragma once

#include "session/Settings.h"

#include <QList>
#include <QString>
#include <QUrl>

// Decimal text of a random whole number from 0 up to 100000, against caches on the way.
QString RandomRequestNumber();

// `base` is a host followed by "/soft/" (the run's primary or secondary base).
QString StartupRuleTableAddress(const QString& base);
QString RuleTableAddress(const QString& base, const QString& encodedId, qint64 stamp);
QString VersionFileAddress(const QString& base);

// The catalogue and the report live on host A only.
QString PrefixFileAddress(const Settings& settings);
QString CategoryFileAddress(const Settings& settings);
// Both catalogue files as the client sends them: the answers that are kept between runs.
QList<QUrl> CatalogueFileUrls(const Settings& settings);
// Values are put in as given: callers encode them as query values.
QString ReportAddress(const Settings& settings, const QString& offerId, const QString& lmid,
                      const QString& kind);
