// The addresses of one batch run, in file order, duplicates kept.
#pragma once

#include <QString>
#include <QStringList>

struct BatchUrlList {
    QStringList addresses;

    qsizetype Count() const { return addresses.size(); }
};
