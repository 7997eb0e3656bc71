/*
 * Presses the main window's buttons and keys and checks what comes of it: label texts, message
 * boxes, opened links, files written and the requests that two loopback servers recorded. Each
 * test gets fresh servers and a fresh window from init(), then changes routes, list files or
 * folders before it starts a command. A click or key press returns only when the command has
 * ended, so whatever must be seen or done in the middle is set up beforehand, as a timer or a
 * server signal that runs while the command waits. Most tests finish with VerifyIdle().
 */
#include "app/Form1.h"
#include "batch/RerunList.h"
#include "batch/XlsxReadBack.h"
#include "platform/CodePage936.h"
#include "shell/OutageNotice.h"
#include "support/TestHttpServer.h"
#include "support/WindowRig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocumentFragment>
#include <QTimer>

namespace {
// The pieces of text in it, such as "cid": and "subject":", stand in the offer pages served below
// as well, so the table and those pages have to be changed together.
const QByteArray kRuleTable =
    EncodeCodePage936(u"qomra#0#<meta offer#5#\"cid\":#6#,#7#\"subject\":\"#8##9#\"#10#"_qs);
// Used both for the route in init() and for reading back what a report sent, so the two cannot
// drift apart.
const QByteArray kReportPath = QByteArrayLiteral("/soft/qomra/err_qomra.asp");
} // namespace

// The main window's command buttons driven as a user would, against loopback servers.
class Form1CommandsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<LoopbackHosts> m_hosts;
    // Built from the settings of m_hosts, so it is made after the servers; declared after them, it
    // is also destroyed before them.
    std::unique_ptr<WindowRig> m_rig;

    // A URL list of `text` in `dir`: its path, or none when it could not be written.
    static QString WriteList(const QTemporaryDir& dir, const QString& name, const QString& text) {
        // The text is written as UTF-8 with no byte order mark; the test that needs a mark writes
        // its file itself.
        const QString path = dir.filePath(name);
        const QByteArray bytes = text.toUtf8();
        QFile file(path);
        // A short write counts as a failure too. Callers check for the empty path before they
        // start the batch.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return {};
        // The file is closed as the function returns, so the batch finds the whole text on disk.
        return path;
    }
    // Clicks the button and gives every busy text shown meanwhile, in order.
    QStringList ClickAndWatchTheBusyText(const char16_t* button) {
        // Filled by a timer that looks at Label4 while the command runs. A text equal to the last
        // one kept is dropped, so samples A, A, B, A give A, B, A.
        QStringList progress;
        QTimer probe;
        connect(&probe, &QTimer::timeout, this, [&] {
            const QString text = m_rig->Control<QLabel>(u"Label4")->text();
            if (progress.isEmpty() || progress.last() != text)
                progress << text;
        });
        // An interval of 0 fires on each turn of the event loop, often enough to catch a text that
        // stands only while one address is being queried.
        probe.start(0);
        // The probe gets its turns while the command waits for the network inside this call; once
        // the call returns, the list is complete.
        QTest::mouseClick(m_rig->Control(button), Qt::LeftButton);
        return progress;
    }

