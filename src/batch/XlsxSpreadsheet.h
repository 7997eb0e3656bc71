// The spreadsheet as an .xlsx workbook, every cell a string (never a formula); row 1 of each
// sheet is its header row, bold, frozen and with a filter.
#pragma once

#include "batch/FileSpreadsheet.h"

class XlsxSpreadsheet : public FileSpreadsheet {
public:
    // `folder` receives the file (the app passes the user's documents folder).
    XlsxSpreadsheet(QString folder, LinkOpener& links, Clock clock = {},
                    QString fallbackFolder = {});

protected:
    bool WriteFile(const QString& path, const Sheets& sheets) const override;
};
