// Standard output and standard error of the command-line program, as UTF-8 text.
#pragma once

#include <QIODevice>
#include <QString>

// `text` fit for a terminal: C0 and C1 control characters (and DEL) become U+FFFD, so page
// text can never move the cursor, retitle the window or clear the screen. Line breaks that the
// program itself prints are added after this.
QString TerminalSafeText(const QString& text);

class Console {
public:
    // `errorIsTerminal`: standard error is shown to a person, so progress may redraw a line.
    Console(QIODevice& out, QIODevice& error, bool errorIsTerminal);

    void Out(const QString& text);
    void Error(const QString& text);
    void OutBytes(const QByteArray& bytes);
    bool ErrorIsTerminal() const { return m_errorIsTerminal; }

private:
    QIODevice& m_out;
    QIODevice& m_error;
    bool m_errorIsTerminal;
};
