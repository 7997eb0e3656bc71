#include "cli/BatchProgressPrinter.h"

#include "cli/CommandOutcome.h"

#include <algorithm>

namespace {
constexpr int kBarWidth = 24;
} // namespace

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
    m_console.Error(u"\r\x1b[K" + Bar(done, m_addresses, kBarWidth) + u"  " + text);
    m_lineOpen = true;
}

void BatchProgressPrinter::Finish() {
    if (m_lineOpen)
        m_console.Error(QStringLiteral("\n"));
    m_lineOpen = false;
}
