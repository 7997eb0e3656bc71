#include "platform/ClientCookieFile.h"
#include "platform/SharedCookieJar.h"
#include "platform/Shutdown.h"
#include "support/SpecialFiles.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <chrono>

#include <algorithm>
#include <memory>

namespace {

QNetworkCookie Cookie(const char* name, const char* value, const char* domain = "shop.test") {
    QNetworkCookie cookie(name, value);
    cookie.setDomain(QString::fromLatin1(domain));
    cookie.setPath(QStringLiteral("/"));
    cookie.setExpirationDate(QDateTime::currentDateTimeUtc().addDays(1));
    return cookie;
}

// A path as the program's messages name it: with the system's own separators, in UTF-8.
QByteArray SaidName(const QString& path) {
    return QDir::toNativeSeparators(path).toUtf8();
}

QByteArray Line(const QNetworkCookie& cookie) {
    return cookie.toRawForm(QNetworkCookie::Full) + '\n';
}

bool Has(const SharedCookieJar& jar, const QByteArray& name) {
    const QList<QNetworkCookie> cookies = jar.Cookies();
    return std::any_of(cookies.begin(), cookies.end(),
                       [&name](const QNetworkCookie& c) { return c.name() == name; });
}

QByteArray ValueIn(const SharedCookieJar& jar, const char* name) {
    const QList<QNetworkCookie> cookies = jar.Cookies();
    for (const QNetworkCookie& cookie : cookies) {
        if (cookie.name() == name)
            return cookie.value();
    }
    return {};
}

// One process of the program: its jar and its view of the shared file.
struct Process {
    Shutdown shutdown;
    SharedCookieJar jar;
    std::unique_ptr<ClientCookieFile> file;
    explicit Process(const QString& path)
        : file(std::make_unique<ClientCookieFile>(path, jar, shutdown)) {}
};

} // namespace

class ClientCookieFileTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_folder;
    QString Path() const { return m_folder.filePath(QStringLiteral("web/client-cookies")); }
    void WriteFile(const QByteArray& lines) {
        QDir().mkpath(m_folder.filePath(QStringLiteral("web")));
        QFile file(Path());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(lines);
    }
    QProcess* SaveInAnotherProcess(const QByteArray& name, const QString& waitMs = QString()) {
        auto* probe = new QProcess(this);
        QStringList arguments{Path(), QString::fromLatin1(name)};
        if (!waitMs.isEmpty())
            arguments << waitMs;
        probe->start(QStringLiteral(VORLENA_COOKIE_SAVE_PROBE), arguments);
        return probe;
    }

