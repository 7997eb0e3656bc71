#include "platform/LockWait.h"
#include "platform/FileNotes.h"

#include "platform/FileKind.h"
#include "platform/Wait.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QTimer>

namespace {

using namespace std::chrono_literals;

// How often a lock that another process holds is looked at again.
constexpr auto kLookAgain = 20ms;
// A lock file this old that holds no owner is a crash between making and writing it.
constexpr auto kTornLockAge = 100ms;
// The owner's lines take a few hundred bytes; a bigger file is no lock that any process
// wrote, and reading it as one would take it whole into memory.
constexpr qint64 kLockInfoBytes = 4096;

QString Native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// Empty, cut short or far too long: no process can own it, and it would block every taker
// for the stale time. Looked at twice, so a lock being written just now is left alone.
bool IsTorn(const QLockFile& lock, const QString& path) {
    if (QFileInfo(path).size() > kLockInfoBytes)
        return true;
    const auto aged = [&path] {
        return QFileInfo(path).lastModified().msecsTo(QDateTime::currentDateTime()) >=
               kTornLockAge.count();
    };
    qint64 pid = 0;
    QString host;
    QString application;
    return !lock.getLockInfo(&pid, &host, &application) && aged() &&
           !lock.getLockInfo(&pid, &host, &application) && aged();
}

} // namespace

LockWait::LockWait(Shutdown& shutdown)
    : m_shutdown(shutdown) {}

LockResult LockWait::Take(QLockFile& lock, std::chrono::milliseconds limit) {
    using Outcome = LockResult::Outcome;
    const QString path = lock.fileName();
    if (const auto known = m_unusable.constFind(path); known != m_unusable.cend())
        return {Outcome::Unusable, *known};
    const QString folder = QFileInfo(path).absolutePath();
    QString unusable;
    bool passing = false; // what stood in the way may be gone at the next attempt
    // True once the lock is taken or cannot be; false while another process holds it.
    const auto attempt = [&]() -> bool {
        // Only a plain file is read as a lock: a pipe there would hold the reading for good.
        if (const FileKind kind = KindOfEntry(path);
            kind != FileKind::Missing && kind != FileKind::PlainFile) {
            unusable = FileNotes::tr("%1 is %2, not a lock file").arg(Native(path), NameOf(kind));
            return true;
        }
#ifndef Q_OS_WIN
        // Neither this process nor the lock's owner could make or remove a lock there. (On
        // Windows a folder's read-only mark says nothing: the attempt itself tells.)
        if (!QFileInfo(folder).isWritable()) {
            unusable = FileNotes::tr("the folder %1 cannot be written").arg(Native(folder));
            return true;
        }
#endif
        if (lock.tryLock(0))
            return true;
        if (lock.error() == QLockFile::PermissionError) {
            unusable = FileNotes::tr("the folder %1 takes no new file").arg(Native(folder));
            return true;
        }
        if (lock.error() != QLockFile::LockFailedError) {
            // A full disk, say: it may take the lock at the next attempt.
            unusable = FileNotes::tr("its lock file could not be made in %1").arg(Native(folder));
            passing = true;
            return true;
        }
        if (IsTorn(lock, path)) {
            if (!lock.removeStaleLockFile()) {
                unusable = FileNotes::tr("the lock file %1 that holds no owner cannot be removed")
                               .arg(Native(path));
                return true;
            }
            return lock.tryLock(0); // or another process was quicker: it is waited for
        }
        return false;
    };

    Wait wait(m_shutdown);
    QTimer lookAgain;
    lookAgain.setInterval(kLookAgain);
    wait.WakeOn(&lookAgain, &QTimer::timeout);
    lookAgain.start();
    const WaitOutcome outcome = wait.Until(attempt, QDeadlineTimer(limit, Qt::PreciseTimer));
    if (outcome == WaitOutcome::Done) {
        if (lock.isLocked())
            return {};
        if (!passing)
            m_unusable.insert(path, unusable);
        return {Outcome::Unusable, unusable};
    }
    if (outcome == WaitOutcome::ShuttingDown)
        return {Outcome::ShuttingDown,
                FileNotes::tr("the program was ending while another process held %1")
                    .arg(Native(path))};
    const double seconds = double(limit.count()) / 1000.0;
    return {Outcome::Held, FileNotes::tr("another process held %1 for %2 s")
                               .arg(Native(path), QString::number(seconds, 'g', 3))};
}
