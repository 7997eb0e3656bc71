/*
 * Checks which texts are passed on as web addresses and in what form, and how the installation id
 * behaves. OpenLink gets a recorder as its opener, so the test can read the address that was
 * handed over.
 */
#include "platform/OpenLink.h"
#include "shell/InstallationId.h"
#include "support/Recorders.h"

#include <QRegularExpression>
#include <QTest>

class OpenLinkTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void openLink_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("opened"); // the address handed on; empty when none is
        QTest::newRow("blank") << u"   "_qs << QString();
        QTest::newRow("no http") << u"Text14"_qs << QString();
        QTest::newRow("capital scheme only") << u"HTTP://help.vorlena.test/"_qs << QString();
        QTest::newRow("web address")
            << u"http://help.vorlena.test/a?b=1"_qs << u"http://help.vorlena.test/a?b=1"_qs;
        QTest::newRow("https") << u"https://help.vorlena.test/"_qs
                               << u"https://help.vorlena.test/"_qs;
        // Unlike the earlier row with a capital scheme, this text has "http" in small letters in
        // its query, which is enough for it to be opened. The scheme comes out in lower case.
        QTest::newRow("capital scheme, http in query")
            << u"HTTP://h.vorlena.test/?u=http"_qs << u"http://h.vorlena.test/?u=http"_qs;
        QTest::newRow("trailing spaces")
            << u"http://help.vorlena.test/t.htm  "_qs << u"http://help.vorlena.test/t.htm"_qs;
        QTest::newRow("trailing line break")
            << u"http://help.vorlena.test/t.htm\r\n"_qs << u"http://help.vorlena.test/t.htm"_qs;
        QTest::newRow("leading blanks")
            << u" \thttp://help.vorlena.test/t.htm"_qs << u"http://help.vorlena.test/t.htm"_qs;
        // A line break within the address is dropped and the parts are joined, while a space in
        // the path, as in the next row, is kept and encoded as %20.
        QTest::newRow("line break inside")
            << u"http://help.vorlena.test/t\n.htm"_qs << u"http://help.vorlena.test/t.htm"_qs;
        QTest::newRow("space inside")
            << u"http://help.vorlena.test/a b.htm"_qs << u"http://help.vorlena.test/a%20b.htm"_qs;
        QTest::newRow("bar inside")
            << u"http://help.vorlena.test/?p=a|b"_qs << u"http://help.vorlena.test/?p=a%7Cb"_qs;
        // Containing "http" is not enough: the address must also have a web scheme, and here the
        // scheme is file.
        QTest::newRow("http only in query of a file") << u"file:///etc/passwd?http"_qs << QString();
        QTest::newRow("program path") << u"C:\\Windows\\calc.exe http"_qs << QString();
        QTest::newRow("local path with http") << u"/usr/bin/httpd"_qs << QString();
        QTest::newRow("javascript") << u"javascript:alert('http')"_qs << QString();
        QTest::newRow("blank before javascript") << u" javascript:alert('http')"_qs << QString();
        QTest::newRow("no host") << u"http:///x"_qs << QString();
        QTest::newRow("space in host") << u"http://help vorlena.test/"_qs << QString();
    }
    void openLink() {
        QFETCH(QString, text);
        QFETCH(QString, opened);
        RecordingLinkOpener links;
        OpenLink(links, text);
        // The count is checked first, so that reading the first entry below is valid. It also
        // catches a link that is opened twice.
        QCOMPARE(links.opened.size(), opened.isEmpty() ? 0 : 1);
        if (!opened.isEmpty())
            QCOMPARE(links.opened[0].toString(QUrl::FullyEncoded), opened);
    }

    void installationIdIsStableAndHidesTheMachineId() {
        const QString a = InstallationIdFor("machine-1");
        // The id has a fixed form of 32 lower-case hex digits, whatever the length of the input.
        QVERIFY(QRegularExpression(u"^[0-9a-f]{32}$"_qs).match(a).hasMatch());
        // A second call with the same input must give the same id, so nothing random or
        // time-dependent may go into it.
        QCOMPARE(InstallationIdFor("machine-1"), a);
        QVERIFY(InstallationIdFor("machine-2") != a);
        QVERIFY(!a.contains(u"machine"_qs));
    }
};

QTEST_APPLESS_MAIN(OpenLinkTest)
#include "OpenLinkTest.moc"
