#include "platform/KeptCopies.h"
#include "platform/FileKind.h"
#include "platform/Shutdown.h"
#include "support/SpecialFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>
#include <vector>

namespace {

const QUrl kAddress(QStringLiteral("http://127.0.0.1:9/soft/qomra/qomra_f2.txt?t=12413221"));
constexpr qint64 kMaxBytes = 4 * 1024 * 1024;

// A body that tells by itself whether it is whole: its writer, round and length up front,
// then bytes that follow from them.
QByteArray Body(int writer, int round) {
    const qsizetype length = 50000 + (writer * 7919 + round * 104729) % 600000;
    QByteArray body = QByteArray::number(writer) + ':' + QByteArray::number(round) + ':' +
                      QByteArray::number(length) + ':';
    while (body.size() < length)
        body += char('a' + (body.size() * 31 + writer + round) % 26);
    return body;
}

bool IsWhole(const QByteArray& body) {
    const QList<QByteArray> head = body.left(40).split(':');
    if (head.size() < 4)
        return false;
    return body == Body(head[0].toInt(), head[1].toInt());
}

// One process of the sharing test: stores and reads back `rounds` times, and prints how many
// reads found a copy that was not whole, through the class and straight from the file. A
// read that found the lock held too long on a busy machine finds nothing, which is allowed.
int Writer(const QString& folder, int writer, int rounds) {
    Shutdown shutdown;
    KeptCopies copies(folder, {kAddress}, kMaxBytes, shutdown);
    int bad = 0;
    for (int round = 0; round < rounds; ++round) {
        const QByteArray tag =
            '"' + QByteArray::number(writer) + '-' + QByteArray::number(round) + '"';
        copies.Store(kAddress, {tag, QByteArray(), Body(writer, round)});
        QFile file(copies.PathOf(kAddress));
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = file.readAll();
            if (!IsWhole(bytes.mid(bytes.indexOf("\n\n") + 2)))
                ++bad;
        }
        const std::optional<KeptCopy> read = copies.Load(kAddress);
        if (read && !IsWhole(read->body))
            ++bad;
    }
    std::printf("bad %d\n", bad);
    return 0;
}

// One run that looks for the copy twice and stores it: prints "loaded N stored M".
int LoadTwiceAndStore(const QString& folder) {
    Shutdown shutdown;
    KeptCopies copies(folder, {kAddress}, kMaxBytes, shutdown);
    int loaded = copies.Load(kAddress) ? 1 : 0;
    loaded += copies.Load(kAddress) ? 1 : 0;
    const bool stored = copies.Store(kAddress, {"\"a\"", QByteArray(), "body"});
    std::printf("loaded %d stored %d\n", loaded, stored ? 1 : 0);
    return 0;
}

} // namespace

class KeptCopiesTest : public QObject {
    Q_OBJECT
    Shutdown m_shutdown;

private Q_SLOTS:
    void storedCopyComesBack() {
        QTemporaryDir folder;
        KeptCopies copies(folder.filePath(u"kept"_qs), {kAddress}, kMaxBytes, m_shutdown);
        QVERIFY(!copies.Load(kAddress));
        QVERIFY(copies.Store(
            kAddress, {"\"a\"", "Tue, 01 Dec 2026 08:00:00 GMT", QByteArrayLiteral("5*i1d\0x#")}));
        const std::optional<KeptCopy> copy = copies.Load(kAddress);
        QVERIFY(copy);
        QCOMPARE(copy->etag, QByteArray("\"a\""));
        QCOMPARE(copy->lastModified, QByteArray("Tue, 01 Dec 2026 08:00:00 GMT"));
        QCOMPARE(copy->body, QByteArrayLiteral("5*i1d\0x#"));
        QVERIFY(copies.PathOf(kAddress).startsWith(folder.filePath(u"kept/qomra_f2.txt-"_qs)));
    }

    // Only what can be sent back as it came, for the addresses asked for, within the cap.
    void refusedCopies_data() {
        QTest::addColumn<QUrl>("address");
        QTest::addColumn<QByteArray>("etag");
        QTest::addColumn<QByteArray>("lastModified");
        QTest::addColumn<qsizetype>("length");
        QTest::newRow("no validator") << kAddress << QByteArray() << QByteArray() << qsizetype(5);
        QTest::newRow("line break in the tag")
            << kAddress << QByteArray("\"a\"\r\nX-Evil: 1") << QByteArray() << qsizetype(5);
        QTest::newRow("NUL in the date")
            << kAddress << QByteArray() << QByteArray("Tue\0", 4) << qsizetype(5);
        QTest::newRow("another address")
            << QUrl(u"http://127.0.0.1:9/soft/qomra/qomra_f1.txt?t=12413221"_qs)
            << QByteArray("\"a\"") << QByteArray() << qsizetype(5);
        QTest::newRow("over the cap")
            << kAddress << QByteArray("\"a\"") << QByteArray() << qsizetype(kMaxBytes + 1);
    }
    void refusedCopies() {
        QFETCH(QUrl, address);
        QFETCH(QByteArray, etag);
        QFETCH(QByteArray, lastModified);
        QFETCH(qsizetype, length);
        QTemporaryDir folder;
        KeptCopies copies(folder.filePath(u"kept"_qs), {kAddress}, kMaxBytes, m_shutdown);
        QVERIFY(!copies.Store(address, {etag, lastModified, QByteArray(length, 'x')}));
        QVERIFY(!copies.Load(address));
        QVERIFY(QDir(folder.filePath(u"kept"_qs)).entryList(QDir::Files).isEmpty());
    }

