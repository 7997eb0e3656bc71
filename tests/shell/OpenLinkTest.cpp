#include "shell/OpenLink.h"
#include "shell/InstallationId.h"
#include "support/Recorders.h"

#include <QRegularExpression>
#include <QTest>

class OpenLinkTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void openLink_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("opened");
        QTest::newRow("blank") << u"   "_qs << false;
        QTest::newRow("no http") << u"Text14"_qs << false;
        QTest::newRow("capital scheme only") << u"HTTP://help.vorlena.test/"_qs << false;
        QTest::newRow("web address") << u"http://help.vorlena.test/a?b=1"_qs << true;
        QTest::newRow("https") << u"https://help.vorlena.test/"_qs << true;
        QTest::newRow("capital scheme, http in query")
            << u"HTTP://h.vorlena.test/?u=http"_qs << true;
        QTest::newRow("http only in query of a file") << u"file:///etc/passwd?http"_qs << false;
        QTest::newRow("program path") << u"C:\\Windows\\calc.exe http"_qs << false;
        QTest::newRow("local path with http") << u"/usr/bin/httpd"_qs << false;
        QTest::newRow("javascript") << u"javascript:alert('http')"_qs << false;
        QTest::newRow("no host") << u"http:///x"_qs << false;
    }
    void openLink() {
        QFETCH(QString, text);
        QFETCH(bool, opened);
        RecordingLinkOpener links;
        OpenLink(links, text);
        QCOMPARE(links.opened.size(), opened ? 1 : 0);
        if (opened)
            QCOMPARE(links.opened[0], QUrl(text));
    }

    void installationIdIsStableAndHidesTheMachineId() {
        const QString a = InstallationIdFor("machine-1");
        QVERIFY(QRegularExpression(u"^[0-9a-f]{32}$"_qs).match(a).hasMatch());
        QCOMPARE(InstallationIdFor("machine-1"), a);
        QVERIFY(InstallationIdFor("machine-2") != a);
        QVERIFY(!a.contains(u"machine"_qs));
    }
};

QTEST_APPLESS_MAIN(OpenLinkTest)
#include "OpenLinkTest.moc"
