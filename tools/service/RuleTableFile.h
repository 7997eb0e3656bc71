// The rule table the service publishes, read from its UTF-8 file in the data folder.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>

struct RuleTableFile {
    QList<QPair<int, QString>> entries; // index, value; in file order
    QString error;                      // empty when the whole file was read
};

// One entry a line: the index (1 to 99; 0 carries the sentinel), a tab, and the value exactly
// as it follows the tab. Empty lines and lines beginning with "#" are skipped; a carriage
// return before the line break is ignored. "${NAME}" in a value is replaced from
// `placeholders`. A value must not hold "#" and must be writable in code page 936; an index
// may appear once.
RuleTableFile ReadRuleTableFile(const QByteArray& utf8,
                                const QHash<QString, QString>& placeholders);

// The answer to a rule-table request: the sentinel "qomra" as entry 0, then every entry as
// value "#" index "#".
QString RuleTableAnswer(const QList<QPair<int, QString>>& entries);
