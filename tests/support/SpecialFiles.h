// What a crash, a sync tool or a script can leave where a program keeps its files, made for
// tests: a named pipe, and a folder that refuses new files and removals even to root.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <atomic>
#include <chrono>
#include <thread>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#ifdef Q_OS_LINUX
#include <sched.h>
#include <sys/mount.h>
#endif

// A named pipe at `path`; false where the system has none with a file name (Windows).
inline bool MakePipe(const QString& path) {
#ifdef Q_OS_UNIX
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
#else
    Q_UNUSED(path);
    return false;
#endif
}

// While it lives, a reader that opened the pipe at `path` and waits for a writer gets one,
// which writes nothing and goes: code that blocks in its open fails the test instead of
// hanging it.
class PipeWriterGuard {
public:
    explicit PipeWriterGuard(const QString& path)
        : m_name(QFile::encodeName(path))
        , m_writer([this] { Run(); }) {}
    ~PipeWriterGuard() {
        m_stop = true;
        m_writer.join();
    }
    // How many readers were found waiting in their open.
    int Released() const { return m_released; }

private:
    void Run() {
#ifdef Q_OS_UNIX
        while (!m_stop) {
            // Opens only while a reader has the pipe open.
            const int fd = ::open(m_name.constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                ::close(fd);
                ++m_released;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
#endif
    }

    QByteArray m_name;
    std::atomic_bool m_stop{false};
    std::atomic_int m_released{0};
    std::thread m_writer;
};

// Makes a folder refuse new files and removals. Permission bits do not stop root, so for root
// the folder becomes a read-only bind mount of itself in a mount namespace of the calling
// thread's own (the threads and processes it starts after see it; nobody else does); for
// other users its write bits are taken away.
class ReadOnlyFolder {
public:
    ReadOnlyFolder() = default;
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;
    ~ReadOnlyFolder() { Undo(); }

    // Empty when `path` now refuses a new file; otherwise why it could not be made so.
    QString Make(const QString& path) {
        Undo();
        m_path = path;
        const QByteArray name = QFile::encodeName(path);
#if defined(Q_OS_LINUX)
        if (::geteuid() == 0) {
            if (::unshare(CLONE_NEWNS) != 0)
                return u"no mount namespace of its own (unshare: "_qs +
                       QString::fromLocal8Bit(std::strerror(errno)) + u')';
            // Nothing mounted from here on reaches the namespace the test was started in.
            if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                ::mount(name.constData(), name.constData(), nullptr, MS_BIND, nullptr) != 0)
                return u"no bind mount (mount: "_qs + QString::fromLocal8Bit(std::strerror(errno)) +
                       u')';
            m_mounted = true;
            if (::mount(nullptr, name.constData(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY,
                        nullptr) != 0)
                return u"no read-only remount (mount: "_qs +
                       QString::fromLocal8Bit(std::strerror(errno)) + u')';
        } else if (::chmod(name.constData(), 0555) == 0) {
            m_changedBits = true;
        } else {
            return u"its rights could not be changed"_qs;
        }
#elif defined(Q_OS_UNIX)
        if (::geteuid() == 0)
            return u"root writes in any folder, and read-only mounts are made on Linux here"_qs;
        if (::chmod(name.constData(), 0555) != 0)
            return u"its rights could not be changed"_qs;
        m_changedBits = true;
#else
        return u"a folder's read-only mark does not stop new files on Windows"_qs;
#endif
        QFile probe(QDir(path).filePath(u"probe"_qs));
        if (probe.open(QIODevice::WriteOnly)) {
            probe.close();
            probe.remove();
            return u"the folder still takes new files"_qs;
        }
        return {};
    }

    // The folder takes files again.
    void Undo() {
#ifdef Q_OS_UNIX
        const QByteArray name = QFile::encodeName(m_path);
#ifdef Q_OS_LINUX
        if (m_mounted)
            ::umount2(name.constData(), MNT_DETACH);
#endif
        if (m_changedBits)
            ::chmod(name.constData(), 0755);
#endif
        m_mounted = false;
        m_changedBits = false;
    }

private:
    QString m_path;
    bool m_mounted = false;
    bool m_changedBits = false;
};