private Q_SLOTS:
    void init() {
        QFile::remove(Path());
        QDir(Path()).removeRecursively();
        QFile::remove(Path() + u".lock");
        QDir(Path() + u".lock").removeRecursively();
    }
    QString Notes() const { return m_folder.filePath(QStringLiteral("notes.txt")); }
    // Standard error of a probe that had to end within the limit of a hang, not of a wait.
    static QByteArray Finish(QProcess* probe, int* exitCode) {
        if (!probe->waitForFinished(30000)) {
            probe->kill();
            probe->waitForFinished();
            *exitCode = -1;
        } else {
            *exitCode = probe->exitCode();
        }
        return probe->readAllStandardError();
    }

    // Many processes at once, one of them holding the lock longer than a save used to wait:
    // every cookie reaches the file.
    void contendedSavesAllLand() {
        WriteFile(QByteArray());
        QLockFile held(Path() + u".lock");
        QVERIFY(held.tryLock(0));
        QList<QProcess*> probes;
        for (int i = 0; i < 20; ++i)
            probes << SaveInAnotherProcess(QByteArray("p" + QByteArray::number(i)));
        QTest::qWait(6000); // longer than the five seconds after which saves gave up
        held.unlock();
        for (QProcess* probe : std::as_const(probes)) {
            QVERIFY(probe->waitForFinished(60000));
            QCOMPARE(probe->exitCode(), 0);
        }
        Process reader(Path());
        for (int i = 0; i < 20; ++i)
            QVERIFY2(Has(reader.jar, QByteArray("p" + QByteArray::number(i))),
                     qPrintable(QString::number(i)));
    }

    // A run that never had a cookie (a --version, a search) leaves no folder in the user's data.
    void saveWithNothingToKeepMakesNoFolder() {
        const QString folder = m_folder.filePath(QStringLiteral("untouched"));
        Process quiet(folder + u"/client-cookies");
        QVERIFY(quiet.file->Save());
        QVERIFY(!QFileInfo::exists(folder));
        quiet.jar.insertCookie(Cookie("kept", "1"));
        QVERIFY(quiet.file->Save());
        QVERIFY(QFileInfo::exists(folder + u"/client-cookies"));
    }

    // A save that cannot get the lock within its limit says so, and keeps nothing silent.
    void failedSaveIsSaid() {
        QDir().mkpath(m_folder.filePath(QStringLiteral("web")));
        QLockFile held(Path() + u".lock");
        QVERIFY(held.tryLock(0));
        QProcess* probe = SaveInAnotherProcess("lost", u"200"_qs);
        QVERIFY(probe->waitForFinished(30000));
        QCOMPARE(probe->exitCode(), 1);
        const QByteArray said = probe->readAllStandardError();
        const QByteArray message = "the cookies could not be saved in " + SaidName(Path());
        // Once, though the save on the way out failed too.
        QVERIFY2(said.count(message) == 1, said.constData());
        QVERIFY2(said.contains("another process held"), said.constData());
    }

    // Whatever stands where the file goes, the program neither hangs nor reads it: no cookie
    // comes from it, which is said once, and a save puts a file of its own there. A link's
    // target keeps its text and its rights; a folder stays, and the failed save is said once.
    void whatStandsAtTheFilesPlace_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("said");
        QTest::newRow("pipe") << "pipe" << QByteArray("is a pipe, not a plain file");
        QTest::newRow("link to /dev/zero") << "zero" << QByteArray("is a link, not a plain file");
        QTest::newRow("link to the user's file")
            << "link" << QByteArray("is a link, not a plain file");
        QTest::newRow("folder") << "folder" << QByteArray("is a folder, not a plain file");
    }
    void whatStandsAtTheFilesPlace() {
        QFETCH(QString, kind);
        QFETCH(QByteArray, said);
        QDir().mkpath(m_folder.filePath(QStringLiteral("web")));
        // The user's notes hold a line that would pass for a cookie.
        const QByteArray notes = Line(Cookie("secret", "notes"));
        {
            QFile file(Notes());
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(notes);
        }
        const QFile::Permissions notesRights =
            QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
        QVERIFY(QFile::setPermissions(Notes(), notesRights));
        if (kind == u"pipe") {
            if (!MakePipe(Path()))
                QSKIP("named pipes with a file name are a Unix matter");
        } else if (kind == u"folder") {
            QVERIFY(QDir().mkpath(Path() + u"/inside"));
        } else {
#ifndef Q_OS_UNIX
            QSKIP("symbolic links need rights on Windows, and /dev/zero is a Unix device");
#endif
            QVERIFY(QFile::link(kind == u"link" ? Notes() : u"/dev/zero"_qs, Path()));
        }
        int exitCode = 0;
        const QByteArray error = Finish(SaveInAnotherProcess("mine"), &exitCode);
        const QByteArray notRead =
            "the cookie file " + SaidName(Path()) + ' ' + said + ": no cookies are taken";
        QVERIFY2(error.count(notRead) == 1, error.constData());
        if (kind == u"folder") {
            QCOMPARE(exitCode, 1);
            const QByteArray unsaved = "the cookies could not be saved in " + SaidName(Path()) +
                                       ": " + SaidName(Path()) + " is a folder";
            QVERIFY2(error.count(unsaved) == 1, error.constData());
            QVERIFY(QFileInfo(Path() + u"/inside").isDir());
        } else {
            QCOMPARE(exitCode, 0);
            QVERIFY(!QFileInfo(Path()).isSymLink());
            Process next(Path());
            QVERIFY(Has(next.jar, "mine"));
            QVERIFY(!Has(next.jar, "secret")); // the notes were never taken for cookies
        }
        QFile file(Notes());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), notes);
#ifdef Q_OS_UNIX
        QCOMPARE(QFile::permissions(Notes()) &
                     ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
                 notesRights);
