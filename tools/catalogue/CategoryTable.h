// The publisher's input: one category a line, identifier, a tab, levels joined by "^".
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

struct CategoryRow {
    int line = 0; // 1-based line of the table, for messages
    QString identifier;
    QString path;
};

struct CategoryTable {
    QList<CategoryRow> rows;
    QString error; // empty when every line was read
};

// UTF-8 text; empty lines and lines starting with "#" are skipped, a byte-order mark and a
// carriage return before the line break are ignored. Each error names its line.
CategoryTable ParseCategoryTable(const QByteArray& utf8);

// The table as ParseCategoryTable reads it back.
QByteArray WriteCategoryTable(const QList<CategoryRow>& rows);
