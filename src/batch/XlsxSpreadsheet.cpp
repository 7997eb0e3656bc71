#include "batch/XlsxSpreadsheet.h"

#include "batch/CellText.h"
#include "platform/NarrowFolderName.h"

#include <QDir>

#include <xlsxwriter.h>

namespace {

// The cell's text in the workbook's escaped form, cut further when escaping made it longer
// than a cell takes.
QByteArray WorkbookCellBytes(const QString& text) {
    QString readable = text;
    QString escaped = EscapeWorkbookText(readable);
    while (escaped.size() > kMaxCellLength) {
        qsizetype length = readable.size() - (escaped.size() - kMaxCellLength);
        if (length > 0 && readable.at(length - 1).isHighSurrogate())
            --length;
        readable.truncate(std::max<qsizetype>(length, 0));
        escaped = EscapeWorkbookText(readable);
    }
    return escaped.toUtf8();
}

} // namespace

XlsxSpreadsheet::XlsxSpreadsheet(QString folder, LinkOpener& links, Clock clock,
                                 QString fallbackFolder)
    : FileSpreadsheet(std::move(folder), links, QStringLiteral(".xlsx"), std::move(clock),
                      std::move(fallbackFolder)) {}

bool XlsxSpreadsheet::WriteFile(const QString& path, const Cells& cells) const {
    const QByteArray fileName = QDir::toNativeSeparators(path).toUtf8();
    // The library opens its temporary files by narrow name (the ANSI code page on Windows):
    // a name that reaches the folder, or none, and the library chooses.
    const QByteArray tempFolder = NarrowFolderName(QDir::tempPath());
    lxw_workbook_options options = {};
    options.tmpdir = tempFolder.isEmpty() ? nullptr : const_cast<char*>(tempFolder.constData());
    lxw_workbook* workbook = workbook_new_opt(fileName.constData(), &options);
    if (!workbook)
        return false;
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, nullptr);
    if (sheet) {
        worksheet_activate(sheet);
        for (const auto& [cell, value] : cells) {
            // Always a string cell, so "=", "+", "-" and "@" at the start stay plain text.
            worksheet_write_string(sheet, lxw_row_t(cell.first - 1), lxw_col_t(cell.second - 1),
                                   WorkbookCellBytes(value).constData(), nullptr);
        }
    }
    // Errors surface here, at the one moment the file is written.
    return workbook_close(workbook) == LXW_NO_ERROR && sheet;
}
