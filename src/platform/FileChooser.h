// The open-file dialog: keeps the last chosen name when the user cancels.
#pragma once

#include <QString>

class FileChooser {
public:
    virtual ~FileChooser() = default;
    // Shows the dialog with one filter entry; returns the file name it now holds.
    virtual QString ChooseOpenFile(const QString& filterDescription, const QString& pattern) = 0;
};
