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
};

// "A1=text" for every cell, in key order: readable when a comparison fails.
QStringList CellListing(const QMap<QString, QString>& values);

XlsxContent ReadXlsx(const QString& path);

// One part of the file (for example "xl/sharedStrings.xml") as it stands in the archive.
QString XlsxPart(const QString& path, const QString& part);
