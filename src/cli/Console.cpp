#include "cli/Console.h"

Console::Console(QIODevice& out, QIODevice& error, bool errorIsTerminal)
    : m_out(out)
    , m_error(error)
    , m_errorIsTerminal(errorIsTerminal) {}

void Console::Out(QStringView text) {
    OutBytes(text.toUtf8());
}

void Console::OutBytes(const QByteArray& bytes) {
    m_out.write(bytes);
}

void Console::Error(QStringView text) {
    m_error.write(text.toUtf8());
}
