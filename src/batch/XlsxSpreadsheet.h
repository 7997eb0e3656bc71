// The spreadsheet as an .xlsx file in the documents folder, opened with the default application.
#pragma once

#include "batch/Spreadsheet.h"
#include "platform/LinkOpener.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <map>
#include <utility>

class XlsxSpreadsheet : public Spreadsheet {
public:
    using Clock = std::function<QDateTime()>;

    // `folder` receives the file (the app passes the user's documents folder); `clock` names
    // it, the local time by default.
    XlsxSpreadsheet(QString folder, LinkOpener& links, Clock clock = {});

    void AddWorkbookWithSheet() override;
    void SetCellText(int row, int column, const QString& text) override;
    // Writes the file once, under a name no other file has, and opens it.
    void Show() override;

    // The file Show wrote; empty when nothing was written.
    QString WrittenPath() const { return m_writtenPath; }

    // Longest text a cell can hold; longer texts are cut to it.
    static constexpr qsizetype kMaxCellLength = 32767;

private:
    QString ReserveFileName() const;
    bool WriteWorkbook(const QString& path) const;

    QString m_folder;
    LinkOpener& m_links;
    Clock m_clock;
    bool m_hasWorkbook = false;
    bool m_shown = false;
    std::map<std::pair<int, int>, QString> m_cells;
    QString m_writtenPath;
};
