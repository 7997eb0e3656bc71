// What the benchmarks serve: a rule table, the large catalogue and offer pages of a real size.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

struct BenchCatalogue {
    QByteArray prefixFile;   // code page 936, as the service publishes it
    QByteArray categoryFile; // code page 936
    QStringList identifiers; // every category identifier, in file order
    QString error;           // empty when the catalogue was published
};

// GenerateCategories(count) as the publisher writes it.
BenchCatalogue MakeBenchCatalogue(int count);

// A hostile catalogue of about `categoryBytes`: every record under one upper path
// `prefixChars` characters long, so that the paths joined would be thousands of times the file.
BenchCatalogue MakeSharedPrefixCatalogue(qsizetype categoryBytes, qsizetype prefixChars);

// The companion service's markers (as its data folder has them), entry 89 = 199.
QByteArray BenchRuleTableAnswer();

// The version the program has, so the start-up's version check asks nothing.
QByteArray BenchVersionFile();

// "/market-a.vorlena.test/offer/<id>.html" for offer k (0-based).
QString BenchOfferPath(int k);

// An identifier that no generated catalogue holds (the generator writes 4 to 10 digits).
QString BenchMissingIdentifier(int k);

// The category identifier page k carries: spread over the whole catalogue, and every 20th
// one missing from it, as stale pages are.
QString BenchPageCategory(const QStringList& identifiers, int k);

// An offer page laid out as the marketplace's are (head, data blocks, attribute table,
// description, recommendations, script data), `bytes` long in code page 936 give or take a
// block, carrying `category` and a \u-escaped title.
QByteArray BenchOfferPage(int k, const QString& category, qsizetype bytes);
