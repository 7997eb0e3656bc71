/*
 * Drives the browser window against pages from a local HTTP server and checks what it loads, when
 * it may be saved and what it leaves in the session when it closes. The server and the rig live
 * for the whole run, while init builds a new BrowserWindow over fresh session fields before each
 * test and row. Input goes through the session fields or the window's own controls. Results are
 * read from the server's request log, the view, the recorded prompts and the session fields.
 * Loading and capturing are asynchronous, so most results are waited for, and an event that must
 * not happen is given a fixed time to show itself.
 */
#include "browser/WebRig.h"
#include "desktop/QtPrompts.h"
#include "session/ApplicationIdentity.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QSignalSpy>

using namespace std::chrono_literals;

class Form4Test : public QObject {
    Q_OBJECT

private:
    // Started once, and its address enters the rig's settings, so it has to be listening before
    // the rig is set up.
    std::unique_ptr<TestHttpServer> m_server;
    std::unique_ptr<WebRig> m_rig;
    // Constructed with parts of m_rig, so it has to go before the rig does.
    std::unique_ptr<BrowserWindow> m_browser;

    QString Url(const char* path) const { return m_server->BaseUrl() + QLatin1String(path); }
    // Counts since the last ClearRequests, which init calls before each test.
    qsizetype Hits(const char* path) const { return m_server->RequestsFor(path).size(); }
    Form4* Window() const { return m_browser->Window(); }
    // Looks the box up by object name and gives null when there is none.
    QLineEdit* Text3() const { return Window()->findChild<QLineEdit*>(QStringLiteral("Text3")); }

    // Opens the window and waits for its first download.
    bool OpenLoaded() {
        // The result must be checked by the caller: false means that the download did not finish
        // in time, and later checks would then speak about the wrong page.
        m_browser->ShowBrowserWindow();
        return Eventually([this] { return Downloaded(Window()); });
    }

    // A local page that no web address may reach.
    QString LocalSecret() const {
        // The title is the telltale: a view that shows it has loaded this file, whatever its
        // address says.
        const QString path = m_rig->folder.filePath(u"secret.html"_qs);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write("<html><head><title>local secret</title></head><body>x</body></html>");
        return path;
    }

    // Compares the path alone, without host and query, and says nothing about whether the page is
    // complete.
    bool ShowsPath(const char* path) const {
        return View(Window())->url().path() == QLatin1String(path);
    }

private Q_SLOTS:
    void initTestCase() {
        SetApplicationIdentity(); // as main() does
        m_server = std::make_unique<TestHttpServer>();
        QVERIFY(m_server->Listen());
        m_rig = std::make_unique<WebRig>();
        // Blank first addresses lead to this page. It is set before the first window is built, and
        // no test changes it.
        m_rig->settings.loginPageUrl = Url("/member/signin.htm");
        m_server->Route("/member/signin.htm", TestResponse::Ok(Html("signin")));
        m_server->Route("/offer/1.html", TestResponse::Ok(Html("offer one")));
        m_server->Route("/offer/2.html", TestResponse::Ok(Html("offer two")));
        m_server->Route("/caps", TestResponse::Ok(Html("caps")));
        // The script goes on to set the title only if alert returns, and the title then tells what
        // confirm answered.
        m_server->Route("/dialogs",
                        TestResponse::Ok(Html("<script>alert('a'); document.title ="
                                              " confirm('c') ? 'confirmed' : 'declined';"
                                              "</script>")));
        // A request for this path proves that the page /slow has arrived and now hangs on its
        // image, so tests wait for that request before they act on an incomplete page.
        m_server->Route("/never", TestResponse::Stall());
        // The document arrives but its image never does, so it never completes.
        m_server->Route("/slow", TestResponse::Ok(Html("<img src=\"/never\">slow")));
    }

    void init() {
        // Assigned in place: the session object stays where it is, so those who were given its
        // fields go on using the same ones. The checks below show that a fresh counter starts at
        // 1.
        m_rig->session.fields = SessionFields();
        m_rig->prompts.shown.clear();
        m_rig->prompts.answers.clear();
        // A callback left from an earlier test would refer to local variables that no longer
        // exist.
        m_rig->prompts.onShow = nullptr;
        m_rig->links.opened.clear();
        m_browser = std::make_unique<BrowserWindow>(m_rig->session.fields, m_rig->settings,
                                                    m_rig->prompts, m_rig->links, m_rig->web,
                                                    m_rig->shutdown, m_rig->timing);
        // Comes last, so the counts of a test start at zero.
        m_server->ClearRequests();
    }

