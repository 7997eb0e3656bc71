#include "cli/StderrPrompts.h"

#include "cli/CommandOutcome.h"

StderrPrompts::StderrPrompts(Console& console)
    : m_console(console) {}

void StderrPrompts::Inform(const QString& text) {
    Say(m_console, text);
}

bool StderrPrompts::Confirm(const QString& text) {
    // A script cannot answer; Cancel never opens anything.
    Say(m_console, text);
    return false;
}
