#include "platform/WebProfileFolder.h"

#include <QCoreApplication>
#include <QStandardPaths>
#include <QTest>

class WebProfileFolderTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        QCoreApplication::setApplicationName(u"Vorlena"_qs);
        QCoreApplication::setOrganizationName(u"Vorlena"_qs);
    }

    // The user's cache lies in the local cache folder, apart from the profile's data, which
    // on Windows roams with the user.
    void userCacheIsLocal() {
        const QString cache = WebCacheFolder(UserWebProfileFolder());
        const QString local = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
        QVERIFY(!local.isEmpty());
        QCOMPARE(cache, local + u"/web"_qs);
        QVERIFY(!cache.startsWith(
            QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + u'/'));
    }

    void otherProfilesKeepTheirCache() {
        QCOMPARE(WebCacheFolder(u"/tmp/test-profile"_qs), u"/tmp/test-profile/cache"_qs);
    }
};

QTEST_GUILESS_MAIN(WebProfileFolderTest)
#include "WebProfileFolderTest.moc"
