#include "batch/FileSpreadsheet.h"

#include "batch/CellText.h"

#include <QDir>
#include <QFile>
#include <QUrl>

FileSpreadsheet::FileSpreadsheet(QString folder, LinkOpener& links, QString suffix, Clock clock,
                                 QString fallbackFolder)
    : m_folder(std::move(folder))
    , m_fallbackFolder(fallbackFolder.isEmpty() ? QDir::tempPath() : std::move(fallbackFolder))
    , m_links(links)
    , m_suffix(std::move(suffix))
    , m_clock(clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTime(); })) {}

void FileSpreadsheet::AddWorkbookWithSheet() {
    m_hasWorkbook = true;
    m_cells.clear();
}

void FileSpreadsheet::SetCellText(int row, int column, const QString& text) {
    if (!m_hasWorkbook || row < 1 || column < 1)
        return;
    m_cells[{row, column}] = SpreadsheetCellText(text);
}

void FileSpreadsheet::Show() {
    if (!m_hasWorkbook || m_shown)
        return;
    m_shown = true;
    QString path = WriteInto(m_folder);
    if (path.isEmpty() && QDir(m_fallbackFolder) != QDir(m_folder)) {
        path = WriteInto(m_fallbackFolder);
        m_wroteToFallback = !path.isEmpty();
    }
    if (path.isEmpty())
        return;
    m_writtenPath = path;
    m_links.Open(QUrl::fromLocalFile(path));
}

QString FileSpreadsheet::WriteInto(const QString& folder) const {
    const QString path = ReserveFileName(folder);
    if (path.isEmpty())
        return {};
    if (!WriteFile(path, m_cells)) {
        QFile::remove(path);
        return {};
    }
    return path;
}

QString FileSpreadsheet::ReserveFileName(const QString& folderPath) const {
    QDir folder(folderPath);
    if (!folder.mkpath(QStringLiteral(".")))
        return {};
    const QString stem = u"商品类目查询_" + m_clock().toString(QStringLiteral("yyyyMMdd_HHmmss"));
    // Creating the file exclusively reserves the name even against another instance.
    for (int counter = 1; counter < 1000; ++counter) {
        const QString suffix = counter == 1 ? QString() : u" (" + QString::number(counter) + u')';
        const QString path = folder.absoluteFilePath(stem + suffix + m_suffix);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return path;
        if (!file.exists())
            return {}; // the folder refuses new files: no name will do
    }
    return {};
}