    // A copy is only a cache: whatever stands at its place instead of a plain file is removed
    // (a link itself, never what it leads to), the file counts as not kept, and the next copy
    // goes in. Nothing hangs on a pipe or reads a device.
    void nonFileAtTheCopysPlaceIsRemoved_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("folder") << "folder";
        QTest::newRow("pipe") << "pipe";
        QTest::newRow("link to the user's file") << "link";
        QTest::newRow("link to /dev/zero") << "zero";
        QTest::newRow("folder at the lock's place") << "lock";
    }
    void nonFileAtTheCopysPlaceIsRemoved() {
        QFETCH(QString, kind);
        QTemporaryDir folder;
        const QString kept = folder.filePath(u"kept"_qs);
        KeptCopies copies(kept, {kAddress}, kMaxBytes, m_shutdown);
        const QString path = copies.PathOf(kAddress);
        const QString notes = folder.filePath(u"notes.txt"_qs);
        QVERIFY(QDir().mkpath(kept));
        {
            QFile file(notes);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("the user's notes");
        }
        std::optional<PipeWriterGuard> writer;
        if (kind == u"folder") {
            QVERIFY(QDir().mkpath(path + u"/inside"));
        } else if (kind == u"lock") {
            QVERIFY(copies.Store(kAddress, {"\"a\"", QByteArray(), "old body"}));
            QVERIFY(QDir().mkpath(path + u".lock/inside"));
        } else if (kind == u"pipe") {
            if (!MakePipe(path))
                QSKIP("named pipes with a file name are a Unix matter");
            writer.emplace(path);
        } else {
#ifndef Q_OS_UNIX
            QSKIP("symbolic links need rights on Windows, and /dev/zero is a Unix device");
#endif
            QVERIFY(QFile::link(kind == u"link" ? notes : u"/dev/zero"_qs, path));
        }
        const std::optional<KeptCopy> found = copies.Load(kAddress);
        if (kind == u"lock") {
            QVERIFY(found); // the lock's place is cleared, and the copy is read
            QCOMPARE(found->body, QByteArray("old body"));
            QCOMPARE(KindOfEntry(path + u".lock"), FileKind::Missing);
        } else {
            QVERIFY(!found);
            QCOMPARE(KindOfEntry(path), FileKind::Missing);
        }
        if (writer)
            QCOMPARE(writer->Released(), 0);
        QVERIFY(copies.Store(kAddress, {"\"b\"", QByteArray(), "new body"}));
        const std::optional<KeptCopy> copy = copies.Load(kAddress);
        QVERIFY(copy);
        QCOMPARE(copy->body, QByteArray("new body"));
        QFile file(notes);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("the user's notes"));
    }

    // Said once a run, however often the copy is looked for.
    void whatIsRemovedIsSaidOnce() {
        QTemporaryDir folder;
        const QString kept = folder.filePath(u"kept"_qs);
        QVERIFY(QDir().mkpath(KeptCopies(kept, {kAddress}, kMaxBytes, m_shutdown).PathOf(kAddress) +
                              u"/inside"));
        QProcess run;
        run.start(QCoreApplication::applicationFilePath(), {u"--load"_qs, kept});
        QVERIFY(run.waitForFinished(30000));
        QCOMPARE(run.readAllStandardOutput().replace("\r\n", "\n"),
                 QByteArray("loaded 0 stored 1\n"));
        const QByteArray error = run.readAllStandardError();
        QVERIFY2(error.count("is a folder, not a kept copy: removed") == 1, error.constData());
    }

    // In a cache folder that takes no change, a folder at a copy's place (or at its lock's)
    // is passed over at once, and not looked at again this run; the next run clears it once
    // the folder takes changes again.
    void nonFileInAReadOnlyFolderIsPassedOver_data() {
        QTest::addColumn<bool>("atTheLock");
        QTest::newRow("folder at the copy's place") << false;
        QTest::newRow("folder at the lock's place") << true;
    }
    void nonFileInAReadOnlyFolderIsPassedOver() {
        QFETCH(bool, atTheLock);
        QTemporaryDir folder;
        const QString kept = folder.filePath(u"kept"_qs);
        KeptCopies copies(kept, {kAddress}, kMaxBytes, m_shutdown);
        const QString path = copies.PathOf(kAddress);
        if (atTheLock)
            QVERIFY(copies.Store(kAddress, {"\"a\"", QByteArray(), "old body"}));
        const QString blocked = atTheLock ? path + u".lock" : path;
        QVERIFY(QDir().mkpath(blocked + u"/inside"));
        ReadOnlyFolder readOnly;
        if (const QString why = readOnly.Make(kept); !why.isEmpty())
            QSKIP(qPrintable(u"needs a folder that refuses changes: " + why));
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!copies.Load(kAddress));
        QVERIFY(!copies.Store(kAddress, {"\"b\"", QByteArray(), "new body"}));
        QVERIFY(clock.elapsed() < KeptCopies::kLockWait.count() / 2);
        readOnly.Undo();
        QVERIFY(!copies.Load(kAddress)); // not looked at again in this run
        QCOMPARE(KindOfEntry(blocked), FileKind::Folder);
        KeptCopies nextRun(kept, {kAddress}, kMaxBytes, m_shutdown);
        QVERIFY(nextRun.Store(kAddress, {"\"b\"", QByteArray(), "new body"}));
        QCOMPARE(nextRun.Load(kAddress)->body, QByteArray("new body"));
    }

    // Another process's lock is waited for no longer than the fetch that the copy serves,
    // and not at all once the program is ending.
    void heldLockWaitsNoLongerThanItsFetch() {
        QTemporaryDir folder;
        KeptCopies copies(folder.filePath(u"kept"_qs), {kAddress}, kMaxBytes, m_shutdown);
        QVERIFY(copies.Store(kAddress, {"\"a\"", QByteArray(), "body"}));
        QLockFile held(copies.PathOf(kAddress) + u".lock");
        QVERIFY(held.tryLock(0));
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!copies.Load(kAddress, std::chrono::milliseconds(100)));
        QVERIFY(clock.elapsed() < KeptCopies::kLockWait.count() / 2);
        copies.SetLockWait(std::chrono::milliseconds(100)); // a --timeout of 0.1 s
        clock.restart();
        QVERIFY(!copies.Load(kAddress));
        QVERIFY(!copies.Store(kAddress, {"\"b\"", QByteArray(), "new body"}));
        QVERIFY(clock.elapsed() < KeptCopies::kLockWait.count() / 2);
        Shutdown ending;
        ending.Request();
        KeptCopies atTheEnd(folder.filePath(u"kept"_qs), {kAddress}, kMaxBytes, ending);
        clock.restart();
        QVERIFY(!atTheEnd.Load(kAddress));
        QVERIFY(clock.elapsed() < KeptCopies::kLockWait.count() / 2);
        held.unlock();
        QCOMPARE(atTheEnd.Load(kAddress)->body, QByteArray("body")); // one attempt still made
    }

    // Processes that store and read the same copy at the same time: one writer at a time,
    // and every read finds a whole copy, never half of one.
    void processesShareOneCopy() {
        QTemporaryDir folder;
        const QString kept = folder.filePath(u"kept"_qs);
        std::vector<std::unique_ptr<QProcess>> writers;
        for (int writer = 0; writer < 4; ++writer) {
            writers.push_back(std::make_unique<QProcess>());
            writers.back()->start(QCoreApplication::applicationFilePath(),
                                  {u"--writer"_qs, kept, QString::number(writer), u"60"_qs});
        }
        for (const std::unique_ptr<QProcess>& writer : writers) {
            QVERIFY(writer->waitForFinished(120000));
            QCOMPARE(writer->exitCode(), 0);
            // Windows writes standard output in text mode: a line ends in CR LF there.
            QCOMPARE(writer->readAllStandardOutput().replace("\r\n", "\n"), QByteArray("bad 0\n"));
        }
        KeptCopies copies(kept, {kAddress}, kMaxBytes, m_shutdown);
        const std::optional<KeptCopy> last = copies.Load(kAddress);
        QVERIFY(last);
        QVERIFY(IsWhole(last->body));
        // Nothing but the copy and its lock file is left behind.
        QVERIFY(QDir(kept).entryList(QDir::Files | QDir::Hidden).size() <= 2);
    }
};

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], "--load") == 0)
        return LoadTwiceAndStore(QString::fromLocal8Bit(argv[2]));
    if (argc == 5 && qstrcmp(argv[1], "--writer") == 0)
        return Writer(QString::fromLocal8Bit(argv[2]), atoi(argv[3]), atoi(argv[4]));
    KeptCopiesTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "KeptCopiesTest.moc"
