/*
 * Carries UTF-8 written to a QIODevice on to a standard handle or descriptor. ConsoleStream picks
 * the route in writeData: a sink that is a console gets decoded text, any other gets the bytes
 * unchanged. The sinks loop until the whole block is out and on failure keep the error code, which
 * ReaderGone and FailureText interpret, so those two mean something only after a failed write. The
 * Windows sink may also switch the console's mode for escapes, and puts it back when destroyed.
 */
#include "platform/ConsoleStream.h"

#include <QString>

#include <algorithm>
#include <cerrno>
#include <cstring>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#else
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace {

#ifdef Q_OS_WIN
class StandardHandleSink : public ConsoleSink {
public:
    explicit StandardHandleSink(DWORD which)
        : m_handle(GetStdHandle(which)) {
        // GetConsoleMode fails for a file or a pipe, so its success is the console test; it also
        // stores the mode that EnableEscapes extends and the destructor restores.
        m_console = m_handle != INVALID_HANDLE_VALUE && m_handle != nullptr &&
                    GetConsoleMode(m_handle, &m_originalMode);
    }
    ~StandardHandleSink() override {
        // The console is shared with the programs that run in it after this one.
        if (m_modeChanged)
            SetConsoleMode(m_handle, m_originalMode);
    }
    bool IsConsole() const override { return m_console; }
    bool WriteText(QStringView text) override {
        const auto* units = reinterpret_cast<const wchar_t*>(text.utf16());
        qsizetype left = text.size();
        while (left > 0) {
            DWORD written = 0;
            // One call gets at most 8192 units: a text of 20000 goes out as 8192, 8192 and 3616 if
            // each call takes its whole chunk.
            const DWORD chunk = DWORD(std::min<qsizetype>(left, 8192));
            // A call that succeeds but takes nothing counts as a failure, since left would never
            // shrink and the loop would not end.
            if (!WriteConsoleW(m_handle, units, chunk, &written, nullptr) || written == 0)
                return Failed();
            units += written;
            left -= written;
        }
        return true;
    }
    bool WriteBytes(QByteArrayView bytes) override {
        const char* data = bytes.data();
        qsizetype left = bytes.size();
        while (left > 0) {
            DWORD written = 0;
            const DWORD chunk = DWORD(std::min<qsizetype>(left, 1 << 20));
            if (!WriteFile(m_handle, data, chunk, &written, nullptr) || written == 0)
                return Failed();
            data += written;
            left -= written;
        }
        return true;
    }
    bool EnableEscapes() override {
        if (!m_console)
            return false;
        const DWORD wanted = m_originalMode | ENABLE_VIRTUAL_TERMINAL_PROCESSING;
        // When the flag was already on, nothing is set and m_modeChanged stays false, so the
        // destructor leaves the console alone.
        if (wanted != m_originalMode) {
            if (!SetConsoleMode(m_handle, wanted))
                return false; // an older console: it would print the escapes
            m_modeChanged = true;
        }
        DWORD mode = 0;
        return GetConsoleMode(m_handle, &mode) && (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING);
    }

    bool ReaderGone() const override {
        return m_error == ERROR_BROKEN_PIPE || m_error == ERROR_NO_DATA;
    }
    int Columns() const override {
        CONSOLE_SCREEN_BUFFER_INFO info;
        if (!m_console || !GetConsoleScreenBufferInfo(m_handle, &info))
            return 0;
        // Both edges belong to the window: Left 0 and Right 119 make 120 columns.
        return info.srWindow.Right - info.srWindow.Left + 1;
    }
    QString FailureText() const override {
        wchar_t* text = nullptr;
        const DWORD size =
            FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                               FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, m_error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
        const QString said =
            size ? QString::fromWCharArray(text, int(size)).trimmed() : QString::number(m_error);
        LocalFree(text);
        return said;
    }

private:
    bool Failed() {
        // Must run straight after the failing call, because another system call could replace the
        // thread's last error.
        m_error = GetLastError();
        return false;
    }

    HANDLE m_handle;
    DWORD m_error = 0;
    DWORD m_originalMode = 0;
    bool m_console = false;
    bool m_modeChanged = false;
};
#else
class StandardHandleSink : public ConsoleSink {
public:
    explicit StandardHandleSink(int descriptor)
        : m_descriptor(descriptor) {}
    bool IsConsole() const override { return false; }
    bool WriteText(QStringView text) override { return WriteBytes(text.toUtf8()); }
    bool WriteBytes(QByteArrayView bytes) override {
        const char* data = bytes.data();
        qsizetype left = bytes.size();
        while (left > 0) {
            const ssize_t written = ::write(m_descriptor, data, size_t(left));
            // A signal interrupted the call before any byte went out, so the same bytes are tried
            // again.
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0) {
                // A return of 0 sets no errno, so EIO stands in and FailureText does not report a
                // stale code.
                m_error = written < 0 ? errno : EIO;
                return false;
            }
            data += written;
            left -= written;
        }
        return true;
    }
    bool EnableEscapes() override {
        return TerminalRedraws(::isatty(m_descriptor) != 0, qgetenv("TERM"));
    }
    int Columns() const override {
        winsize size{};
        return ::ioctl(m_descriptor, TIOCGWINSZ, &size) == 0 ? int(size.ws_col) : 0;
    }
    bool ReaderGone() const override { return m_error == EPIPE; }
    QString FailureText() const override { return QString::fromLocal8Bit(std::strerror(m_error)); }

private:
    int m_descriptor;
    int m_error = 0;
};
#endif

} // namespace

bool TerminalRedraws(bool isTerminal, const QByteArray& term) {
    return isTerminal && !term.isEmpty() && term != "dumb";
}

namespace {

std::unique_ptr<ConsoleSink> StandardSink(ConsoleStream::Channel channel) {
#ifdef Q_OS_WIN
    return std::make_unique<StandardHandleSink>(
        channel == ConsoleStream::Channel::Output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
#else
    return std::make_unique<StandardHandleSink>(
        channel == ConsoleStream::Channel::Output ? STDOUT_FILENO : STDERR_FILENO);
#endif
}

} // namespace

ConsoleStream::ConsoleStream(Channel channel, QObject* parent)
    : ConsoleStream(StandardSink(channel), parent) {}

ConsoleStream::ConsoleStream(std::unique_ptr<ConsoleSink> sink, QObject* parent)
    : QIODevice(parent)
    , m_sink(std::move(sink)) {
    // QIODevice refuses writes until it is open.
    open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

ConsoleStream::~ConsoleStream() = default;

bool ConsoleStream::AcceptsEscapes() {
    if (m_escapes < 0)
        m_escapes = m_sink->EnableEscapes() ? 1 : 0;
    return m_escapes == 1;
}

qint64 ConsoleStream::writeData(const char* data, qint64 size) {
    const QByteArrayView bytes(data, size);
    if (!m_sink->IsConsole())
        return m_sink->WriteBytes(bytes) ? size : -1;
    // If a write ends after the first of the three bytes E4 BD A0, text is empty and nothing is
    // printed, yet size is returned: the decoder holds that byte, and the next write completes the
    // character.
    const QString text = m_decoder.decode(bytes);
    if (!text.isEmpty() && !m_sink->WriteText(text))
        return -1;
    return size;
}
