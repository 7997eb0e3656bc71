// Reads an .xlsx file back with an independent reader (openpyxl under the system Python).
#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

struct XlsxContent {
    QString error; // empty when the file was read
    QStringList sheets;
    QString activeSheet;
    QMap<QString, QString> values;      // "A1" -> text, cells that hold a value
    QMap<QString, QString> types;       // "A1" -> openpyxl data type ("s" for a string)
    QMap<QString, double> columnWidths; // "A" -> width, for the columns given one
    // Every sheet by its name: its cells, the first cell below its frozen panes ("A2"), its
    // filter's range ("A1:D9") and the cells in bold.
    QMap<QString, QMap<QString, QString>> sheetValues;
    QMap<QString, QString> frozenAt;
    QMap<QString, QString> filterRange;
    QMap<QString, QStringList> boldCells;
};

// "A1=text" for every cell, in key order: readable when a comparison fails.
QStringList CellListing(const QMap<QString, QString>& values);

XlsxContent ReadXlsx(const QString& path);

// One part of the file (for example "xl/sharedStrings.xml") as it stands in the archive.
QString XlsxPart(const QString& path, const QString& part);
