#include "platform/ClientCookieFile.h"
#include "platform/SharedCookieJar.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

QNetworkCookie Cookie(const char* name, const char* value, const char* domain = "shop.test") {
    QNetworkCookie cookie(name, value);
    cookie.setDomain(QString::fromLatin1(domain));
    cookie.setPath(QStringLiteral("/"));
    cookie.setExpirationDate(QDateTime::currentDateTimeUtc().addDays(1));
    return cookie;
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
    SharedCookieJar jar;
    std::unique_ptr<ClientCookieFile> file;
    explicit Process(const QString& path)
        : file(std::make_unique<ClientCookieFile>(path, jar)) {}
};

} // namespace

class ClientCookieFileTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_folder;
    QString Path() const { return m_folder.filePath(QStringLiteral("web/client-cookies")); }

private Q_SLOTS:
    void init() { QFile::remove(Path()); }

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
        ClientCookieFile file(Path(), jar);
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
