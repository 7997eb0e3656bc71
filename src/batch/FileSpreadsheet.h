// A spreadsheet held in memory and written as one file when shown, then opened.
#pragma once

#include "batch/Spreadsheet.h"
#include "platform/LinkOpener.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <map>
#include <utility>
#include <vector>

// What the name of a workbook that holds a run cut short ends with, before its extension.
inline constexpr char16_t kUnfinishedMark[] = u"_未完成";

class FileSpreadsheet : public Spreadsheet {
public:
    using Clock = std::function<QDateTime()>;
    using Cells = std::map<std::pair<int, int>, QString>; // (row, column) -> cell text
    struct Sheet {
        QString name; // empty: the format's own
        Cells cells;
    };
    using Sheets = std::vector<Sheet>;

    void AddWorkbookWithSheet() override;
    void NameSheet(const QString& name) override;
    void AddSheet(const QString& name) override;
    void SetCellText(int row, int column, const QString& text) override;
    // The file's name ends with kUnfinishedMark before its extension.
    void MarkUnfinished() override { m_unfinished = true; }
    // Writes the file once, under a name no other file has, and opens it. When the folder
    // takes no file (full, gone, refused), the fallback folder gets it: the rows are kept.
    void Show() override;

    // The file Show wrote; empty when nothing was written.
    QString WrittenPath() const { return m_writtenPath; }
    // Show could not write into the folder and wrote into the fallback folder instead.
    bool WroteToFallback() const { return m_wroteToFallback; }
    QString Folder() const { return m_folder; }

protected:
    // `suffix` with its dot; `clock` names the file, the local time by default; an empty
    // `fallbackFolder` means the system's temporary folder.
    FileSpreadsheet(QString folder, LinkOpener& links, QString suffix, Clock clock,
                    QString fallbackFolder);

    // Writes every sheet into the file at `path`, which exists and is empty. False on failure.
    virtual bool WriteFile(const QString& path, const Sheets& sheets) const = 0;

private:
    enum class Access { AsTheFolderGives, OwnerOnly };
    QString WriteInto(const QString& folder, Access access) const;
    QString ReserveFileName(const QString& folder, Access access) const;

    QString m_folder;
    QString m_fallbackFolder;
    LinkOpener& m_links;
    QString m_suffix;
    Clock m_clock;
    bool m_hasWorkbook = false;
    bool m_shown = false;
    bool m_wroteToFallback = false;
    bool m_unfinished = false;
    Sheets m_sheets;
    QString m_writtenPath;
};
