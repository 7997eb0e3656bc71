#include "cli/Console.h"

Console::Console(QIODevice& out, QIODevice& error, bool errorIsTerminal)
    : m_out(out)
    , m_error(error)
    , m_errorIsTerminal(errorIsTerminal) {}

void Console::Out(const QString& text) {
    OutBytes(text.toUtf8());
}

void Console::OutBytes(const QByteArray& bytes) {
    m_out.write(bytes);
}

void Console::Error(const QString& text) {
    m_error.write(text.toUtf8());
}
