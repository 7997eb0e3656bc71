// The command line asks nobody for a file: its files come with its arguments.
#pragma once

#include "platform/FileChooser.h"

class NoFileChooser : public FileChooser {
public:
    QString ChooseOpenFile(const QString&, const QString&) override { return QString(); }
};