    // Runs after a failed check too, so a window left open does not reach the next test.
    void cleanup() { m_browser.reset(); }

    // Takes things down in the reverse order of their building: the window first, then the rig it
    // uses, then the server both load from.
    void cleanupTestCase() {
        m_browser.reset();
        m_rig.reset();
        m_server.reset();
    }

    void layout_data() {
        // The object name by which the control is found. The tests press buttons by these names
        // too.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::newRow("Label4")
            << u"Label4"_qs
            << u"采集Vorlena信息，Vorlena网站要求登录帐号验证。请登录Vorlena帐号或验证码，输入后待网页完成后保存退出。"_qs;
        QTest::newRow("Command9") << u"Command9"_qs << u"不能登录解决方法"_qs;
        QTest::newRow("Command8") << u"Command8"_qs << u"不再弹窗"_qs;
        QTest::newRow("Command5") << u"Command5"_qs << u"网页后退"_qs;
        QTest::newRow("Command6") << u"Command6"_qs << u"网页前进"_qs;
        QTest::newRow("Command3") << u"Command3"_qs << u"刷新网页"_qs;
        QTest::newRow("Command4") << u"Command4"_qs << u"网页停止"_qs;
        QTest::newRow("Text3") << u"Text3"_qs << u"输入网址"_qs;
        QTest::newRow("Command7") << u"Command7"_qs << u"打开网址"_qs;
        QTest::newRow("Command2") << u"Command2"_qs << u"保存并退出"_qs;
    }
    void layout() {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        m_browser->ShowBrowserWindow();
        Form4* window = Window();
        // Qt may append the application's display name to a caption, hence the check of that name
        // just below.
        QCOMPARE(window->windowTitle(), u"登录帐号"_qs);
        // The desktop adds a display name of the application's own to every caption; with
        // none set, the caption is the title alone.
        QCOMPARE(QGuiApplication::applicationDisplayName(), QGuiApplication::applicationName());
        QVERIFY(!(window->windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(window->windowFlags() & Qt::WindowCloseButtonHint);
        QCOMPARE(window->size(), QSize(1100, 750));

        // The expected row from left to right. A control added to the window must be entered at
        // its place here.
        const QStringList order{u"Label4"_qs,   u"Command9"_qs, u"Command8"_qs, u"Command5"_qs,
                                u"Command6"_qs, u"Command3"_qs, u"Command4"_qs, u"Text3"_qs,
                                u"Command7"_qs, u"Command2"_qs};
        // Searched as a plain QWidget, because the row mixes a label, buttons and an edit box. The
        // casts below pick the matching text, and the last branch takes for granted that what
        // remains is the edit box.
        auto* control = window->findChild<QWidget*>(name);
        QVERIFY(control);
        QVERIFY(control->isVisible());
        if (auto* label = qobject_cast<QLabel*>(control))
            QCOMPARE(label->text(), caption);
        else if (auto* button = qobject_cast<QPushButton*>(control))
            QCOMPARE(button->text(), caption);
        else
            QCOMPARE(qobject_cast<QLineEdit*>(control)->text(), caption);
        // The window has just been shown and its first download is not yet waited for, so the save
        // button is the one control still disabled.
        QCOMPARE(control->isEnabled(), name != u"Command2");

        // Left to right in the given order, all above the browser, which fills the rest.
        const qsizetype index = order.indexOf(name);
        // Label4, at index 0, has no left neighbour to compare with.
        if (index > 0) {
            auto* before = window->findChild<QWidget*>(order.at(index - 1));
            QVERIFY(before->geometry().right() < control->geometry().left());
        }
        QWebEngineView* view = View(window);
        QVERIFY(control->geometry().bottom() < view->geometry().top());
        // Leaves 20 pixels for margins at the sides, and the next check 10 at the bottom.
        QVERIFY(view->width() >= window->width() - 20);
        QVERIFY(view->geometry().bottom() >= window->height() - 10);
        QVERIFY(view->height() > window->height() / 2);
    }

    void loadingNavigatesAndCounts_data() {
        // OFFER is a marker that the test replaces with an address on the server. The other values
        // are passed on as they are.
        QTest::addColumn<QString>("browserUrl");
        QTest::addColumn<QByteArray>("expectedPath");
        QTest::newRow("blank") << QString() << QByteArray("/member/signin.htm");
        // An address made of spaces counts as blank and leads to the sign-in page.
        QTest::newRow("spaces only") << u"   "_qs << QByteArray("/member/signin.htm");
        QTest::newRow("address") << u"OFFER"_qs << QByteArray("/offer/1.html");
    }
    void loadingNavigatesAndCounts() {
        QFETCH(QString, browserUrl);
        QFETCH(QByteArray, expectedPath);
        m_rig->session.fields.BrowserUrl =
            browserUrl == u"OFFER" ? Url("/offer/1.html") : browserUrl;
        // The counter is kept as text: opening the window has to turn "7" into "8".
        m_rig->session.fields.PopupCount = u"7"_qs;
        QVERIFY(OpenLoaded());
        // Exactly one request: opening must not load the page twice.
        QCOMPARE(m_server->RequestsFor(expectedPath).size(), 1);
        QVERIFY(ShowsPath(expectedPath.constData()));
        QCOMPARE(m_rig->session.fields.PopupCount, u"8"_qs);
        QVERIFY(m_rig->prompts.shown.isEmpty());
        // The box keeps its hint. The first address is not copied into it.
        QCOMPARE(Text3()->text(), u"输入网址"_qs);
    }

    void saveButtonWaitsForFirstDownload() {
        m_rig->session.fields.BrowserUrl = Url("/offer/1.html");
        m_browser->ShowBrowserWindow();
        // Checked straight after showing, before the event loop has had the chance to finish a
        // download.
        QVERIFY(!Button(Window(), "Command2")->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(Button(Window(), "Command2")->isEnabled(), 10000);
    }

    void openWindowIsOnlyRaised() {
        m_rig->session.fields.BrowserUrl = Url("/offer/1.html");
        QVERIFY(OpenLoaded());
        // A new address for a window that is already open must be ignored: the second call may
        // only bring the window forward.
        m_rig->session.fields.BrowserUrl = Url("/offer/2.html");
        m_browser->ShowBrowserWindow();
        // A page that is not loaded gives no signal to wait for, so the test allows 300 ms for a
        // stray request to arrive.
        QTest::qWait(300);
        QCOMPARE(Hits("/offer/2.html"), 0);
        QCOMPARE(Hits("/offer/1.html"), 1);
        // The fresh counter went from 1 to 2 at the first call. The second call did not count.
        QCOMPARE(m_rig->session.fields.PopupCount, u"2"_qs);
        QVERIFY(ShowsPath("/offer/1.html"));
    }

    void eachLoadingStartsFromTheInitialLayout() {
        m_rig->session.fields.BrowserUrl = Url("/offer/1.html");
        QVERIFY(OpenLoaded());
        // Leaves traces of use behind: other text in the box, another page, and a history with two
        // entries. The reopened window must show none of them.
        Text3()->setText(Url("/offer/2.html"));
        Button(Window(), "Command7")->click();
        QTRY_VERIFY_WITH_TIMEOUT(ShowsPath("/offer/2.html"), 10000);
        Window()->close();
        m_browser->ShowBrowserWindow();
        // Disabled again although the earlier loading had enabled it.
        QVERIFY(!Button(Window(), "Command2")->isEnabled());
        QCOMPARE(Text3()->text(), u"输入网址"_qs);
        QTRY_VERIFY_WITH_TIMEOUT(Downloaded(Window()), 10000);
        QVERIFY(ShowsPath("/offer/1.html"));
        // A new loading has no history to go back to.
        Button(Window(), "Command5")->click();
        // The back button has nowhere to go, and the wait gives a wrong step back time to show.
        QTest::qWait(300);
        QVERIFY(ShowsPath("/offer/1.html"));
        // Two openings from a start of 1. The page opened by hand in between does not count.
        QCOMPARE(m_rig->session.fields.PopupCount, u"3"_qs);
    }

    void openAddress_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("browserUrl");
        QTest::addColumn<QByteArray>("expectedPath"); // empty: nothing loaded
        QTest::addColumn<bool>("refused");
        // With the hint untouched the button loads the address from the session, not the text of
        // the box.
        QTest::newRow("placeholder")
            << u"输入网址"_qs << u"/offer/2.html"_qs << QByteArray("/offer/2.html") << false;
        // Nothing to load, and that is no mistake of the user: no message appears.
        QTest::newRow("placeholder, blank address")
            << u"输入网址"_qs << u" "_qs << QByteArray() << false;
        // Capitals in the scheme are accepted here, unlike in the filter for offer lists.
        QTest::newRow("capital HTTP")
            << u"HTTP://HOST/caps"_qs << QString() << QByteArray("/caps") << false;
        QTest::newRow("ftp") << u"ftp://HOST/caps"_qs << QString() << QByteArray() << true;
        QTest::newRow("no scheme") << u"HOST/caps"_qs << QString() << QByteArray() << true;
    }
    void openAddress() {
        QFETCH(QString, typed);
        QFETCH(QString, browserUrl);
        QFETCH(QByteArray, expectedPath);
        QFETCH(bool, refused);
        m_rig->session.fields.BrowserUrl = Url("/offer/1.html");
        QVERIFY(OpenLoaded());
        m_server->ClearRequests();
        // Rows give a path alone, since the server's address is known only while the test runs.
        if (browserUrl.startsWith(u'/'))
            browserUrl = m_server->BaseUrl() + browserUrl;
        // A null string leaves the session's address as it is, whereas " " is not null and does
        // replace it. That is how the blank case differs from the rows that do not care.
        if (!browserUrl.isNull())
            m_rig->session.fields.BrowserUrl = browserUrl;
        Text3()->setText(typed.replace(u"HOST"_qs, m_server->HostAndPort()));
        Button(Window(), "Command7")->click();
        if (!expectedPath.isEmpty()) {
            QTRY_VERIFY_WITH_TIMEOUT(ShowsPath(expectedPath.constData()), 10000);
        } else {
            // Both kinds of refusal, with and without a message, must leave the first page in
            // place.
            QTest::qWait(300);
            QVERIFY(ShowsPath("/offer/1.html"));
        }
        if (refused) {
            QCOMPARE(m_rig->prompts.shown, QStringList{u"输入的网址，要http开头"_qs});
            // After the message the box has the focus, so the address can be corrected at once.
            QCOMPARE(Window()->focusWidget(), Text3());
        } else {
            QVERIFY(m_rig->prompts.shown.isEmpty());
        }
    }

    // What the service sends as the first address, or a page's request for a window of its
    // own, loads only when it is a web address.
    void opensOnlyWebAddresses_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QByteArray>("expectedPath"); // empty: nothing loaded
        QTest::newRow("local path") << u"LOCAL"_qs << QByteArray();
        QTest::newRow("file address") << u"file://LOCAL"_qs << QByteArray();
        QTest::newRow("page asks for a web address")
            << u"OPENER?WEB/offer/2.html"_qs << QByteArray("/offer/2.html");
        QTest::newRow("page asks for a local file") << u"OPENER?file://LOCAL"_qs << QByteArray();
    }
    void opensOnlyWebAddresses() {
        QFETCH(QString, address);
        QFETCH(QByteArray, expectedPath);
        // LOCAL becomes the path of the secret page and WEB the server's address, so the rows can
        // be written before either is known.
        address.replace(u"LOCAL"_qs, LocalSecret()).replace(u"WEB"_qs, m_server->BaseUrl());
        if (address.startsWith(u"OPENER?")) { // the page's own window.open
            m_rig->session.fields.BrowserUrl = Url("/offer/1.html");
            QVERIFY(OpenLoaded());
            // mid(7) drops the seven characters of "OPENER?". The script asks for a new window,
            // and the row with a web address shows that the request ends up in the same view.
            View(Window())->page()->runJavaScript(u"window.open('"_qs + address.mid(7) + u"')"_qs);
        } else {
            m_rig->session.fields.BrowserUrl = address;
            m_browser->ShowBrowserWindow();
        }
        if (!expectedPath.isEmpty()) {
            QTRY_VERIFY_WITH_TIMEOUT(ShowsPath(expectedPath.constData()), 10000);
            return;
        }
        // Allows time for a wrong load. The address and the title are then both checked, because a
        // page could appear under one without the other.
        QTest::qWait(500);
        QVERIFY(Window()->isVisible());
        QVERIFY2(View(Window())->url().scheme() != u"file",
                 qPrintable(View(Window())->url().toString()));
        QVERIFY(View(Window())->title() != u"local secret");
    }

    // The placeholder loads what the service sent: a script address runs nothing on the page.
    void placeholderRunsNoScriptAddress() {
        // A page must be loaded first, so that a script address would have something to run on.
        m_rig->session.fields.BrowserUrl = Url("/offer/1.html");
        QVERIFY(OpenLoaded());
        m_rig->session.fields.BrowserUrl = u"javascript:document.title='ran'"_qs;
        // The box still holds its hint, so the click takes the script address from the session.
        Button(Window(), "Command7")->click();
        QTest::qWait(500);
        QVERIFY(ShowsPath("/offer/1.html"));
        // The page's own title is still there, not the "ran" that the script would have set.
        QCOMPARE(View(Window())->title(), u"t"_qs);
    }

    // A click into the address box selects the hint, so the address typed replaces it.
    void clickSelectsTheAddressBox_data() {
        QTest::addColumn<QString>("before"); // the box's text when it is clicked
        QTest::newRow("the hint") << u"输入网址"_qs;
        QTest::newRow("an address") << u"http://x.test/offer/9.html"_qs;
    }
    void clickSelectsTheAddressBox() {
        QFETCH(QString, before);
        QVERIFY(OpenLoaded());
        // Mouse and key events should meet an active window, as they do for a user, since focus
        // depends on it.
        Window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(Window()));
        Text3()->setText(before);
        // Clears any selection and puts the cursor inside the text, so a full selection afterwards
        // can have come only from the click.
        Text3()->deselect();
        Text3()->setCursorPosition(1);
        QTest::mouseClick(Text3(), Qt::LeftButton, {}, Text3()->rect().center());
        QCOMPARE(Text3()->selectedText(), before);
        // Typed characters replace a selection. Had the click merely placed the cursor, they would
        // land in the middle of the old text.
        QTest::keyClicks(Text3(), Url("/caps"));
        QCOMPARE(Text3()->text(), Url("/caps"));
        QTest::keyClick(Text3(), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(ShowsPath("/caps"), 10000);
        QCOMPARE(m_rig->prompts.shown, QStringList());
    }

    void enterInAddressBoxOpensIt() {
        QVERIFY(OpenLoaded());
        Text3()->setText(Url("/caps"));
        // Return has to do the same as a click on Command7.
        QTest::keyClick(Text3(), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(ShowsPath("/caps"), 10000);
    }

    void saveAsksWhileThePageIsIncomplete() {
        QVERIFY(OpenLoaded());
        QSignalSpy closed(Window(), &Form4::closed);
        Text3()->setText(Url("/slow"));
        Button(Window(), "Command7")->click();
        // From here on the page is known to be incomplete: the image has been asked for and will
        // not come.
        QTRY_COMPARE_WITH_TIMEOUT(Hits("/never"), 1, 10000);

        // Taken in order: the first press of the button is answered no, the second yes.
        m_rig->prompts.answers = {false, true};
        Button(Window(), "Command2")->click();
        QCOMPARE(m_rig->prompts.shown, QStringList{u"网页打开未全部完成，是否强制停止并退出？"_qs});
        QVERIFY(Window()->isVisible());
        // A no must change nothing: the window stays, the closing flag is not set and nobody is
        // notified.
        QVERIFY(m_rig->session.fields.BrowserClosed.isEmpty());
        QCOMPARE(closed.size(), 0);

        Button(Window(), "Command2")->click();
        QCOMPARE(m_rig->prompts.shown.size(), 2);
        // The flag is there as soon as the click returns, while the closed signal is given time to
        // follow.
        QCOMPARE(m_rig->session.fields.BrowserClosed, u"ieok"_qs);
        QTRY_COMPARE_WITH_TIMEOUT(closed.size(), 1, 10000);
        QVERIFY(!Window()->isVisible());
    }

    void saveClosesACompletePageWithoutAsking() {
        QVERIFY(OpenLoaded());
        Button(Window(), "Command2")->click();
        // Command2 asks only about a page that is still loading, and this one is complete.
        QVERIFY(m_rig->prompts.shown.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(!Window()->isVisible(), 10000);
    }

    void closingWritesFlagAndCapture_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("save button") << u"Command2"_qs;
        QTest::newRow("close box") << u"close box"_qs;
        QTest::newRow("main window") << u"main window"_qs;
    }
    void closingWritesFlagAndCapture() {
        QFETCH(QString, how);
        m_rig->session.fields.BrowserUrl = Url("/offer/2.html");
        QVERIFY(OpenLoaded());
        // Both the window and its host report the closing. The host's signal is the one that must
        // come exactly once, whichever way the window was closed.
        QSignalSpy closed(Window(), &Form4::closed);
        QSignalSpy hostClosed(m_browser.get(), &BrowserWindow::browserWindowClosed);
        // The flag must not be seen before the capture is written.
        bool captureWrittenWithFlag = false;
        // The fields are read while the signal is being delivered. After the wait both would be
        // filled, and their order could no longer be told.
        connect(m_browser.get(), &BrowserWindow::browserWindowClosed, this, [&] {
            captureWrittenWithFlag = m_rig->session.fields.BrowserClosed == u"ieok" &&
                                     m_rig->session.fields.CapturedPageHtml.contains(u"offer two");
        });
        if (how == u"Command2")
            Button(Window(), "Command2")->click();
        else if (how == u"close box")
            PressCloseBox(Window());
        else
            m_browser->CloseBrowserWindow();
        QTRY_COMPARE_WITH_TIMEOUT(closed.size(), 1, 10000);
        QVERIFY(!Window()->isVisible());
        QCOMPARE(hostClosed.size(), 1);
        QVERIFY(captureWrittenWithFlag);
        // The capture is the html element from its opening tag to its closing one, without a
        // doctype before it.
        QVERIFY(m_rig->session.fields.CapturedPageHtml.startsWith(u"<html"));
        QVERIFY(m_rig->session.fields.CapturedPageHtml.endsWith(u"</html>"));
    }

    void closingTheMainWindowLeavesAClosedWindowAlone() {
        QSignalSpy hostClosed(m_browser.get(), &BrowserWindow::browserWindowClosed);
        // Must be harmless before the first opening. The count of one below includes this call.
        m_browser->CloseBrowserWindow(); // never shown
        QVERIFY(OpenLoaded());
        Window()->close();
        // Emptied so that a second run of the closing steps would show as a flag set again.
        m_rig->session.fields.BrowserClosed.clear();
        m_browser->CloseBrowserWindow(); // closed already
        QCOMPARE(hostClosed.size(), 1);
        QVERIFY(m_rig->session.fields.BrowserClosed.isEmpty());
    }

    void closingWhileTheProgramEndsCapturesNothing() {
        // A Shutdown of its own: requesting the rig's would end the program for the tests that
        // follow too. It is declared before the window, which therefore goes first.
        Shutdown ending;
        m_rig->session.fields.BrowserUrl = Url("/offer/1.html");
        // Old content, so an empty field at the end shows that the closing cleared it instead of
        // leaving an earlier capture behind.
        m_rig->session.fields.CapturedPageHtml = u"earlier"_qs;
        Form4 window(m_rig->session.fields, m_rig->settings, m_rig->prompts, m_rig->links,
                     m_rig->web.Profile(), ending);
        window.Open();
        QTRY_VERIFY_WITH_TIMEOUT(Downloaded(&window), 10000);
        // A busy page answers the capture late; the program ends before it does.
        View(&window)->page()->runJavaScript(
            u"setTimeout(function () { var t = Date.now(); while (Date.now() - t < 1500); }, 0)"_qs);
        // Gives the loop time to start. Otherwise the capture could be answered before the page is
        // busy.
        QTest::qWait(100);
        QSignalSpy closed(&window, &Form4::closed);
        // Armed before close(), so it fires whether or not close() returns first. The order is
        // then: closing begins, the shutdown is requested about 100 ms later, and the page could
        // answer only more than a second after that.
        QTimer::singleShot(100, &ending, &Shutdown::Request);
        window.close();
        QTRY_COMPARE_WITH_TIMEOUT(closed.size(), 1, 10000);
        QVERIFY(!window.isVisible());
        QCOMPARE(m_rig->session.fields.BrowserClosed, u"ieok"_qs);
        QVERIFY(m_rig->session.fields.CapturedPageHtml.isEmpty());
        // Longer than the 1500 ms loop, so the answer arrives while the window object still
        // exists.
        QTest::qWait(1600); // the late answer finds nobody waiting
    }

    // The main window closing does not wait the whole capture limit for a page that does not
    // answer: the quit has its own, shorter share.
    void mainWindowClosingCutsABusyCaptureShort_data() {
        QTest::addColumn<bool>("closeBoxFirst");
        // In the first row the main window starts the closing. In the second the capture is
        // already under way when the main window cuts it short.
        QTest::newRow("main window only") << false;
        QTest::newRow("close box, then main window") << true;
    }
    void mainWindowClosingCutsABusyCaptureShort() {
        QFETCH(bool, closeBoxFirst);
        m_rig->session.fields.BrowserUrl = Url("/offer/1.html");
        m_rig->session.fields.CapturedPageHtml = u"earlier"_qs;
        QVERIFY(OpenLoaded());
        // One second longer than the capture limit, so the page cannot answer within it: a limit
        // of 2000 ms would keep it busy for 3000.
        const qint64 busyMs = m_rig->timing.capture.count() + 1000;
        View(Window())->page()->runJavaScript(
            u"setTimeout(function () { var t = Date.now(); while (Date.now() - t < %1); }, 0)"_qs
                .arg(busyMs));
        QTest::qWait(100);
        QSignalSpy closed(Window(), &Form4::closed);
        if (closeBoxFirst) {
            PressCloseBox(Window());
            // The close box alone does not hide the window yet: it waits for the capture.
            QVERIFY(Window()->isVisible());
        }
        QElapsedTimer clock;
        clock.start();
        m_browser->CloseBrowserWindow();
        // Less than the full limit shows that the shorter share was used. With the whole limit the
        // main window would hang that long.
        QVERIFY(clock.elapsed() < m_rig->timing.capture.count());
        // Checked without waiting: the window is closed when CloseBrowserWindow returns.
        QCOMPARE(closed.size(), 1);
        QVERIFY(!Window()->isVisible());
        QCOMPARE(m_rig->session.fields.BrowserClosed, u"ieok"_qs);
        QVERIFY(m_rig->session.fields.CapturedPageHtml.isEmpty());
        QTest::qWait(busyMs); // the late answer finds nobody waiting
        // Still one: the late answer must not finish the closing a second time.
        QCOMPARE(closed.size(), 1);
    }

    void noMorePopupsStillOpensWithTheWarning() {
        QVERIFY(OpenLoaded());
        Button(Window(), "Command8")->click();
        // Command8 sets the counter to 100, and the openings after that bring the warning.
        QCOMPARE(m_rig->session.fields.PopupCount, u"100"_qs);
        Window()->close();

        // The counter goes on rising past 100, and both openings warn: the warning does not switch
        // itself off.
        for (const QString& expected : {u"101"_qs, u"102"_qs}) {
            m_server->ClearRequests();
            bool navigatingWhenWarned = false;
            // Runs while the prompt is being shown and waits there for the sign-in request, so it
            // succeeds only if the page loads without waiting for the message to be answered.
            m_rig->prompts.onShow = [&] {
                navigatingWhenWarned =
                    Eventually([this] { return Hits("/member/signin.htm") == 1; });
            };
            m_browser->ShowBrowserWindow();
            QCOMPARE(m_rig->prompts.shown.last(),
                     u"弹窗无效，你要退出软件，重新拨号，换IP，再来"_qs);
            QVERIFY(navigatingWhenWarned);
            QVERIFY(Window()->isVisible());
            QCOMPARE(m_rig->session.fields.PopupCount, expected);
            Window()->close();
        }
        // One message for each of the two later openings, and none for the first opening or for
        // the button itself.
        QCOMPARE(m_rig->prompts.shown.size(), 2);
    }

    // The window's own message boxes belong to it, not to the main window: centred on it,
    // raising it.
    void messageBoxesBelongToTheWindow_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("message");
        QTest::newRow("address without http") << u"typed"_qs << u"输入的网址，要http开头"_qs;
        QTest::newRow("incomplete page")
            << u"save"_qs << u"网页打开未全部完成，是否强制停止并退出？"_qs;
        QTest::newRow("no more pop-ups")
            << u"opening"_qs << u"弹窗无效，你要退出软件，重新拨号，换IP，再来"_qs;
    }
    void messageBoxesBelongToTheWindow() {
        QFETCH(QString, how);
        QFETCH(QString, message);
        QWidget mainWindow;
        mainWindow.show();
        // The main window is given as the usual owner, so a box that does not ask for the browser
        // window would be recorded as "other".
        QtPrompts prompts(u"Vorlena商品类目查询"_qs, &mainWindow);
        BrowserWindow browser(m_rig->session.fields, m_rig->settings, prompts, m_rig->links,
                              m_rig->web, m_rig->shutdown, m_rig->timing);
        QStringList seen; // text, caption and owner of every box
        // A message box blocks the call that opened it. The timer keeps firing inside the box's
        // own event loop, where it notes the box and closes it, and so lets the blocked call go
        // on.
        QTimer watch;
        connect(&watch, &QTimer::timeout, this, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                const QWidget* owner = box->parentWidget();
                seen << box->text() << box->windowTitle()
                     << (owner == browser.Window() ? u"browser window"_qs : u"other"_qs);
                box->done(QMessageBox::Ok);
            }
        });
        watch.start(20);

