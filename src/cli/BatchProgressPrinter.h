// The batch run's busy texts on standard error: a redrawn bar on a terminal, one line per
// text otherwise (a log file gets every step).
#pragma once

#include "cli/Console.h"

#include <QString>

class BatchProgressPrinter {
public:
    // `addresses`: how many the imported list holds, the bar's full length.
    BatchProgressPrinter(Console& console, qsizetype addresses);
    ~BatchProgressPrinter();

    // One busy text of the run.
    void Show(const QString& text);
    // Ends a redrawn line, so later output starts on a line of its own.
    void Finish();

    static QString Bar(qsizetype done, qsizetype total, int width);
    // `line` cut to fit in `columns` terminal columns less one, so that it never wraps and
    // the next redraw clears all of it; whole as it is when `columns` is 0 (unknown).
    static QString CutToColumns(const QString& line, int columns);

private:
    Console& m_console;
    qsizetype m_addresses;
    qsizetype m_texts = 0;
    bool m_lineOpen = false;
};
