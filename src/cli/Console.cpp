/*
 * Writes text as UTF-8 to two devices and remembers how standard output failed. The first
 * failure's words are kept; once the reader is gone, further output is dropped untried.
 */
#include "cli/Console.h"

#include "platform/ConsoleStream.h"

QString TerminalSafeText(const QString& text) {
    QString safe = text;
    for (QChar& c : safe) {
        const char16_t u = c.unicode();
        // Line breaks and tabs fall below 0x20 too: a newline is replaced just like ESC (0x1B),
        // while é (0xE9) stays.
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
    if (m_outputClosed || m_out.write(bytes) == bytes.size())
        return;
    const auto* stream = qobject_cast<const ConsoleStream*>(&m_out);
    if (!m_outputFailed) {
        m_outputFailed = true;
        m_outputFailure = stream ? stream->FailureText() : m_out.errorString();
    }
    if (stream && stream->ReaderGone()) {
        // Set before the handler runs, so output written from it returns at once.
        m_outputClosed = true; // nothing more reaches it
        if (m_onOutputClosed)
            m_onOutputClosed();
    }
}

void Console::Error(const QString& text) {
    m_error.write(text.toUtf8());
}
