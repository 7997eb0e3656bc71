// Standard output and standard error of the command-line program, as UTF-8 text.
#pragma once

#include <QIODevice>
#include <QString>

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