#endif
    }

    // A lock that no process can take ends the save at once, however long it may wait for
    // another process, and is said once: a folder at its place, a folder that refuses files
    // (with or without a crash's lock in it, which cannot be removed there).
    void lockThatCannotBeTakenEndsAtOnce_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("said");
        QTest::newRow("folder at the lock's place")
            << "folder" << QByteArray("client-cookies.lock is a folder, not a lock file");
        QTest::newRow("read-only folder") << "read-only" << QByteArray("cannot be written");
        QTest::newRow("read-only folder with a crash's lock")
            << "torn" << QByteArray("cannot be written");
    }
    void lockThatCannotBeTakenEndsAtOnce() {
        QFETCH(QString, kind);
        QFETCH(QByteArray, said);
        WriteFile(Line(Cookie("before", "1")));
        ReadOnlyFolder readOnly;
        if (kind == u"folder") {
            QVERIFY(QDir().mkpath(Path() + u".lock/inside"));
        } else {
            if (kind == u"torn") {
                QFile lock(Path() + u".lock");
                QVERIFY(lock.open(QIODevice::WriteOnly));
                lock.setFileTime(QDateTime::currentDateTime().addSecs(-1),
                                 QFileDevice::FileModificationTime);
            }
            if (const QString why = readOnly.Make(m_folder.filePath(u"web"_qs)); !why.isEmpty())
                QSKIP(qPrintable(u"needs a folder that refuses new files: " + why));
        }
        // A minute's wait: a probe that waited for it would outlast the hang limit.
        int exitCode = 0;
        const QByteArray error = Finish(SaveInAnotherProcess("lost", u"60000"_qs), &exitCode);
        readOnly.Undo();
        QCOMPARE(exitCode, 1);
        const QByteArray message = "the cookies could not be saved in " + SaidName(Path());
        QVERIFY2(error.count(message) == 1, error.constData());
        QVERIFY2(error.contains(said), error.constData());
        Process next(Path());
        QVERIFY(Has(next.jar, "before") && !Has(next.jar, "lost"));
    }

    // A quit, SIGTERM or Ctrl+C ends a save's wait for another process's lock at once; the
    // change stays for the next save, which still goes out when the lock is free.
    void shutdownEndsTheLockWaitAtOnce() {
        WriteFile(QByteArray());
        QLockFile held(Path() + u".lock");
        QVERIFY(held.tryLock(0));
        Process window(Path());
        window.file->SetLockWait(std::chrono::minutes(1));
        window.jar.insertCookie(Cookie("login", "w"));
        QTimer::singleShot(50, &window.shutdown, &Shutdown::Request);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!window.file->Save());
        QVERIFY(clock.elapsed() < 30000);
        held.unlock();
        QVERIFY(window.file->Save());
        Process next(Path());
        QCOMPARE(ValueIn(next.jar, "login"), QByteArray("w"));
    }

    // A lock file that a crash left empty or half written owns nothing: the next save takes
    // it at once instead of waiting out its stale time.
    void tornLockIsStaleAtOnce_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("cut after the process id") << QByteArray("4242");
    }
    void tornLockIsStaleAtOnce() {
        QFETCH(QByteArray, content);
        WriteFile(QByteArray());
        {
            QFile lock(Path() + u".lock");
            QVERIFY(lock.open(QIODevice::WriteOnly));
            lock.write(content);
            lock.setFileTime(QDateTime::currentDateTime().addSecs(-1),
                             QFileDevice::FileModificationTime);
        }
        Process window(Path());
        window.file->SetLockWait(std::chrono::seconds(3)); // well below the stale time
        window.jar.insertCookie(Cookie("login", "w"));
        QVERIFY(window.file->Save());
        Process next(Path());
        QCOMPARE(ValueIn(next.jar, "login"), QByteArray("w"));
    }

    // About 180 a domain and 3 000 in all, as browsers keep them; the oldest go first.
    void manyCookiesAreCapped() {
        QByteArray lines;
        for (int i = 0; i < 3500; ++i)
            lines +=
                Line(Cookie(QByteArray("b" + QByteArray::number(i)).constData(), "1",
                            QByteArray("d" + QByteArray::number(i % 35) + ".test").constData()));
        for (int i = 0; i < 250; ++i)
            lines +=
                Line(Cookie(QByteArray("a" + QByteArray::number(i)).constData(), "1", "a.test"));
        WriteFile(lines);
        Process reader(Path());
        QCOMPARE(reader.jar.Cookies().size(), 3000);
        QVERIFY(Has(reader.jar, "a249") && Has(reader.jar, "a70"));
        QVERIFY(!Has(reader.jar, "a69"));
        QVERIFY(Has(reader.jar, "b3499") && Has(reader.jar, "b680"));
        QVERIFY(!Has(reader.jar, "b679"));
        // And the file written back holds no more than that.
        reader.jar.insertCookie(Cookie("new", "1", "a.test"));
        QVERIFY(reader.file->Save());
        QFile file(Path());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll().count('\n'), 3000);
        Process next(Path());
        QVERIFY(Has(next.jar, "new") && !Has(next.jar, "a70"));
    }

    // Session cookies last while the program is in use, not for ever: once no process has
    // written the file for half a day they are gone; lasting ones stay.
    void sessionCookiesEndWhenTheFileRestsLong_data() {
        QTest::addColumn<int>("hoursAgo");
        QTest::addColumn<bool>("sessionKept");
        QTest::newRow("written just now") << 0 << true;
        QTest::newRow("written 11 hours ago") << 11 << true;
        QTest::newRow("written 13 hours ago") << 13 << false;
    }
    void sessionCookiesEndWhenTheFileRestsLong() {
        QFETCH(int, hoursAgo);
        QFETCH(bool, sessionKept);
        QNetworkCookie session("visit", "s");
        session.setDomain(u"shop.test"_qs);
        session.setPath(u"/"_qs);
        WriteFile(Line(session) + Line(Cookie("login", "kept")));
        {
            QFile file(Path());
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-3600 * hoursAgo),
                                     QFileDevice::FileModificationTime));
        }
        Process reader(Path());
        QCOMPARE(Has(reader.jar, "visit"), sessionKept);
        QCOMPARE(ValueIn(reader.jar, "login"), QByteArray("kept"));
    }

    // A file that something else left readable by others is made the user's alone as soon as
    // it is read.
    void readingMakesTheFileTheUsersAlone() {
#ifdef Q_OS_WIN
        QSKIP("NTFS has no such bits (Qt reports made-up ones): the profile folder is private");
#endif
        WriteFile(Line(Cookie("login", "w")));
        QVERIFY(QFile::setPermissions(Path(), QFile::ReadOwner | QFile::WriteOwner |
                                                  QFile::ReadGroup | QFile::ReadOther));
        Process reader(Path());
        QCOMPARE(ValueIn(reader.jar, "login"), QByteArray("w"));
        QCOMPARE(QFile(Path()).permissions() & (QFile::ReadGroup | QFile::ReadOther),
                 QFile::Permissions());
    }

    // Both processes run at once; neither save loses what the other one saved.
    void savesMergeInsteadOfOverwriting() {
        Process window(Path());
        Process cli(Path());
        window.jar.insertCookie(Cookie("login", "w"));
        QVERIFY(window.file->Save());
        cli.jar.insertCookie(Cookie("check", "c"));
        QVERIFY(cli.file->Save());
        // The command line's save took the window's cookie in, and the window sees the
        // command line's once it looks.
        QCOMPARE(ValueIn(cli.jar, "login"), QByteArray("w"));
        window.file->Refresh();
        QCOMPARE(ValueIn(window.jar, "check"), QByteArray("c"));
        Process next(Path());
        QCOMPARE(ValueIn(next.jar, "login"), QByteArray("w"));
        QCOMPARE(ValueIn(next.jar, "check"), QByteArray("c"));
    }

    void removalsAndOverwritesCross() {
        Process window(Path());
        Process cli(Path());
        window.jar.insertCookie(Cookie("login", "old"));
        window.jar.insertCookie(Cookie("gone", "1"));
        QVERIFY(window.file->Save());
        cli.file->Refresh();
        QCOMPARE(ValueIn(cli.jar, "gone"), QByteArray("1"));

        QNetworkCookie expired = Cookie("gone", "1");
        expired.setExpirationDate(QDateTime::currentDateTimeUtc().addDays(-1));
        cli.jar.insertCookie(expired); // how a server deletes a cookie
        cli.jar.insertCookie(Cookie("login", "new"));
        QVERIFY(cli.file->Save());

        window.file->Refresh();
        QCOMPARE(ValueIn(window.jar, "login"), QByteArray("new"));
        QCOMPARE(ValueIn(window.jar, "gone"), QByteArray());
    }

    // A change not saved yet is newer than what the file holds for that cookie.
    void ownUnsavedChangeWinsOverTheFile() {
        Process window(Path());
        Process cli(Path());
        cli.jar.insertCookie(Cookie("login", "cli"));
        QVERIFY(cli.file->Save());
        window.jar.insertCookie(Cookie("login", "window"));
        window.file->Refresh();
        QCOMPARE(ValueIn(window.jar, "login"), QByteArray("window"));
        QVERIFY(window.file->Save());
        cli.file->Refresh();
        QCOMPARE(ValueIn(cli.jar, "login"), QByteArray("window"));
    }

    // Fetches before the file was opened are kept, and win over older stored values.
    void cookiesHeldBeforeTheFileOpensAreKept() {
        {
            Process earlier(Path());
            earlier.jar.insertCookie(Cookie("login", "stored"));
            earlier.jar.insertCookie(Cookie("other", "stored"));
        } // saved on the way out
        SharedCookieJar jar;
        jar.insertCookie(Cookie("login", "fresh"));
        Shutdown shutdown;
        ClientCookieFile file(Path(), jar, shutdown);
        QCOMPARE(ValueIn(jar, "login"), QByteArray("fresh"));
        QCOMPARE(ValueIn(jar, "other"), QByteArray("stored"));
        QVERIFY(file.Save());
        Process next(Path());
        QCOMPARE(ValueIn(next.jar, "login"), QByteArray("fresh"));
    }

    // Logins: nobody but the user may read the file.
    void fileIsTheUsersAlone() {
#ifdef Q_OS_WIN
        QSKIP("NTFS has no such bits (Qt reports made-up ones): the profile folder is private");
#endif
        Process window(Path());
        window.jar.insertCookie(Cookie("login", "w"));
        QVERIFY(window.file->Save());
        const QFile::Permissions others =
            QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther;
        QCOMPARE(QFile(Path()).permissions() & others, QFile::Permissions());
    }
};

QTEST_GUILESS_MAIN(ClientCookieFileTest)
#include "ClientCookieFileTest.moc"
