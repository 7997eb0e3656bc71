// Reads an .xlsx file back with an independent reader (openpyxl under the system Python).
#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <QtGlobal>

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

// A Windows process (the cross-built tests under Wine) cannot start Debian's interpreter.
#ifdef Q_OS_WIN
inline constexpr bool kCanReadXlsxBack = false;
#else
inline constexpr bool kCanReadXlsxBack = true;
#endif
// Ends a test that has checked all but the workbook's cells, where they cannot be read back.
#define SKIP_UNLESS_XLSX_READS_BACK()                                                              \
    do {                                                                                           \
        if (!kCanReadXlsxBack)                                                                     \
            QSKIP("the workbook is read back with Debian's python3, which this process cannot "    \
                  "start");                                                                        \
    } while (false)

// One part of the file (for example "xl/sharedStrings.xml") as it stands in the archive.
QString XlsxPart(const QString& path, const QString& part);
