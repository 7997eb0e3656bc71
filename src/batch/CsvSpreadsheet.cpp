/*
 * Turns the first sheet's cells into the bytes of a CSV file and writes them over the empty file
 * that the base class has reserved. The cells are sparse, so the table's size is worked out first
 * and the gaps become empty fields.
 */
#include "batch/CsvSpreadsheet.h"

#include "batch/CellText.h"

#include <QFile>

namespace {

// Quoting comes after the cut, so the limit cannot split a doubled quote or drop the closing one.
// The text =1,2 gets its apostrophe first and then, for its comma, the quotes: "'=1,2".
QString CsvField(const QString& text) {
    // The guard's quote counts towards the cell's limit, as every other character does.
    const QString guarded = CutToCellLimit(GuardCsvFormula(text));
    const bool quote = guarded.contains(u'"') || guarded.contains(u',') ||
                       guarded.contains(u'\r') || guarded.contains(u'\n');
    if (!quote)
        return guarded;
    QString doubled = guarded;
    doubled.replace(u'"', QStringLiteral("\"\""));
    return u'"' + doubled + u'"';
}

} // namespace

CsvSpreadsheet::CsvSpreadsheet(QString folder, LinkOpener& links, Clock clock,
                               QString fallbackFolder)
    : FileSpreadsheet(std::move(folder), links, QStringLiteral(".csv"), std::move(clock),
                      std::move(fallbackFolder)) {}

QByteArray CsvSpreadsheet::CsvBytes(const Cells& cells) {
    int rows = 0;
    int columns = 0;
    for (const auto& [cell, value] : cells) {
        rows = std::max(rows, cell.first);
        columns = std::max(columns, cell.second);
    }
    QString text;
    for (int row = 1; row <= rows; ++row) {
        for (int column = 1; column <= columns; ++column) {
            if (column > 1)
                text += u',';
            // Cells at (1,1) and (3,2) alone give three rows of two fields, the second holding
            // just a comma.
            const auto it = cells.find({row, column});
            if (it != cells.end())
                text += CsvField(it->second);
        }
        text += u"\r\n";
    }
    // The mark lets spreadsheet programs on Windows read the file as UTF-8, not the ANSI page.
    return QByteArrayLiteral("\xEF\xBB\xBF") + text.toUtf8();
}

bool CsvSpreadsheet::WriteFile(const QString& path, const Sheets& sheets) const {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray bytes = CsvBytes(sheets.empty() ? Cells() : sheets.front().cells);
    // Written bytes may still sit in the buffer; the flush brings a full disk to light while
    // failure can still be reported.
    if (file.write(bytes) != bytes.size() || !file.flush())
        return false;
    file.close();
    return file.error() == QFileDevice::NoError;
}
