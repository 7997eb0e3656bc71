#include "platform/LockWait.h"
#include "platform/FileKind.h"
#include "support/SpecialFiles.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <optional>

using namespace std::chrono_literals;
using Outcome = LockResult::Outcome;

namespace {

// Far beyond what the test takes when a lock ends at once: an outcome that came only at the
// limit tells a wait that did not end when it should.
constexpr std::chrono::milliseconds kLongLimit = 60s;

bool Write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

// A lock file that a crash left behind before its owner's lines were written.
bool WriteTornLock(const QString& path) {
    QFile lock(path);
    return lock.open(QIODevice::WriteOnly) &&
           lock.setFileTime(QDateTime::currentDateTime().addSecs(-1),
                            QFileDevice::FileModificationTime);
}

} // namespace

class LockWaitTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString Path(const QString& name) const { return m_dir.filePath(name); }

private Q_SLOTS:
    void init() {
        QVERIFY(m_dir.isValid());
        const QStringList names =
            QDir(m_dir.path())
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QString& name : names) {
            QFile::remove(Path(name));
            QDir(Path(name)).removeRecursively();
        }
    }

    void freeLockIsTaken() {
        Shutdown shutdown;
        LockWait locks(shutdown);
        QLockFile lock(Path(u"free.lock"_qs));
        const LockResult result = locks.Take(lock, kLongLimit);
        QVERIFY(result.Taken());
        QVERIFY(lock.isLocked());
        QVERIFY(result.problem.isEmpty());
    }

    // Whatever else stands at the lock's place cannot be a lock: given up at once, said, and
    // left as it is (a link's target untouched, a pipe never opened).
    void whatIsNoLockEndsAtOnce_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("said");
        QTest::newRow("folder") << "folder"
                                << "is a folder, not a lock file";
        QTest::newRow("link to a file") << "link"
                                        << "is a link, not a lock file";
        QTest::newRow("pipe") << "pipe"
                              << "is a pipe, not a lock file";
        QTest::newRow("link to /dev/zero") << "zero"
                                           << "is a link, not a lock file";
    }
    void whatIsNoLockEndsAtOnce() {
        QFETCH(QString, kind);
        QFETCH(QString, said);
        const QString path = Path(u"x.lock"_qs);
        const QString target = Path(u"notes.txt"_qs);
        QVERIFY(Write(target, "notes"));
        std::optional<PipeWriterGuard> writer;
        if (kind == u"folder") {
            QVERIFY(QDir().mkpath(path + u"/inside"));
        } else if (kind == u"link") {
#ifndef Q_OS_UNIX
            QSKIP("symbolic links need rights on Windows");
#endif
            QVERIFY(QFile::link(target, path));
        } else if (kind == u"pipe") {
            if (!MakePipe(path))
                QSKIP("named pipes with a file name are a Unix matter");
            writer.emplace(path);
        } else {
#ifndef Q_OS_UNIX
            QSKIP("/dev/zero is a Unix device");
#endif
            QVERIFY(QFile::link(u"/dev/zero"_qs, path));
        }
        Shutdown shutdown;
        LockWait locks(shutdown);
        QLockFile lock(path);
        QElapsedTimer clock;
        clock.start();
        const LockResult result = locks.Take(lock, kLongLimit);
        QCOMPARE(result.outcome, Outcome::Unusable);
        QVERIFY(clock.elapsed() < kLongLimit.count() / 2);
        QVERIFY2(result.problem.contains(said), qPrintable(result.problem));
        if (writer)
            QCOMPARE(writer->Released(), 0);
        QCOMPARE(KindOfEntry(path), kind == u"folder" ? FileKind::Folder
                                    : kind == u"pipe" ? FileKind::Pipe
                                                      : FileKind::Link);
        QFile notes(target);
        QVERIFY(notes.open(QIODevice::ReadOnly));
        QCOMPARE(notes.readAll(), QByteArray("notes"));
    }

    // A lock that another holder keeps: the wait ends at its limit, and says so.
    void heldLockEndsAtTheLimit() {
        const QString path = Path(u"held.lock"_qs);
        QLockFile held(path);
        QVERIFY(held.tryLock(0));
        Shutdown shutdown;
        LockWait locks(shutdown);
        QLockFile lock(path);
        const LockResult result = locks.Take(lock, 200ms);
        QCOMPARE(result.outcome, Outcome::Held);
        QVERIFY2(result.problem.contains(u"another process held"), qPrintable(result.problem));
        // A holder that lets go meanwhile hands it on within the wait.
        QTimer::singleShot(100ms, this, [&held] { held.unlock(); });
        QVERIFY(locks.Take(lock, kLongLimit).Taken());
    }

    // A quit, SIGTERM or Ctrl+C ends the wait at once, whatever its limit.
    void shutdownEndsTheWaitAtOnce() {
        const QString path = Path(u"held.lock"_qs);
        QLockFile held(path);
        QVERIFY(held.tryLock(0));
        Shutdown shutdown;
        LockWait locks(shutdown);
        QLockFile lock(path);
        QTimer::singleShot(50ms, &shutdown, &Shutdown::Request);
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(locks.Take(lock, kLongLimit).outcome, Outcome::ShuttingDown);
        QVERIFY(clock.elapsed() < kLongLimit.count() / 2);
        // Asked for after the shutdown, a free lock is still taken: the last save goes out.
        QLockFile free(Path(u"free.lock"_qs));
        QVERIFY(locks.Take(free, kLongLimit).Taken());
    }

    // A crash's lock owns nothing and goes at once.
    void tornLockIsRemoved() {
        const QString path = Path(u"torn.lock"_qs);
        QVERIFY(WriteTornLock(path));
        Shutdown shutdown;
        LockWait locks(shutdown);
        QLockFile lock(path);
        QVERIFY(locks.Take(lock, kLongLimit).Taken());
    }

    // In a folder that takes no file nobody can make the lock, nor remove a crash's lock: one
    // attempt, and no further one in this run even once the folder takes files again.
    void readOnlyFolderCostsOneAttempt_data() {
        QTest::addColumn<bool>("tornLock");
        QTest::newRow("no lock yet") << false;
        QTest::newRow("a crash's lock") << true;
    }
    void readOnlyFolderCostsOneAttempt() {
        QFETCH(bool, tornLock);
        const QString folder = Path(u"read-only"_qs);
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + u"/x.lock";
        if (tornLock)
            QVERIFY(WriteTornLock(path));
        ReadOnlyFolder readOnly;
        if (const QString why = readOnly.Make(folder); !why.isEmpty())
            QSKIP(qPrintable(u"needs a folder that refuses new files: " + why));
        Shutdown shutdown;
        LockWait locks(shutdown);
        QLockFile lock(path);
        QElapsedTimer clock;
        clock.start();
        const LockResult result = locks.Take(lock, kLongLimit);
        QCOMPARE(result.outcome, Outcome::Unusable);
        QVERIFY(clock.elapsed() < kLongLimit.count() / 2);
        QVERIFY2(result.problem.contains(QDir::toNativeSeparators(folder)),
                 qPrintable(result.problem));
        readOnly.Undo();
        QCOMPARE(locks.Take(lock, kLongLimit).outcome, Outcome::Unusable);
        // The next run tries again, and gets it.
        LockWait nextRun(shutdown);
        QVERIFY(nextRun.Take(lock, kLongLimit).Taken());
    }
};

QTEST_GUILESS_MAIN(LockWaitTest)
#include "LockWaitTest.moc"