        m_rig->session.fields.BrowserUrl = Url("/offer/1.html");
        // Opening turns 99 into 100, which is enough for the warning. From 1 the counter reaches 2
        // and no box appears, so the other rows record just their own message.
        m_rig->session.fields.PopupCount = how == u"opening" ? u"99"_qs : u"1"_qs;
        browser.ShowBrowserWindow();
        if (how != u"opening") {
            QVERIFY(Eventually([&] { return Downloaded(browser.Window()); }));
            auto* text3 = browser.Window()->findChild<QLineEdit*>(u"Text3"_qs);
            if (how == u"typed") {
                text3->setText(u"ftp://x"_qs);
                Button(browser.Window(), "Command7")->click();
            } else {
                text3->setText(Url("/slow"));
                Button(browser.Window(), "Command7")->click();
                // Without this wait the page might not be loading yet, and the save button would
                // close the window without a question.
                QTRY_COMPARE_WITH_TIMEOUT(Hits("/never"), 1, 10000);
                Button(browser.Window(), "Command2")->click();
            }
        }
        // Three strings mean exactly one box. A second one would add three more.
        QCOMPARE(seen, (QStringList{message, u"Vorlena商品类目查询"_qs, u"browser window"_qs}));
    }

    void pageShowsNoDialogs() {
        bool dialogShown = false;
        QTimer watch;
        connect(&watch, &QTimer::timeout, this, [&dialogShown] {
            // A dialog from the page would block the test. It is noted and closed, so the test
            // fails at the end instead of hanging.
            if (QWidget* modal = QApplication::activeModalWidget()) {
                dialogShown = true;
                modal->close();
            }
        });
        watch.start(20);
        m_rig->session.fields.BrowserUrl = Url("/dialogs");
        QVERIFY(OpenLoaded());
        // This title needs both: alert returned without a dialog, and confirm answered no.
        QTRY_COMPARE_WITH_TIMEOUT(View(Window())->title(), u"declined"_qs, 10000);
        QVERIFY(!dialogShown);
    }

    void helpButtonOpensTutorial() {
        m_rig->session.fields.TutorialUrl = u"http://127.0.0.1:9/help.htm"_qs;
        QVERIFY(OpenLoaded());
        Button(Window(), "Command9")->click();
        // The address goes to the link opener, here a recording one, and not to the window's own
        // view.
        QCOMPARE(m_rig->links.opened, QList<QUrl>{QUrl(u"http://127.0.0.1:9/help.htm"_qs)});
    }

    void historyRefreshAndStop() {
        m_rig->session.fields.BrowserUrl = Url("/offer/1.html");
        QVERIFY(OpenLoaded());
        // Going forward without a history must not disturb the page or the steps that follow.
        Button(Window(), "Command6")->click(); // nothing ahead: ignored
        Text3()->setText(Url("/offer/2.html"));
        Button(Window(), "Command7")->click();
        QTRY_VERIFY_WITH_TIMEOUT(ShowsPath("/offer/2.html"), 10000);
        Button(Window(), "Command5")->click();
        QTRY_VERIFY_WITH_TIMEOUT(ShowsPath("/offer/1.html"), 10000);
        Button(Window(), "Command6")->click();
        QTRY_VERIFY_WITH_TIMEOUT(ShowsPath("/offer/2.html"), 10000);

        // Counted just before the refresh, because going back and forward may or may not have
        // asked the server again. What matters is the one request more.
        const qsizetype before = Hits("/offer/2.html");
        Button(Window(), "Command3")->click();
        QTRY_COMPARE_WITH_TIMEOUT(Hits("/offer/2.html"), before + 1, 10000);

        QSignalSpy finished(View(Window()), &QWebEngineView::loadFinished);
        Text3()->setText(Url("/slow"));
        Button(Window(), "Command7")->click();
        QTRY_COMPARE_WITH_TIMEOUT(Hits("/never"), 1, 10000);
        // The end of the refresh above may be reported late. Clearing the spy here leaves only
        // signals that come after the page began to hang.
        finished.clear();
        Button(Window(), "Command4")->click();
        // The image never arrives, so the load can end here only because it was stopped.
        QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty(), 5000);
        // Stopped: the save button no longer asks.
        Button(Window(), "Command2")->click();
        QVERIFY(m_rig->prompts.shown.isEmpty());
    }
};

VORLENA_WEB_TEST_MAIN(Form4Test)
#include "Form4Test.moc"