private Q_SLOTS:
    // The order matters: the servers listen first, then get their routes, and the window is made
    // last, from the settings of servers already running. A test may replace a route afterwards,
    // since the window asks for these pages only when a command runs.
    void init() {
        m_hosts = std::make_unique<LoopbackHosts>();
        QVERIFY(m_hosts->Listen());
        m_hosts->service.Route("/soft/qomra/get_lm2.asp", TestResponse::Ok(kRuleTable));
        // With this answer the window reports success, which the report tests see as the message
        // 提交网址成功！.
        m_hosts->service.Route(kReportPath, TestResponse::Ok(EncodeCodePage936(u"提交成功"_qs)));
        // The one complete offer most tests use. Its cid 424242 comes back as lmid in reports, and
        // its subject is three JSON escapes that the window must show decoded, as 连衣裙.
        m_hosts->market.Route(
            "/market-a.vorlena.test/offer/123.html",
            TestResponse::Ok(EncodeCodePage936(
                u"<meta offer>{\"cid\":424242,\"subject\":\"\\u8fde\\u8863\\u88d9\"}"_qs)));
        m_rig = std::make_unique<WindowRig>(m_hosts->WindowSettings());
        QVERIFY(m_rig->OpenIdle());
    }
    // The window goes first, while the servers it was pointed at still exist.
    void cleanup() {
        m_rig.reset();
        m_hosts.reset();
    }

    // Both rows are refused without a request, but with different messages, so the wording of the
    // box decides which one the user sees.
    void queryInputMessages_data() {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("message");
        QTest::newRow("prompt") << u"输入Vorlena商品网址"_qs << u"输入的商品网址有误，请检查！"_qs;
        // A complete offer address follows, yet the leading 请输入 makes the window ask for an
        // address instead of calling this one wrong.
        QTest::newRow("please enter")
            << u"请输入 http://x/offer/1.html"_qs << u"输入Vorlena商品网址！"_qs;
    }
    void queryInputMessages() {
        QFETCH(QString, box);
        QFETCH(QString, message);
        m_rig->Type(u"Text2", box);
        // Focus starts on another button, so finding it in Text2 afterwards shows that the command
        // moved it there.
        m_rig->Control(u"Command6")->setFocus();
        QTest::mouseClick(m_rig->Control(u"Command7"), Qt::LeftButton);
        QCOMPARE(m_rig->prompts.shown, QStringList{message});
        QCOMPARE(QApplication::focusWidget(), m_rig->Control(u"Text2"));
        // The line still has its caption from before any query, 商品名称：; a finished query writes
        // 商品名： instead, so this also shows that no result was written.
        QCOMPARE(m_rig->Control<QLabel>(u"Label2")->text(), u"商品名称："_qs);
        QCOMPARE(m_hosts->service.Requests().size(), 0);
        m_rig->VerifyIdle();
    }

    // Looks at the window twice: halfway through the query, from a timer, and after it has ended.
    void queryWritesBothLinesAndLeavesTheBusyState() {
        m_rig->Type(u"Text2", m_hosts->Offer(u"123"_qs));
        QStringList busyTexts;
        // The rule table is held back for 100 ms, so the query is still waiting when the timer
        // below fires after 50 ms. With an immediate answer the query could be over before the
        // look at the busy state.
        m_hosts->service.Route("/soft/qomra/get_lm2.asp", [&] {
            TestResponse r = TestResponse::Ok(kRuleTable);
            r.delayMs = 100;
            return r;
        }());
        QTimer::singleShot(50, this, [&] {
            busyTexts << m_rig->Control<QLabel>(u"Label4")->text();
            // A click into the box during the fetch empties it; the query keeps its address.
            QTest::mouseClick(m_rig->Control(u"Text2"), Qt::LeftButton);
            busyTexts << (m_rig->Control(u"Command7")->isEnabled() ? u"enabled"_qs
                                                                   : u"disabled"_qs);
        });
        // Enter in the address box starts the query just as the button does, and the call returns
        // when the query is over.
        QTest::keyClick(m_rig->Control(u"Text2"), Qt::Key_Return);
        QCOMPARE(busyTexts, (QStringList{u"正在查询......"_qs, u"disabled"_qs}));
        // One query takes the offer page once; a second request here would mean a needless fetch.
        QCOMPARE(m_hosts->market.RequestsFor("/market-a.vorlena.test/offer/123.html").size(), 1);
        QCOMPARE(m_rig->Control<QLabel>(u"Label2")->text(), u"商品名：连衣裙"_qs);
        // The page gave its cid, but no category is known for 424242 here. A query that gets no
        // cid at all ends with 找CID 错误！ instead, as the tests without a service or an offer show.
        QCOMPARE(m_rig->Control<QLabel>(u"Label3")->text(), u"商品类目：没找到该商品类目"_qs);
        QVERIFY(m_rig->prompts.shown.isEmpty());
        m_rig->VerifyIdle();
    }

    // A result line too small for its text shows the whole of it in a tooltip, as it stands;
    // one that shows all of it has none, also after a longer one.
    void resultLineTooltip_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("tooltip");
        QTest::newRow("short") << u"连衣裙"_qs << false;
        QTest::newRow("longer than the line") << QString(60, u'裙') << true;
        // 120 letters without a blank offer no place to break the line, unlike the 60 Chinese
        // characters above, so a check of the wrapped height alone could miss this row.
        QTest::newRow("one word wider than the line") << QString(120, u'x') << true;
        // The tags and the entity are part of the name. They must appear as typed, in the label
        // and in the tooltip, and not turn into bold text and an ampersand.
        QTest::newRow("markup") << u"<b>粗体</b>&amp;"_qs.repeated(12) << true;
    }
    // Runs two queries in one window: one with the row's name, then one with a short name, which
    // must take the first tooltip away.
    void resultLineTooltip() {
        QFETCH(QString, name);
        QFETCH(bool, tooltip);
        QString escaped;
        for (const QChar c : name)
            escaped += u"\\u" + QString::number(c.unicode(), 16).rightJustified(4, u'0');
        m_hosts->market.Route(
            "/market-a.vorlena.test/offer/124.html",
            TestResponse::Ok(EncodeCodePage936(u"<meta offer>{\"cid\":424242,\"subject\":\""_qs +
                                               escaped + u"\"}"_qs)));
        auto* label2 = m_rig->Control<QLabel>(u"Label2");
        m_rig->Type(u"Text2", m_hosts->Offer(u"124"_qs));
        QTest::mouseClick(m_rig->Control(u"Command7"), Qt::LeftButton);
        QCOMPARE(label2->text(), u"商品名："_qs + name);
        QCOMPARE(label2->toolTip().isEmpty(), !tooltip);
        // The tooltip is read as rich text and turned back into plain text. Only a name whose
        // markup was escaped comes out equal to the label's text.
        if (tooltip)
            QCOMPARE(QTextDocumentFragment::fromHtml(label2->toolTip()).toPlainText(),
                     label2->text());
        // The category line is short in every row, so a long name must not give it a tooltip as
        // well.
        QVERIFY(m_rig->Control<QLabel>(u"Label3")->toolTip().isEmpty());

        // Same window, second query: 连衣裙 fits the line, so a tooltip left over from the first name
        // would show here.
        m_rig->Type(u"Text2", m_hosts->Offer(u"123"_qs));
        QTest::mouseClick(m_rig->Control(u"Command7"), Qt::LeftButton);
        QCOMPARE(label2->text(), u"商品名：连衣裙"_qs);
        QVERIFY(label2->toolTip().isEmpty());
    }

    // An installation without the browser component: each click of the login button says so,
    // a page that needs the browser says so once a run, and the queries still end.
    void missingBrowserProgramIsSaid() {
        QTemporaryDir installation;
        // The window is closed before the path changes and opened anew after it, so the new window
        // works with a path at which no program exists.
        m_rig->form.reset();
        m_rig->session.folders.browserProgram = installation.filePath(u"vorlena-browser"_qs);
        QVERIFY(m_rig->OpenIdle());
        const QString missing = u"浏览器组件未安装，无法打开登录窗口。"_qs;

        QTest::mouseClick(m_rig->Control(u"Command4"), Qt::LeftButton);
        QCOMPARE(m_rig->prompts.shown, QStringList{missing});
        QTest::mouseClick(m_rig->Control(u"Command4"), Qt::LeftButton);
        QCOMPARE(m_rig->prompts.shown, QStringList(2, missing));
        // This text in place of an offer is what makes the query turn to the browser, which then
        // turns out to be absent.
        m_hosts->market.Route("/market-a.vorlena.test/offer/9.html",
                              TestResponse::Ok(EncodeCodePage936(u"访问受限了"_qs)));
        m_rig->Type(u"Text2", m_hosts->Offer(u"9"_qs));
        // The first query brings the third message and the second brings none, so the count is 3
        // after both rounds.
        for (int query = 1; query <= 2; ++query) {
            const qsizetype asked =
                m_hosts->market.RequestsFor("/market-a.vorlena.test/offer/9.html").size();
            QTest::mouseClick(m_rig->Control(u"Command7"), Qt::LeftButton);
            // The count is compared with the one before the click, so both queries are shown to
            // have fetched the page, however many requests one of them takes.
            QVERIFY(m_hosts->market.RequestsFor("/market-a.vorlena.test/offer/9.html").size() >
                    asked);
            QCOMPARE(m_rig->prompts.shown, QStringList(3, missing));
            m_rig->VerifyIdle();
        }
        // The login button is not bound by the once-a-run rule of the queries: after 2 clicks and
        // 1 query message, this click adds the fourth.
        QTest::mouseClick(m_rig->Control(u"Command4"), Qt::LeftButton);
        QCOMPARE(m_rig->prompts.shown, QStringList(4, missing));
    }

    // Neither service host answers: the query still ends, and the window says why once.
    void queryWithNoServiceStillEnds() {
        // Taken while the server still listens, because the expected message names this host after
        // it has been closed.
        const QString hostA = m_hosts->service.BaseUrl();
        m_hosts->service.Close();
        m_rig->Type(u"Text2", m_hosts->Offer(u"123"_qs));
        QTest::mouseClick(m_rig->Control(u"Command7"), Qt::LeftButton);
        // The rule table comes from the service, so without it no cid is found, although the
        // marketplace would still serve the page.
        QCOMPARE(m_rig->Control<QLabel>(u"Label3")->text(), u"商品类目：找CID 错误！"_qs);
        const QStringList said{OutageNotice::ServiceDownText(hostA, m_rig->settings.serviceHostB)};
        QCOMPARE(m_rig->prompts.shown, said);
        QTest::mouseClick(m_rig->Control(u"Command7"), Qt::LeftButton);
        QCOMPARE(m_rig->prompts.shown, said); // the same outage: said once
        m_rig->VerifyIdle();
    }

    // The start-up exchange finds neither host: said before the window shows, and the first
    // query, in the same outage, says nothing more.
    void silentServiceAtStartUpIsSaidOnce() {
        const QString hostA = m_hosts->service.BaseUrl();
        m_hosts->service.Close();
        // The start-up exchange is run by hand here, after the service has been closed, so that it
        // is the first to meet the outage.
        m_rig->form->RunStartupSequence();
        const QStringList said{OutageNotice::ServiceDownText(hostA, m_rig->settings.serviceHostB)};
        QCOMPARE(m_rig->prompts.shown, said);
        m_rig->Type(u"Text2", m_hosts->Offer(u"123"_qs));
        QTest::mouseClick(m_rig->Control(u"Command7"), Qt::LeftButton);
        // Still the single message from start-up: the query shares its record of the outage.
        QCOMPARE(m_rig->prompts.shown, said);
        m_rig->VerifyIdle();
    }

    // A batch on a marketplace that does not answer says so once, not once an address, and
    // names the cause for each address on the second sheet.
    void unreachableMarketplaceIsSaidOnceForABatch() {
        const QString host = m_hosts->market.HostAndPort();
        QTemporaryDir dir;
        const QString path = WriteList(
            dir, u"list.txt"_qs, m_hosts->Offer(u"123"_qs) + u"\r\n" + m_hosts->Offer(u"124"_qs));
        // Without this check a list that could not be written would look like a batch that finds
        // nothing to do.
        QVERIFY(!path.isEmpty());
        m_hosts->market.Close();
        m_rig->files.next = {path};
        QTest::mouseClick(m_rig->Control(u"Command2"), Qt::LeftButton);
        QCOMPARE(m_rig->prompts.shown, QStringList{OutageNotice::MarketDownText(host, false)});
        // The workbook is written and opened even though no address gave a page; its second sheet
        // then explains why.
        QCOMPARE(m_rig->links.opened.size(), 1);
        // The checks that need no look into the workbook stand above this line, so they still
        // count where the rest is skipped.
        SKIP_UNLESS_XLSX_READS_BACK();
        const XlsxContent content = ReadXlsx(m_rig->links.opened[0].toLocalFile());
        QVERIFY2(content.error.isEmpty(), qPrintable(content.error));
        const QString cause = u"网页打不开：连接不上Vorlena网站（没有网络连接，或网站没有应答）"_qs;
        // Row 1 holds the headings, so the list's two addresses are in rows 2 and 3, each with its
        // own cause.
        QCOMPARE(content.sheetValues.value(u"未完成"_qs).value(u"B2"_qs), cause);
        QCOMPARE(content.sheetValues.value(u"未完成"_qs).value(u"B3"_qs), cause);
        m_rig->VerifyIdle();
    }

    // The marketplace does not answer: one message box names it, once per outage, and the
    // address goes to no browser (the browser component, missing here, would say so).
    void unreachableMarketplaceIsSaidOncePerOutage() {
        // Kept so that the server can come back on the same port; the address typed into Text2
        // contains it.
        const quint16 port = m_hosts->market.Port();
        const QString host = m_hosts->market.HostAndPort();
        m_rig->Type(u"Text2", m_hosts->Offer(u"123"_qs));
        m_hosts->market.Close();
        QTest::mouseClick(m_rig->Control(u"Command7"), Qt::LeftButton);
        QCOMPARE(m_rig->Control<QLabel>(u"Label2")->text(), u"商品名："_qs);
        const QString said = OutageNotice::MarketDownText(host, false);
        QCOMPARE(m_rig->prompts.shown, QStringList{said});
        QTest::mouseClick(m_rig->Control(u"Command7"), Qt::LeftButton);
        QCOMPARE(m_rig->prompts.shown, QStringList{said});
        m_rig->VerifyIdle();

        // Back again: the query works and says nothing; down once more, it is said again.
        QVERIFY(m_hosts->market.Listen(QHostAddress::LocalHost, port));
        QTest::mouseClick(m_rig->Control(u"Command7"), Qt::LeftButton);
        QCOMPARE(m_rig->Control<QLabel>(u"Label2")->text(), u"商品名：连衣裙"_qs);
        QCOMPARE(m_rig->prompts.shown, QStringList{said});
        // The successful query in between ended the first outage, so this one is new and the list
        // of messages grows from one to two.
        m_hosts->market.Close();
        QTest::mouseClick(m_rig->Control(u"Command7"), Qt::LeftButton);
        QCOMPARE(m_rig->prompts.shown, (QStringList{said, said}));
        m_rig->VerifyIdle();
    }

    // A gone offer is no login: the usual empty result, no browser, one fetch.
    void goneOfferShowsTheEmptyResult_data() {
        QTest::addColumn<int>("status");
        QTest::newRow("404") << 404;
        QTest::newRow("410") << 410;
    }
    void goneOfferShowsTheEmptyResult() {
        QFETCH(int, status);
        // The offer's number is 404 in both rows and only the status of the answer changes, so the
        // row for 410 asks for 404.html as well.
        m_hosts->market.Route("/market-a.vorlena.test/offer/404.html",
                              TestResponse::Status(status, EncodeCodePage936(u"页面不存在"_qs)));
        m_rig->Type(u"Text2", m_hosts->Offer(u"404"_qs));
        QTest::mouseClick(m_rig->Control(u"Command7"), Qt::LeftButton);
        QCOMPARE(m_rig->Control<QLabel>(u"Label2")->text(), u"商品名："_qs);
        QCOMPARE(m_rig->Control<QLabel>(u"Label3")->text(), u"商品类目：找CID 错误！"_qs);
        QVERIFY2(m_rig->prompts.shown.isEmpty(), qPrintable(m_rig->prompts.shown.join(u'|')));
        // No second request: a deleted offer is taken as final and not tried again.
        QCOMPARE(m_hosts->market.RequestsFor("/market-a.vorlena.test/offer/404.html").size(), 1);
        m_rig->VerifyIdle();
    }

    // What a copy from a chat or a spreadsheet brings around an address is no input error.
    void blanksAroundAnAddressAreDropped_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::newRow("spaces") << u"  "_qs << u" "_qs;
        QTest::newRow("tab") << u"\t"_qs << u"\t"_qs;
        // Only the end carries a blank here, as when a whole line is copied.
        QTest::newRow("line break") << QString() << u"\r\n"_qs;
        QTest::newRow("all of them") << u" \t\n"_qs << u" \r\n\t "_qs;
    }
    // The same address with its blanks goes through both boxes, first as a query and then as a
    // report, since each command reads a box of its own.
    void blanksAroundAnAddressAreDropped() {
        QFETCH(QString, before);
        QFETCH(QString, after);
        m_rig->Type(u"Text2", before + m_hosts->Offer(u"123"_qs) + after);
        QTest::mouseClick(m_rig->Control(u"Command7"), Qt::LeftButton);
        QCOMPARE(m_rig->Control<QLabel>(u"Label2")->text(), u"商品名：连衣裙"_qs);
        QVERIFY(m_rig->prompts.shown.isEmpty());

        m_rig->Type(u"Text1", before + m_hosts->Offer(u"123"_qs) + after);
        QTest::mouseClick(m_rig->Control(u"Command8"), Qt::LeftButton);
        QCOMPARE(m_rig->prompts.shown, QStringList{u"提交网址成功！"_qs});
        // The id comes from the address and the lmid from the page's cid. An id of exactly 123
        // shows that no blank was sent along. If no report arrived, value(0) yields an empty
        // entry, so the comparison fails instead of reading past the end of the list.
        QCOMPARE(m_hosts->service.RequestsFor(kReportPath).value(0).query,
                 QByteArray("id=123&lmid=424242&ws=s&f=2"));
        m_rig->VerifyIdle();
    }

    // Text1 is left alone and still shows its prompt 输入查询有误的网址. The command must take that for no
    // entry and use the address in Text2.
    void reportFallsBackToTheQueriedAddress() {
        m_rig->Type(u"Text2", m_hosts->Offer(u"123"_qs));
        QTest::mouseClick(m_rig->Control(u"Command8"), Qt::LeftButton);
        QCOMPARE(m_rig->prompts.shown, QStringList{u"提交网址成功！"_qs});
        // No query was made before the click, so the report command itself fetched the offer page
        // to learn the lmid.
        QCOMPARE(m_hosts->service.RequestsFor(kReportPath).value(0).query,
                 QByteArray("id=123&lmid=424242&ws=s&f=2"));
        QCOMPARE(m_rig->Control<QLineEdit>(u"Text1")->text(), u"输入查询有误的网址"_qs);
        m_rig->VerifyIdle();
    }

    // The other report tests leave the choice as it is and send f=2; choosing Option1 turns the
    // end of the report into f=1.
    void reportKindFromOption1() {
        m_rig->Control<QRadioButton>(u"Option1")->click();
        m_rig->Type(u"Text1", m_hosts->Offer(u"123"_qs));
        QTest::mouseClick(m_rig->Control(u"Command8"), Qt::LeftButton);
        QVERIFY(m_hosts->service.RequestsFor(kReportPath).value(0).query.endsWith("&f=1"));
        QCOMPARE(m_rig->Control<QLineEdit>(u"Text1")->text(),
                 m_hosts->Offer(u"123"_qs)); // kept after a report
    }

    // The file's name ends in .TXT. The window takes the choice but starts no batch: it never
    // becomes busy and asks the service for nothing.
    void batchWithAnUpperCaseExtensionEndsSilently() {
        QTemporaryDir dir;
        const QString path = WriteList(dir, u"list.TXT"_qs, m_hosts->Offer(u"123"_qs));
        QVERIFY(!path.isEmpty());
        m_rig->files.next = {path};
        // Once set it stays set, because each sample is joined with |=, so a single busy moment
        // during the click is enough to fail the test.
        bool everBusy = false;
        QTimer probe;
        connect(&probe, &QTimer::timeout, this,
                [&] { everBusy |= !m_rig->Control(u"Command7")->isEnabled(); });
        probe.start(0);
        QTest::mouseClick(m_rig->Control(u"Command2"), Qt::LeftButton);
        QVERIFY(!everBusy);
        // Shows that the file was really asked for, so the quiet end is due to the name and not to
        // a click that did nothing.
        QCOMPARE(m_rig->files.filters, QStringList{u"商品网址文件(*.txt)|*.txt"_qs});
        QCOMPARE(m_hosts->service.Requests().size(), 0);
        m_rig->VerifyIdle();
    }

    // The list names the same offer twice. Duplicates are not merged: the progress counts two
    // items and goes through both.
    void batchWritesAWorkbookAndShowsProgress() {
        QTemporaryDir dir;
        const QString path = WriteList(
            dir, u"list.txt"_qs, m_hosts->Offer(u"123"_qs) + u"\r\n" + m_hosts->Offer(u"123"_qs));
        QVERIFY(!path.isEmpty());
        m_rig->files.next = {path};
        const QStringList progress = ClickAndWatchTheBusyText(u"Command2");
        QVERIFY(progress.contains(u"共查询2个商品，正在查询第1个商品"_qs));
        QVERIFY(progress.contains(u"共查询2个商品，正在查询第2个商品"_qs));
        QCOMPARE(m_rig->links.opened.size(), 1);
        // The workbook is opened as a file link, which is turned back into a path before its
        // folder, ending and size are checked.
        const QString workbook = m_rig->links.opened[0].toLocalFile();
        QVERIFY(workbook.startsWith(m_rig->documents.path()));
        QVERIFY(workbook.endsWith(u".xlsx"_qs));
        QVERIFY(QFileInfo(workbook).size() > 0);
        QVERIFY(m_hosts->service.RequestsFor("/soft/qomra/get_lm2.asp")
                    .value(0)
                    .query.endsWith("&t=1993221"));
        m_rig->VerifyIdle();
    }

    // Notepad's "UTF-8 with BOM": the list keeps its first address.
    void batchKeepsTheFirstAddressAfterAByteOrderMark() {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"bom.txt"_qs);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The three bytes of the UTF-8 mark come right before the first address. Read as part of
        // it, they would keep that line from starting with http.
        file.write("\xEF\xBB\xBF" +
                   (m_hosts->Offer(u"123"_qs) + u"\r\n" + m_hosts->Offer(u"123"_qs)).toUtf8());
        // Closed by hand, because the object lives until the test ends and the batch must find the
        // bytes on disk before that.
        file.close();
        m_rig->files.next = {path};
        // Were the first address lost, the total in the progress text would be 1 and the text for
        // item 2 would never appear.
        const QStringList progress = ClickAndWatchTheBusyText(u"Command2");
        QVERIFY2(progress.contains(u"共查询2个商品，正在查询第2个商品"_qs),
                 qPrintable(progress.join(u'|')));
        QCOMPARE(m_hosts->market.RequestsFor("/market-a.vorlena.test/offer/123.html").size(), 4);
        m_rig->VerifyIdle();
    }

    // The documents folder takes no file (a full disk): the window writes the workbook to the
    // temporary folder and opens it from there, as quietly as from the documents folder.
    void batchFallsBackToTheTemporaryFolder() {
        QTemporaryDir dir;
        const QString path = WriteList(dir, u"list.txt"_qs, m_hosts->Offer(u"123"_qs));
        QVERIFY(!path.isEmpty());
        const QString documents = m_rig->documents.path();
        QVERIFY(QDir(documents).removeRecursively());
        // A plain file takes the folder's name, so no file can be created below that path, not
        // even by root, whom mere permissions would not stop.
        QFile blocker(documents);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // Made before the variable changes, so it lies in the usual temporary folder and is empty:
        // whatever is found in it later came from the batch.
        QTemporaryDir temporary;
#ifdef Q_OS_WIN
        const char* const tempVariable = "TMP"; // GetTempPath looks there first
#else
        const char* const tempVariable = "TMPDIR";
#endif
        const QByteArray savedTemp = qgetenv(tempVariable);
        qputenv(tempVariable, QFile::encodeName(temporary.path()));
        m_rig->files.next = {path};
        QTest::mouseClick(m_rig->Control(u"Command2"), Qt::LeftButton);
        qputenv(tempVariable, savedTemp);
        // The blocking file gives way to a folder again before the results are checked, because a
        // failing check leaves the function at once and would skip this.
        QFile::remove(documents);
        QVERIFY(QDir().mkpath(documents));
        QVERIFY(m_rig->prompts.shown.isEmpty());
        const QStringList written =
            QDir(temporary.path()).entryList({u"商品类目查询_*.xlsx"_qs}, QDir::Files);
        QCOMPARE(written.size(), 1);
        const QString workbook = QDir(temporary.path()).filePath(written.first());
        // Exactly one link was opened, and it leads to the very file found in the temporary
        // folder.
        QCOMPARE(m_rig->links.opened, QList<QUrl>{QUrl::fromLocalFile(workbook)});
        QVERIFY(QFileInfo(workbook).size() > 0);
        m_rig->VerifyIdle();
    }

    // Neither the documents folder nor the temporary folder takes the workbook: the window
    // says so, and nothing is opened.
    void batchSaysWhenNoWorkbookCouldBeWritten() {
        QTemporaryDir dir;
        const QString path = WriteList(dir, u"list.txt"_qs, m_hosts->Offer(u"123"_qs));
        QVERIFY(!path.isEmpty());
#ifndef Q_OS_LINUX
        QSKIP("needs a folder that refuses new files even to root (/proc)");
#endif
        // A plain file where the documents folder should be, and a temporary folder that
        // takes no files: nothing below them can be made, even by root.
        const QString documents = m_rig->documents.path();
        QVERIFY(QDir(documents).removeRecursively());
        QFile blocker(documents);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QByteArray savedTemp = qgetenv("TMPDIR");
        qputenv("TMPDIR", "/proc");
        m_rig->files.next = {path};
        // Both attempts to write happen within this click, so the obstacles can be removed right
        // after it and the checks can follow.
        QTest::mouseClick(m_rig->Control(u"Command2"), Qt::LeftButton);
        qputenv("TMPDIR", savedTemp);
        QFile::remove(documents);
        QVERIFY(QDir().mkpath(documents));
        QCOMPARE(m_rig->prompts.shown,
                 QStringList{u"查询结果未能保存：文档文件夹和临时文件夹都无法写入Excel文件。"_qs});
        QVERIFY(m_rig->links.opened.isEmpty());
        m_rig->VerifyIdle();
    }

    // The two ways to start a query differ in focus: a click may move it to the button, while
    // Enter leaves it in the box.
    void focusStaysInTheAddressBoxAfterTheQuery_data() {
        QTest::addColumn<bool>("click"); // else Enter in the box
        QTest::newRow("查询类目 clicked") << true;
        QTest::newRow("Enter in the box") << false;
    }
    void focusStaysInTheAddressBoxAfterTheQuery() {
        QFETCH(bool, click);
        // QApplication::focusWidget() gives null while no window of the program is active, so the
        // focus checks need an active window first.
        m_rig->form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_rig->form.get()));
        m_rig->Type(u"Text2", m_hosts->Offer(u"123"_qs));
        m_rig->Control(u"Text2")->setFocus();
        TestResponse late = TestResponse::Ok(kRuleTable);
        // The same timing as in the busy-state test: an answer after 100 ms, a look after 50 ms.
        late.delayMs = 100;
        m_hosts->service.Route("/soft/qomra/get_lm2.asp", late);
        // Starts as null, so the comparison below also fails if the timer never fired during the
        // query.
        QWidget* focusWhileBusy = nullptr;
        QTimer::singleShot(50, this, [&] { focusWhileBusy = QApplication::focusWidget(); });
        if (click)
            QTest::mouseClick(m_rig->Control(u"Command7"), Qt::LeftButton);
        else
            QTest::keyClick(m_rig->Control(u"Text2"), Qt::Key_Return);
        QCOMPARE(m_rig->Control<QLabel>(u"Label2")->text(), u"商品名：连衣裙"_qs);
        // Qt hands the focus on when the control that has it is disabled, and the buttons are
        // disabled during a query. The look halfway through catches a focus that wanders off and
        // is only brought back at the end.
        QCOMPARE(focusWhileBusy, m_rig->Control(u"Text2"));
        QCOMPARE(QApplication::focusWidget(), m_rig->Control(u"Text2"));
        // The next address typed goes into the address box, not into the report box.
        QTest::keyClicks(QApplication::focusWidget(), u"x"_qs);
        QCOMPARE(m_rig->Control<QLineEdit>(u"Text1")->text(), u"输入查询有误的网址"_qs);
        m_rig->VerifyIdle();
    }

    // After a batch the focus belongs in the query's address box. A letter typed then must not
    // land in Text1, where it would replace the prompt and be taken for an address to report.
    void focusStaysOutOfTheReportBoxAfterABatch() {
        m_rig->form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_rig->form.get()));
        QTemporaryDir dir;
        const QString path = WriteList(dir, u"list.txt"_qs, m_hosts->Offer(u"123"_qs));
        QVERIFY(!path.isEmpty());
        m_rig->files.next = {path};
        // The batch button holds the focus when the run begins and is where it would be lost, so
        // the test starts from there.
        m_rig->Control(u"Command2")->setFocus();
        QTest::mouseClick(m_rig->Control(u"Command2"), Qt::LeftButton);
        QCOMPARE(m_rig->links.opened.size(), 1);
        QCOMPARE(QApplication::focusWidget(), m_rig->Control(u"Text2"));
        QTest::keyClicks(QApplication::focusWidget(), u"x"_qs);
        QCOMPARE(m_rig->Control<QLineEdit>(u"Text1")->text(), u"输入查询有误的网址"_qs);
        m_rig->VerifyIdle();
    }

    // Unlike the test in which Text1 still shows its prompt, here the prompt is gone: the user has
    // left nothing, or only blanks, in the box.
    void reportWithAnEmptyOrBlankBoxSubmitsTheQueriedAddress_data() {
        QTest::addColumn<QString>("text1");
        QTest::newRow("empty") << QString();
        QTest::newRow("blank") << u"   "_qs;
    }
    void reportWithAnEmptyOrBlankBoxSubmitsTheQueriedAddress() {
        QFETCH(QString, text1);
        m_rig->Type(u"Text2", m_hosts->Offer(u"123"_qs));
        m_rig->Type(u"Text1", text1);
        QTest::mouseClick(m_rig->Control(u"Command8"), Qt::LeftButton);
        QCOMPARE(m_rig->prompts.shown, QStringList{u"提交网址成功！"_qs});
        // The id 123 can only come from Text2, as Text1 held no address.
        QCOMPARE(m_hosts->service.RequestsFor(kReportPath).value(0).query,
                 QByteArray("id=123&lmid=424242&ws=s&f=2"));
        m_rig->VerifyIdle();
    }

    // A foreign page whose address merely names the marketplace's domain is no offer.
    void batchTakesOffersOnlyOnTheMarketsHost() {
        TestHttpServer foreign;
        QVERIFY(foreign.Listen());
        // The page would pass for a complete offer if it were fetched, so only the check of the
        // host keeps it out.
        foreign.Route("/offer/2.html", TestResponse::Ok(EncodeCodePage936(
                                           u"<meta offer>{\"cid\":1,\"subject\":\"foreign\"}"_qs)));
        QTemporaryDir dir;
        // The first line has the marketplace's host after the question mark only. A search for
        // that name anywhere in the address would accept it; the second line is a real offer.
        const QString path =
            WriteList(dir, u"list.txt"_qs,
                      foreign.BaseUrl() + u"/offer/2.html?" + m_hosts->market.HostAndPort() +
                          u"\r\n" + m_hosts->Offer(u"123"_qs));
        QVERIFY(!path.isEmpty());
        m_rig->files.next = {path};
        const QStringList progress = ClickAndWatchTheBusyText(u"Command2");
        QCOMPARE(foreign.Requests().size(), 0);
        // The foreign address is dropped before the count is made: the total is 1, not 2.
        QVERIFY2(progress.contains(u"共查询1个商品，正在查询第1个商品"_qs),
                 qPrintable(progress.join(u'|')));
        QCOMPARE(m_rig->links.opened.size(), 1);
        m_rig->VerifyIdle();
    }

    // The window is closed while the batch waits for a page: the rows collected are written,
    // nothing is opened after the window has gone, and a run without a row writes nothing.
    void quittingDuringABatch_data() {
        QTest::addColumn<int>("rowsBefore"); // offers answered before the one that hangs
        QTest::newRow("after a row") << 1;
        QTest::newRow("before any row") << 0;
    }
    void quittingDuringABatch() {
        QFETCH(int, rowsBefore);
        const QByteArray hanging = "/market-a.vorlena.test/offer/999.html";
        // This page never gets its answer, so the batch would hang on it until the window is
        // closed.
        m_hosts->market.Route(hanging, TestResponse::Stall());
        QTemporaryDir dir;
        QString list;
        // With rowsBefore 1 the list is offer 123 and then the hanging page; with 0 it is the
        // hanging page alone.
        for (int k = 0; k < rowsBefore; ++k)
            list += m_hosts->Offer(u"123"_qs) + u"\r\n";
        list += m_hosts->market.BaseUrl() + QString::fromLatin1(hanging);
        const QString path = WriteList(dir, u"list.txt"_qs, list);
        QVERIFY(!path.isEmpty());
        m_rig->files.next = {path};
        QTimer user;
        // Looks every 5 ms whether the hanging page has been asked for. Closing the window only
        // then makes sure that the offers before it have been dealt with.
        connect(&user, &QTimer::timeout, this, [&] {
            if (!m_hosts->market.RequestsFor(hanging).isEmpty()) {
                // Stopped before the close, so that a further tick cannot close the window a
                // second time.
                user.stop();
                m_rig->form->close(); // the close box
            }
        });
        user.start(5);
        QTest::mouseClick(m_rig->Control(u"Command2"), Qt::LeftButton);
        // The click has returned although the page never answered: closing the window asks for
        // shutdown, and that ends the wait.
        QVERIFY(m_rig->shutdown.IsRequested());
        QVERIFY(m_rig->links.opened.isEmpty());
        const QStringList written =
            QDir(m_rig->documents.path()).entryList({u"商品类目查询_*.xlsx"_qs}, QDir::Files);
        QCOMPARE(written.size(), rowsBefore > 0 ? 1 : 0);
        QVERIFY(m_rig->prompts.shown.isEmpty());
        // Without a row there is no workbook, and so nothing left to check.
        if (rowsBefore == 0)
            return;
        // Its name says it is unfinished; the address it did not reach is named and listed.
        QVERIFY2(written.first().endsWith(u"_未完成.xlsx"), qPrintable(written.first()));
        const QString workbook = QDir(m_rig->documents.path()).filePath(written.first());
        SKIP_UNLESS_XLSX_READS_BACK();
        const XlsxContent content = ReadXlsx(workbook);
        QVERIFY2(content.error.isEmpty(), qPrintable(content.error));
        const QString hangingAddress = m_hosts->market.BaseUrl() + QString::fromLatin1(hanging);
        // No catalogue is published here: the first address has no category either.
        QCOMPARE(content.sheetValues.value(u"未完成"_qs).value(u"A3"_qs), hangingAddress);
        // The reason tells an address that was never finished from one that was queried and
        // failed.
        QCOMPARE(content.sheetValues.value(u"未完成"_qs).value(u"B3"_qs),
                 u"查询中途停止，这个网址还没有查询"_qs);
        QFile rerun(RerunListPath(workbook));
        QVERIFY(rerun.open(QIODevice::ReadOnly));
        // Compared byte for byte: both addresses in list order, no byte order mark, and a line
        // break after the last one too.
        QCOMPARE(rerun.readAll(),
                 (m_hosts->Offer(u"123"_qs) + u"\r\n" + hangingAddress + u"\r\n").toUtf8());
    }

    // Esc during a batch stops it after the address in hand: the workbook is written and
    // opened as unfinished, naming what was not reached, and the window stays.
    void escapeStopsABatchAfterTheCurrentAddress() {
        // The key press below goes to the widget that has the focus, and there is one only while
        // the window is active.
        m_rig->form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_rig->form.get()));
        const QByteArray slow = "/market-a.vorlena.test/offer/124.html";
        TestResponse late = TestResponse::Ok(
            EncodeCodePage936(u"<meta offer>{\"cid\":424242,\"subject\":\"\\u6162\"}"_qs));
        // Keeps the second address in hand for 300 ms after its request, long enough for Esc to
        // arrive in the middle of it.
        late.delayMs = 300;
        m_hosts->market.Route(slow, late);
        QTemporaryDir dir;
        const QString path =
            WriteList(dir, u"list.txt"_qs,
                      m_hosts->Offer(u"123"_qs) + u"\r\n" + m_hosts->Offer(u"124"_qs) + u"\r\n" +
                          m_hosts->Offer(u"125"_qs));
        QVERIFY(!path.isEmpty());
        m_rig->files.next = {path};
        // Esc is to be pressed once, even if the page is requested more than once.
        bool pressed = false;
        // The server's signal marks the moment when the second address has been asked for but not
        // yet answered, which is more exact than a timer.
        connect(&m_hosts->market, &TestHttpServer::requestReceived, this,
                [&](const ReceivedRequest& r) {
                    if (r.path == slow && !pressed) {
                        pressed = true;
                        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
                    }
                });
        QTest::mouseClick(m_rig->Control(u"Command2"), Qt::LeftButton);
        QVERIFY(pressed);
        QVERIFY(m_rig->form->isVisible());
        QVERIFY(!m_rig->shutdown.IsRequested());
        // The third address must never be asked for, since the batch stops between addresses. It
        // has no route either.
        QCOMPARE(m_hosts->market.RequestsFor("/market-a.vorlena.test/offer/125.html").size(), 0);
        // Here the unfinished workbook is opened, unlike after closing the window, because the
        // user is still there to read it.
        QCOMPARE(m_rig->links.opened.size(), 1);
        const QString workbook = m_rig->links.opened[0].toLocalFile();
        QVERIFY2(workbook.endsWith(u"_未完成.xlsx"_qs), qPrintable(workbook));
        SKIP_UNLESS_XLSX_READS_BACK();
        const XlsxContent content = ReadXlsx(workbook);
        QVERIFY2(content.error.isEmpty(), qPrintable(content.error));
        // The address in hand was finished: its row is there.
        QCOMPARE(content.values.value(u"A3"_qs), u"慢"_qs);
        // The row of the third address depends on how many others are listed, so it is looked up
        // by its text. If key() gives A4, mid(1) leaves 4 and the reason is read from B4.
        const QMap<QString, QString> undone = content.sheetValues.value(u"未完成"_qs);
        QCOMPARE(undone.key(m_hosts->Offer(u"125"_qs)).isEmpty(), false);
        QCOMPARE(undone.value(u"B" + undone.key(m_hosts->Offer(u"125"_qs)).mid(1)),
                 u"查询中途停止，这个网址还没有查询"_qs);
        m_rig->VerifyIdle();
    }

    // What the batch left undone is named beside the workbook and runs again through 批量查询.
    void batchListsWhatIsLeftUndone() {
        m_hosts->market.Route("/market-a.vorlena.test/offer/404.html",
                              TestResponse::Status(404, "gone"));
        QTemporaryDir dir;
        const QString path = WriteList(
            dir, u"list.txt"_qs, m_hosts->Offer(u"123"_qs) + u"\r\n" + m_hosts->Offer(u"404"_qs));
        QVERIFY(!path.isEmpty());
        m_rig->files.next = {path};
        QTest::mouseClick(m_rig->Control(u"Command2"), Qt::LeftButton);
        QCOMPARE(m_rig->links.opened.size(), 1);
        const QString workbook = m_rig->links.opened[0].toLocalFile();
        // The batch reached the end of its list, so the file name carries no 未完成, although the
        // sheet of that name has entries.
        QVERIFY(!workbook.contains(u"未完成"));
        SKIP_UNLESS_XLSX_READS_BACK();
        const XlsxContent content = ReadXlsx(workbook);
        QVERIFY2(content.error.isEmpty(), qPrintable(content.error));
        // No catalogue is published here: the identifier is not looked up; the gone offer's
        // row stays empty, and the browser window never opened for it.
        QCOMPARE(CellListing(content.sheetValues.value(u"未完成"_qs)),
                 CellListing(QMap<QString, QString>{
                     {u"A1"_qs, u"商品网址"_qs},
                     {u"B1"_qs, u"原因"_qs},
                     {u"A2"_qs, m_hosts->Offer(u"123"_qs)},
                     {u"B2"_qs, u"类目表未能下载，无法查出类目"_qs},
                     {u"A3"_qs, m_hosts->Offer(u"404"_qs)},
                     {u"B3"_qs, u"商品已不存在：商品网页已删除或下架（网页返回404）"_qs}}));
        // The cid read from the page is written even though no category could be found for it.
        QCOMPARE(content.values.value(u"D2"_qs), u"424242"_qs);
        QVERIFY(m_rig->prompts.shown.isEmpty());
        const QString rerun = RerunListPath(workbook);
        QVERIFY(QFileInfo::exists(rerun));

        // The list goes back in as it was written, which shows that its format is one the batch
        // can read.
        m_rig->files.next = {rerun};
        const QStringList progress = ClickAndWatchTheBusyText(u"Command2");
        QVERIFY2(progress.contains(u"共查询2个商品，正在查询第2个商品"_qs),
                 qPrintable(progress.join(u'|')));
        // Both addresses were taken up again and the second run opened a workbook of its own.
        QCOMPARE(m_rig->links.opened.size(), 2);
        m_rig->VerifyIdle();
    }

    // The two errors are found at different stages: an address without http is refused before the
    // window turns busy, one with letters for its id only after that. The column enteredBusy
    // records which.
    void reportInputErrors_data() {
        QTest::addColumn<QString>("text1");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("enteredBusy");
        // An empty box falls back to the query's address; a typed one is checked as it stands.
        QTest::newRow("no http") << u"www.m.test/offer/1.html"_qs << u"输入的商品网址！"_qs
                                 << false;
        QTest::newRow("letters in the id")
            << u"http://m.test/offer/abc.html"_qs << u"输入的商品网址错误！"_qs << true;
    }
    // Text2 holds a good address throughout, so a wrong entry in Text1 must be refused and not
    // quietly replaced by it.
    void reportInputErrors() {
        QFETCH(QString, text1);
        QFETCH(QString, message);
        QFETCH(bool, enteredBusy);
        m_rig->Type(u"Text2", m_hosts->Offer(u"123"_qs));
        m_rig->Type(u"Text1", text1);
        bool busyAtMessage = false;
        // Runs while the message is being shown. The button is disabled exactly while the window
        // is busy, so its state at that moment tells the stage.
        m_rig->prompts.onShow = [&] { busyAtMessage = !m_rig->Control(u"Command8")->isEnabled(); };
        QTest::mouseClick(m_rig->Control(u"Command8"), Qt::LeftButton);
        QCOMPARE(m_rig->prompts.shown, QStringList{message});
        QCOMPARE(busyAtMessage, enteredBusy);
        // The wrong address is cleared and the focus put in the box, ready for a new one; a report
        // that succeeds leaves the address standing.
        QVERIFY(m_rig->Control<QLineEdit>(u"Text1")->text().isEmpty());
        QCOMPARE(QApplication::focusWidget(), m_rig->Control(u"Text1"));
        QCOMPARE(m_hosts->service.Requests().size(), 0);
        m_rig->VerifyIdle();
    }
};

// Makes the QApplication and runs the slots above. The moc file is included after it because the
// Q_OBJECT class is defined in a .cpp and not in a header.
QTEST_MAIN(Form1CommandsTest)
#include "Form1CommandsTest.moc"
