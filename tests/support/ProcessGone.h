// Whether a process has ended, read from /proc (Linux). A zombie counts as ended: once its
// parent has gone, only the system's first process reaps it, and some never do.
#pragma once

#include <QFile>
#include <QString>

inline bool ProcessGone(qint64 pid) {
    QFile stat(u"/proc/"_qs + QString::number(pid) + u"/stat"_qs);
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray fields = stat.readAll();
    // The state follows the command name, which is in parentheses and may hold any byte.
    const qsizetype close = fields.lastIndexOf(')');
    if (close < 0 || close + 2 >= fields.size())
        return true;
    const char state = fields.at(close + 2);
    return state == 'Z' || state == 'X';
}
