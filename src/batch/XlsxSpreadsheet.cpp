#include "batch/XlsxSpreadsheet.h"

#include "batch/CellText.h"
#include "platform/NarrowFolderName.h"

#include <QDir>

#include <algorithm>
#include <map>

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

bool IsWide(char32_t c) {
    // East Asian wide and full-width characters take about two digits' room.
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) ||
           (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
           (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

// The room the longest line of `text` takes, in widths of the default font's digit.
double TextWidth(const QString& text) {
    double widest = 0;
    double line = 0;
    for (const char32_t c : text.toUcs4()) {
        if (c == u'\n') {
            line = 0;
            continue;
        }
        // A little more than two digits for a wide character: the fallback fonts that draw
        // them are wider than the default font's em.
        line += IsWide(c) ? 2.2 : 1.0;
        widest = std::max(widest, line);
    }
    return widest;
}

// Each column as wide as its widest cell, so names and paths are not cut on screen.
void SetColumnWidths(lxw_worksheet* sheet, const FileSpreadsheet::Cells& cells) {
    constexpr double DefaultWidth = 8.43; // the format's own default
    constexpr double MaxWidth = 255;      // the widest column the format allows
    std::map<int, double> widths;
    for (const auto& [cell, value] : cells)
        widths[cell.second] = std::max(widths[cell.second], TextWidth(value));
    for (const auto& [column, width] : widths) {
        const double room = std::clamp(width + 1, DefaultWidth, MaxWidth);
        worksheet_set_column(sheet, lxw_col_t(column - 1), lxw_col_t(column - 1), room, nullptr);
    }
}

} // namespace

XlsxSpreadsheet::XlsxSpreadsheet(QString folder, LinkOpener& links, Clock clock,
                                 QString fallbackFolder)
    : FileSpreadsheet(std::move(folder), links, QStringLiteral(".xlsx"), std::move(clock),
                      std::move(fallbackFolder)) {}

namespace {

// Row 1 is the sheet's header: bold, kept in view while the rows scroll, and filtering them.
void WriteSheet(lxw_worksheet* sheet, const FileSpreadsheet::Cells& cells, lxw_format* header) {
    SetColumnWidths(sheet, cells);
    int lastRow = 0;
    int lastHeaderColumn = 0;
    for (const auto& [cell, value] : cells) {
        lastRow = std::max(lastRow, cell.first);
        if (cell.first == 1)
            lastHeaderColumn = std::max(lastHeaderColumn, cell.second);
        // Always a string cell, so "=", "+", "-" and "@" at the start stay plain text.
        worksheet_write_string(sheet, lxw_row_t(cell.first - 1), lxw_col_t(cell.second - 1),
                               WorkbookCellBytes(value).constData(),
                               cell.first == 1 ? header : nullptr);
    }
    if (lastHeaderColumn == 0)
        return;
    worksheet_freeze_panes(sheet, 1, 0);
    worksheet_autofilter(sheet, 0, 0, lxw_row_t(lastRow - 1), lxw_col_t(lastHeaderColumn - 1));
}

} // namespace

bool XlsxSpreadsheet::WriteFile(const QString& path, const Sheets& sheets) const {
    const QByteArray fileName = QDir::toNativeSeparators(path).toUtf8();
    // The library opens its temporary files by narrow name (the ANSI code page on Windows):
    // a name that reaches the folder, or none, and the library chooses.
    const QByteArray tempFolder = NarrowFolderName(QDir::tempPath());
    lxw_workbook_options options = {};
    options.tmpdir = tempFolder.isEmpty() ? nullptr : const_cast<char*>(tempFolder.constData());
    lxw_workbook* workbook = workbook_new_opt(fileName.constData(), &options);
    if (!workbook)
        return false;
    lxw_format* header = workbook_add_format(workbook);
    if (header)
        format_set_bold(header);
    bool added = !sheets.empty();
    for (const Sheet& each : sheets) {
        const QByteArray name = each.name.toUtf8();
        lxw_worksheet* sheet =
            workbook_add_worksheet(workbook, name.isEmpty() ? nullptr : name.constData());
        if (!sheet) {
            added = false;
            break;
        }
        if (&each == &sheets.front())
            worksheet_activate(sheet);
        WriteSheet(sheet, each.cells, header);
    }
    // Errors surface here, at the one moment the file is written.
    return workbook_close(workbook) == LXW_NO_ERROR && added;
}
