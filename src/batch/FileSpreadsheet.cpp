/*
 * Collects the sheets in memory and touches the disk only in Show, which reserves a free file
 * name, lets the subclass fill that file and opens it. AddWorkbookWithSheet must come first: until
 * then the other sheet calls and Show do nothing. Names and cells go to the sheet added last.
 */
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
    m_sheets = {Sheet{}};
}

void FileSpreadsheet::NameSheet(const QString& name) {
    if (m_hasWorkbook)
        m_sheets.back().name = name;
}

void FileSpreadsheet::AddSheet(const QString& name) {
    if (m_hasWorkbook)
        m_sheets.push_back(Sheet{name, {}});
}

void FileSpreadsheet::SetCellText(int row, int column, const QString& text) {
    if (!m_hasWorkbook || row < 1 || column < 1)
        return;
    // Cleaned and cut on the way in, so each format gets the same text; a second write to a cell
    // replaces the first.
    m_sheets.back().cells[{row, column}] = SpreadsheetCellText(text);
}

void FileSpreadsheet::Show() {
    if (!m_hasWorkbook || m_shown)
        return;
    // Set before writing, so a failed attempt is not repeated by a later call.
    m_shown = true;
    QString path = WriteInto(m_folder, Access::AsTheFolderGives);
    // The same folder is not tried twice.
    if (path.isEmpty() && QDir(m_fallbackFolder) != QDir(m_folder)) {
        // Every local user may read the temporary folder: the rows there are the user's only.
        path = WriteInto(m_fallbackFolder, Access::OwnerOnly);
        m_wroteToFallback = !path.isEmpty();
    }
    if (path.isEmpty())
        return;
    m_writtenPath = path;
    m_links.Open(QUrl::fromLocalFile(path));
}

QString FileSpreadsheet::WriteInto(const QString& folder, Access access) const {
    const QString path = ReserveFileName(folder, access);
    if (path.isEmpty())
        return {};
    if (!WriteFile(path, m_sheets)) {
        // The name was reserved by an empty file, which would otherwise stay behind, perhaps half
        // written.
        QFile::remove(path);
        return {};
    }
    return path;
}

// Returns the path of a new empty file, or an empty path. If the plain name is taken, the next try
// puts " (2)" before the extension, and so on up to " (999)".
QString FileSpreadsheet::ReserveFileName(const QString& folderPath, Access access) const {
    QDir folder(folderPath);
    if (!folder.mkpath(QStringLiteral(".")))
        return {};
    const QString stem = u"商品类目查询_" + m_clock().toString(QStringLiteral("yyyyMMdd_HHmmss")) +
                         (m_unfinished ? QString::fromUtf16(kUnfinishedMark) : QString());
    // Creating the file exclusively reserves the name even against another instance.
    for (int counter = 1; counter < 1000; ++counter) {
        const QString suffix = counter == 1 ? QString() : u" (" + QString::number(counter) + u')';
        const QString path = folder.absoluteFilePath(stem + suffix + m_suffix);
        QFile file(path);
        // The permissions are given as the file is created, so there is no moment at which others
        // could open it.
        const bool created = access == Access::OwnerOnly
                                 ? file.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                                             QFileDevice::ReadOwner | QFileDevice::WriteOwner)
                                 : file.open(QIODevice::WriteOnly | QIODevice::NewOnly);
        if (created)
            return path;
        // If the file exists, the name was merely taken and the next number is tried.
        if (!file.exists())
            return {}; // the folder refuses new files: no name will do
    }
    return {};
}
