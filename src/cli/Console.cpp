#include "cli/Console.h"

QString TerminalSafeText(const QString& text) {
    QString safe = text;
    for (QChar& c : safe) {
        const char16_t u = c.unicode();
        if (u < 0x20 || (u >= 0x7F && u <= 0x9F))
            c = QChar::ReplacementCharacter;
    }
    return safe;
}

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
