/*
 * Checks two limits on the web engine profile: a script in a local page cannot read the file next
 * to it, and a profile folder open to others is closed to them. Both tests work in the rig's
 * folder. The page reports its outcome through its title, which the test reads from outside.
 */
#include "browser/WebRig.h"
#include "web/SilentWebPage.h"

#include <QDir>
#include <QSignalSpy>

// The profile's pages: a local page, should one ever load, reads no other local file.
class WebProfileTest : public QObject {
    Q_OBJECT

    std::unique_ptr<WebRig> m_rig;

    // Returns an empty string when the file cannot be opened or is written only in part. The file
    // is closed on return, so the caller finds it complete.
    QString Write(const QString& name, const QByteArray& bytes) {
        const QString path = m_rig->folder.filePath(name);
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() ? path
                                                                                    : QString();
    }

private Q_SLOTS:
    void initTestCase() { m_rig = std::make_unique<WebRig>(); }
    void cleanupTestCase() { m_rig.reset(); }

    void localPageReadsNoLocalFile() {
        // The file has to exist, or the script would end in "refused" merely because there is
        // nothing to read.
        QVERIFY(!Write(u"secret.txt"_qs, "secret").isEmpty());
        // The title starts as "start" and becomes "read ..." or "refused". The request is
        // synchronous (`false`), so the outcome is set before the script ends.
        const QString reader =
            Write(u"reader.html"_qs, "<html><head><title>start</title><script>"
                                     "var r = new XMLHttpRequest();"
                                     "try { r.open('GET', 'secret.txt', false); r.send();"
                                     "  document.title = 'read ' + r.responseText; }"
                                     "catch (e) { document.title = 'refused'; }"
                                     "</script></head><body></body></html>");
        QVERIFY(!reader.isEmpty());
        SilentWebPage page(m_rig->web.Profile());
        QSignalSpy finished(&page, &QWebEnginePage::loadFinished);
        page.load(QUrl::fromLocalFile(reader));
        QVERIFY(Eventually([&] { return !finished.isEmpty(); }));
        // The title reaches this side separately from the end of the load, so it needs a wait of
        // its own.
        QVERIFY(Eventually([&] { return page.title() != u"start" && !page.title().isEmpty(); }));
        QCOMPARE(page.title(), u"refused"_qs);
    }

    // Logins and history: a profile folder that others could read becomes the user's alone.
    void profileFolderIsTheUsersAlone() {
#ifdef Q_OS_WIN
        QSKIP("NTFS has no such bits: the profile lies in the user's own folder");
#endif
        const QString folder = m_rig->folder.filePath(u"open-profile"_qs);
        QVERIFY(QDir().mkpath(folder));
        // Sets the bits to 0755 outright, since what mkpath leaves depends on the process's umask.
        QVERIFY(QFile::setPermissions(
            folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                        QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
        WebProfile profile(folder, m_rig->settings.userAgent, m_rig->http);
        QVERIFY(profile.Profile());
        // Of the bits set above only the four for group and others are compared; all of them must
        // be gone.
        QCOMPARE(QFile::permissions(folder) &
                     (QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther),
                 QFile::Permissions());
    }
};

VORLENA_WEB_TEST_MAIN(WebProfileTest)
#include "WebProfileTest.moc"
