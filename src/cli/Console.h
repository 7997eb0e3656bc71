// Standard output and standard error of the command-line program, as UTF-8 text.
#pragma once

#include <QIODevice>
#include <QString>

#include <functional>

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
    // The width of the terminal that standard error shows on, asked each time (it may be
    // resized); 0 when unknown.
    void SetErrorColumns(std::function<int()> columns) { m_errorColumns = std::move(columns); }
    int ErrorColumns() const { return m_errorColumns ? m_errorColumns() : 0; }

    // Called once when standard output's reader has gone (a closed pipe): the run ends as
    // if it had received SIGPIPE.
    void SetOnOutputClosed(std::function<void()> handler) { m_onOutputClosed = std::move(handler); }
    // A write on standard output failed: the results are incomplete. The system's words.
    bool OutputFailed() const { return m_outputFailed; }
    bool OutputClosed() const { return m_outputClosed; }
    const QString& OutputFailure() const { return m_outputFailure; }

private:
    QIODevice& m_out;
    QIODevice& m_error;
    bool m_errorIsTerminal;
    std::function<void()> m_onOutputClosed;
    std::function<int()> m_errorColumns;
    bool m_outputFailed = false;
    bool m_outputClosed = false;
    QString m_outputFailure;
};
