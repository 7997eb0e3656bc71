#include "batch/XlsxSpreadsheet.h"

#include <QDir>
#include <QFile>
#include <QUrl>

#include <xlsxwriter.h>

namespace {

QString CutToCellLimit(const QString& text) {
    if (text.size() <= XlsxSpreadsheet::kMaxCellLength)
        return text;
    qsizetype length = XlsxSpreadsheet::kMaxCellLength;
    // Never leave half a surrogate pair at the cut.
    if (text.at(length - 1).isHighSurrogate())
        --length;
    return text.left(length);
}

} // namespace

XlsxSpreadsheet::XlsxSpreadsheet(QString folder, LinkOpener& links, Clock clock)
    : m_folder(std::move(folder))
    , m_links(links)
    , m_clock(clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTime(); })) {}

void XlsxSpreadsheet::AddWorkbookWithSheet() {
    m_hasWorkbook = true;
    m_cells.clear();
}

void XlsxSpreadsheet::SetCellText(int row, int column, const QString& text) {
    if (!m_hasWorkbook || row < 1 || column < 1)
        return;
    m_cells[{row, column}] = CutToCellLimit(text);
}

void XlsxSpreadsheet::Show() {
    if (!m_hasWorkbook || m_shown)
        return;
    m_shown = true;
    const QString path = ReserveFileName();
    if (path.isEmpty())
        return;
    if (!WriteWorkbook(path)) {
        QFile::remove(path);
        return;
    }
    m_writtenPath = path;
    m_links.Open(QUrl::fromLocalFile(path));
}

QString XlsxSpreadsheet::ReserveFileName() const {
    QDir folder(m_folder);
    if (!folder.mkpath(QStringLiteral(".")))
        return {};
    const QString stem = u"商品类目查询_" + m_clock().toString(QStringLiteral("yyyyMMdd_HHmmss"));
    // Creating the file exclusively reserves the name even against another instance.
    for (int counter = 1; counter < 1000; ++counter) {
        const QString suffix = counter == 1 ? QString() : u" (" + QString::number(counter) + u')';
        const QString name = stem + suffix + u".xlsx";
        const QString path = folder.absoluteFilePath(name);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return path;
        if (!file.exists())
            return {}; // the folder refuses new files: no name will do
    }
    return {};
}

bool XlsxSpreadsheet::WriteWorkbook(const QString& path) const {
    const QByteArray fileName = QDir::toNativeSeparators(path).toUtf8();
    const QByteArray tempFolder = QDir::toNativeSeparators(QDir::tempPath()).toUtf8();
    lxw_workbook_options options = {};
    options.tmpdir = const_cast<char*>(tempFolder.constData());
    lxw_workbook* workbook = workbook_new_opt(fileName.constData(), &options);
    if (!workbook)
        return false;
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, nullptr);
    if (sheet) {
        worksheet_activate(sheet);
        for (const auto& [cell, value] : m_cells) {
            // Always a string cell, so "=", "+", "-" and "@" at the start stay plain text.
            worksheet_write_string(sheet, lxw_row_t(cell.first - 1), lxw_col_t(cell.second - 1),
                                   value.toUtf8().constData(), nullptr);
        }
    }
    // Errors surface here, at the one moment the file is written.
    return workbook_close(workbook) == LXW_NO_ERROR && sheet;
}
