// Message boxes of the command-line program: the text goes to standard error and nobody is
// asked, so every OK/Cancel question is answered Cancel.
#pragma once

#include "cli/Console.h"
#include "platform/Prompts.h"

class StderrPrompts : public Prompts {
public:
    explicit StderrPrompts(Console& console);
    void Inform(const QString& text) override;
    bool Confirm(const QString& text) override;

private:
    Console& m_console;
};
