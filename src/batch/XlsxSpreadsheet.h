// The spreadsheet as an .xlsx workbook, every cell a string (never a formula).
#pragma once

#include "batch/FileSpreadsheet.h"

class XlsxSpreadsheet : public FileSpreadsheet {
public:
    // `folder` receives the file (the app passes the user's documents folder).
    XlsxSpreadsheet(QString folder, LinkOpener& links, Clock clock = {},
                    QString fallbackFolder = {});

protected:
    bool WriteFile(const QString& path, const Cells& cells) const override;
};
