// The spreadsheet as a CSV file: UTF-8 with a byte-order mark, RFC 4180 quoting, CR LF.
#pragma once

#include "batch/FileSpreadsheet.h"

class CsvSpreadsheet : public FileSpreadsheet {
public:
    CsvSpreadsheet(QString folder, LinkOpener& links, Clock clock = {},
                   QString fallbackFolder = {});

    // The file's bytes for `cells`: every row up to the last one written, each with as many
    // fields as the widest row, empty rows kept, so rows stand where the workbook has them.
    static QByteArray CsvBytes(const Cells& cells);

protected:
    // The first sheet alone: a CSV file holds one.
    bool WriteFile(const QString& path, const Sheets& sheets) const override;
};
