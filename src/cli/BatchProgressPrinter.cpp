#include "cli/BatchProgressPrinter.h"

#include "cli/CommandOutcome.h"

#include <algorithm>

namespace {
constexpr int kBarWidth = 24;

// Columns a character takes on a terminal: two for the wide East Asian ones.
int ColumnsOf(char32_t c) {
    const bool wide = (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) ||
                      (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
                      (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
                      (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
    return wide ? 2 : 1;
}

} // namespace

QString BatchProgressPrinter::CutToColumns(const QString& line, int columns) {
    if (columns <= 0)
        return line;
    int used = 0;
    qsizetype end = 0;
    while (end < line.size()) {
        const bool pair = line.at(end).isHighSurrogate() && end + 1 < line.size() &&
                          line.at(end + 1).isLowSurrogate();
        const char32_t c =
            pair ? QChar::surrogateToUcs4(line.at(end), line.at(end + 1)) : line.at(end).unicode();
        const int width = ColumnsOf(c);
        // The last column stays free: a character there makes some terminals wrap at once.
        if (used + width > columns - 1)
            break;
        used += width;
        end += pair ? 2 : 1;
    }
    return line.left(end);
}

BatchProgressPrinter::BatchProgressPrinter(Console& console, qsizetype addresses)
    : m_console(console)
    , m_addresses(addresses) {}

BatchProgressPrinter::~BatchProgressPrinter() {
    Finish();
}

QString BatchProgressPrinter::Bar(qsizetype done, qsizetype total, int width) {
    const qsizetype filled = total > 0 ? std::clamp<qsizetype>(done * width / total, 0, width) : 0;
    return u'[' + QString(filled, u'#') + QString(width - filled, u'-') + u"] " +
           QString::number(done) + u'/' + QString::number(total);
}

void BatchProgressPrinter::Show(const QString& text) {
    if (!m_console.ErrorIsTerminal()) {
        Say(m_console, text);
        return;
    }
    // The k-th text starts address k, so k - 1 are done; the closing text comes after the
    // last address visited, which may be before the end of the list.
    ++m_texts;
    const qsizetype done = std::min(m_texts - 1, m_addresses);
    // Carriage return and erase-line redraw the bar in place.
    const QString line = Bar(done, m_addresses, kBarWidth) + u"  " + TerminalSafeText(text);
    m_console.Error(u"\r\x1b[K" + CutToColumns(line, m_console.ErrorColumns()));
    m_lineOpen = true;
}

void BatchProgressPrinter::Finish() {
    if (m_lineOpen)
        m_console.Error(QStringLiteral("\n"));
    m_lineOpen = false;
}
