#include "cli/StderrPrompts.h"

StderrPrompts::StderrPrompts(Console& console)
    : m_console(console) {}

void StderrPrompts::Inform(const QString& text) {
    m_console.Error(text + u'\n');
}

bool StderrPrompts::Confirm(const QString& text) {
    // A script cannot answer; Cancel never opens anything.
    m_console.Error(text + u'\n');
    return false;
}
