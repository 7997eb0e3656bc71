// Standard output or standard error as a device for UTF-8 text. On a Windows console the text
// goes out as UTF-16 through WriteConsoleW, so the console's code page, which other programs
// in that window share, is never changed; to a file or a pipe the UTF-8 bytes go out as they
// are (no line-end translation). Elsewhere the bytes go to the descriptor.
#pragma once

#include <QByteArrayView>
#include <QIODevice>
#include <QString>
#include <QStringDecoder>
#include <QStringView>

#include <memory>

// A terminal redraws a line only when it is one and says it can: TERM unset, empty or "dumb"
// (an editor's shell buffer, a CI log) prints escapes as they are.
bool TerminalRedraws(bool isTerminal, const QByteArray& term);

// Where a ConsoleStream writes: the system's standard handle, or a recorder in tests.
class ConsoleSink {
public:
    virtual ~ConsoleSink() = default;
    // A console window that takes text (not a file, pipe or terminal that takes bytes).
    virtual bool IsConsole() const = 0;
    virtual bool WriteText(QStringView text) = 0;
    virtual bool WriteBytes(QByteArrayView bytes) = 0;
    // Asks the terminal or console for escape sequences (ESC [ K and the like): true when it
    // takes them. A Windows console that refuses virtual-terminal mode would print them.
    virtual bool EnableEscapes() = 0;
    // After a failed write: the reading end has gone (a closed pipe), as opposed to a device
    // that could not take the bytes (a full disk).
    virtual bool ReaderGone() const { return false; }
    // After a failed write: the system's words for why.
    virtual QString FailureText() const { return {}; }
    // The terminal's or console's width in columns; 0 when unknown or not one.
    virtual int Columns() const { return 0; }
};

class ConsoleStream : public QIODevice {
    Q_OBJECT
public:
    enum class Channel { Output, Error };

    explicit ConsoleStream(Channel channel, QObject* parent = nullptr);
    explicit ConsoleStream(std::unique_ptr<ConsoleSink> sink, QObject* parent = nullptr);
    ~ConsoleStream() override;

    bool isSequential() const override { return true; }
    // A terminal or console that took escape sequences (asked once, at the first call).
    bool AcceptsEscapes();
    // After a write failed: what the sink says about it.
    bool ReaderGone() const { return m_sink->ReaderGone(); }
    QString FailureText() const { return m_sink->FailureText(); }
    int Columns() const { return m_sink->Columns(); }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override;

private:
    std::unique_ptr<ConsoleSink> m_sink;
    // Keeps a character cut between two writes; a text that begins with U+FEFF keeps it.
    QStringDecoder m_decoder{QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom};
    int m_escapes = -1;
};
