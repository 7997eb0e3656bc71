/*
 * Checks how a live page is turned into text and how class values in that text gain quotes, using
 * a local HTTP server and real engine pages. Server and rig are built once and shared; a test that
 * needs a loaded page gets its own from Loaded and hands it to the capture, which blocks until it
 * has text or gives up. The quoting rows compare plain strings and need no page. The last tests
 * cover captures that must end empty: no page, nothing loaded, page destroyed midway, program
 * ending.
 */
#include "browser/CapturePageText.h"
#include "browser/WebRig.h"
#include "web/SilentWebPage.h"

#include <QSignalSpy>

using namespace std::chrono_literals;

class CapturePageTextTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TestHttpServer> m_server;
    std::unique_ptr<WebRig> m_rig;

    // A page of the test's profile, loaded and complete.
    std::unique_ptr<QWebEnginePage> Loaded(const char* path) {
        // The page uses the rig's profile, which must outlive it. Each test's local pointer frees
        // the page before cleanupTestCase drops the rig.
        auto page = std::make_unique<SilentWebPage>(m_rig->web.Profile());
        // The spy exists before the load starts, so a quick finish cannot slip past it.
        QSignalSpy finished(page.get(), &QWebEnginePage::loadFinished);
        page->load(QUrl(m_server->BaseUrl() + QLatin1String(path)));
        if (!Eventually([&finished] { return !finished.isEmpty(); }))
            return nullptr;
        return page;
    }

    QString Capture(QWebEnginePage* page) {
        return CapturePageText(page, m_rig->shutdown, QDeadlineTimer(5s));
    }

private Q_SLOTS:
    void initTestCase() {
        m_server = std::make_unique<TestHttpServer>();
        QVERIFY(m_server->Listen());
        m_rig = std::make_unique<WebRig>();
        m_server->Route("/changed",
                        TestResponse::Ok(Html("<p id=\"p\">as downloaded</p><script>"
                                              "document.getElementById('p').textContent ="
                                              " 'changed by script';"
                                              "document.body.appendChild("
                                              "document.createElement('hr'));</script>")));
        // Text nodes keep quotes as they are, so the three ways of writing a class value
        // reach the capture as written; attributes always come out double-quoted.
        m_server->Route("/classes", TestResponse::Ok(Html("<div class=real>x</div>"
                                                          "<pre>class=bare class=\"dq\" class='sq' "
                                                          "CLASS=upper</pre>")));
        m_server->Route("/plain", TestResponse::Ok(Html("plain")));
    }

    void cleanupTestCase() {
        m_rig.reset();
        m_server.reset();
    }

    void quotesClassValues_data() {
        QTest::addColumn<QString>("markup");
        QTest::addColumn<QString>("expected");
        QTest::newRow("double-quoted unchanged") << u"<a class=\"x\">"_qs << u"<a class=\"x\">"_qs;
        // One quote goes in after the equals sign and none is added at the end: class=x> becomes
        // class="x>.
        QTest::newRow("unquoted gains an opening quote")
            << u"<a class=x>"_qs << u"<a class=\"x>"_qs;
        QTest::newRow("single-quoted gains a quote before")
            << u"<a class='x'>"_qs << u"<a class=\"'x'>"_qs;
        QTest::newRow("empty double-quoted") << u"class=\"\""_qs << u"class=\"\""_qs;
        QTest::newRow("upper case untouched") << u"CLASS=x Class=y"_qs << u"CLASS=x Class=y"_qs;
        QTest::newRow("several") << u"class=a class=\"b\""_qs << u"class=\"a class=\"b\""_qs;
        // The match is on the letters class= wherever they stand, so the tail of subclass= counts
        // too.
        QTest::newRow("inside other names") << u"subclass=z"_qs << u"subclass=\"z"_qs;
        QTest::newRow("nothing to do") << u"<p>text</p>"_qs << u"<p>text</p>"_qs;
        QTest::newRow("empty") << QString() << QString();
    }
    void quotesClassValues() {
        QFETCH(QString, markup);
        QFETCH(QString, expected);
        QCOMPARE(QuoteClassValues(markup), expected);
    }

    void capturesTheDocumentAsItIsNow() {
        auto page = Loaded("/changed");
        QVERIFY(page);
        const QString captured = Capture(page.get());
        QVERIFY(captured.startsWith(u"<html>"));
        QVERIFY(captured.endsWith(u"</html>"));
        QVERIFY(!captured.contains(u"DOCTYPE", Qt::CaseInsensitive));
        QVERIFY(captured.contains(u"changed by script"));
        // The script's own source also holds the new text, so the missing old text and the hr
        // element are what show the live document was read.
        QVERIFY(!captured.contains(u"as downloaded"));
        QVERIFY(captured.contains(u"<hr>"));
    }

    void classValuesInTheCapture() {
        auto page = Loaded("/classes");
        QVERIFY(page);
        const QString captured = Capture(page.get());
        QVERIFY2(captured.contains(u"<div class=\"real\">x</div>"), qPrintable(captured));
        QVERIFY2(captured.contains(u"class=\"bare class=\"dq\" class=\"'sq' CLASS=upper"),
                 qPrintable(captured));
    }

    void noDocumentGivesEmptyText() {
        QCOMPARE(Capture(nullptr), QString());
        SilentWebPage fresh(m_rig->web.Profile());
        QCOMPARE(Capture(&fresh), QString());
    }

    void pageGoneDuringTheCaptureGivesEmptyText() {
        auto page = Loaded("/plain");
        QVERIFY(page);
        // Busy, so that the answer is still due when the page is destroyed.
        page->runJavaScript(
            u"setTimeout(function () { var t = Date.now(); while (Date.now() - t < 1000); }, 0)"_qs);
        // Lets the zero-delay timer start its one-second loop, so the capture's request queues
        // behind it.
        QTest::qWait(100);
        // Ownership moves to the timer's lambda; keeping it in the pointer as well would delete
        // the page twice.
        QWebEnginePage* raw = page.release();
        QTimer::singleShot(100, this, [raw] { delete raw; });
        // Three seconds outlast the busy second, so a surviving page would have answered in time
        // and only its destruction explains the empty text.
        QCOMPARE(CapturePageText(raw, m_rig->shutdown, QDeadlineTimer(3s)), QString());
    }

    void endingProgramGivesEmptyText() {
        auto page = Loaded("/plain");
        QVERIFY(page);
        Shutdown ending;
        ending.Request();
        QCOMPARE(CapturePageText(page.get(), ending, QDeadlineTimer(5s)), QString());
        // The same page still yields its text under the rig's own shutdown, so the ending alone
        // emptied the first capture.
        QVERIFY(Capture(page.get()).contains(u"plain"));
    }
};

VORLENA_WEB_TEST_MAIN(CapturePageTextTest)
#include "CapturePageTextTest.moc"
