/*
 * Exercises FetchPage, FetchPageOr and FetchPageTold over HTTP against a server on this machine:
 * decoding, address rules, size cap, time limits, resends, hand-off and shutdown. Each test
 * scripts the answers with Route() and sets the rig's timing or hand-off result beforehand,
 * because the fetch returns only when it is over; then it compares the text with the requests the
 * server recorded. Two ways of getting nothing are kept apart throughout: an empty text, as after
 * stalls and broken connections, and a result without a value, as after a refused address, an
 * answer past the cap or a shutdown.
 */
#include "fetch/FetchPage.h"
#include "platform/CodePage936.h"
#include "support/TestHttpServer.h"
#include "support/TestRig.h"

#include <QTcpServer>
#include <QTest>
#include <QTimer>

// Needed for the TestResponse column of tellsWhatCameBack_data().
Q_DECLARE_METATYPE(TestResponse)

class FetchPageTest : public QObject {
    Q_OBJECT

private:
    TestHttpServer* m_server = nullptr;
    std::unique_ptr<TestRig> m_rig;

    QString Url(const QString& pathAndQuery) const { return m_server->BaseUrl() + pathAndQuery; }

private Q_SLOTS:
    // Runs before each row, so request counts, timing changes and recorded hand-offs never carry
    // over to the next one.
    void init() {
        m_server = new TestHttpServer(this);
        QVERIFY(m_server->Listen());
        m_rig = std::make_unique<TestRig>();
    }
    void cleanup() {
        m_rig.reset();
        delete m_server;
        m_server = nullptr;
    }

    void returnsBodyOfAnyStatus_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("200") << 200 << QByteArray("<html>ok</html>");
        QTest::newRow("404 with body") << 404 << QByteArray("not here");
        QTest::newRow("500 with body") << 500 << QByteArray("broken");
        // An empty body is still an answer: the result has a value, and that value is the empty
        // text.
        QTest::newRow("200 empty") << 200 << QByteArray();
    }
    void returnsBodyOfAnyStatus() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        m_server->Route("/p", TestResponse::Status(status, body));
        const FetchResult page = FetchPage(m_rig->session, Url(u"/p"_qs), FetchMode::NormalWait);
        QVERIFY(page.has_value());
        // The bodies are plain ASCII, where Latin-1 and code page 936 agree, so this comparison
        // doesn't depend on the decoder.
        QCOMPARE(*page, QString::fromLatin1(body));
    }

    void decodesCodePage936() {
        // In code page 936 the euro sign is the single byte 0x80, while the Chinese characters
        // take two bytes each, so the text mixes both lengths.
        const QString chinese = QStringLiteral("女装==>连衣裙 €");
        m_server->Route("/gbk", TestResponse::Ok(EncodeCodePage936(chinese)));
        QCOMPARE(FetchPage(m_rig->session, Url(u"/gbk"_qs), FetchMode::NormalWait).value(),
                 chinese);
    }

    void ignoresDeclaredCharset() {
        TestResponse r = TestResponse::Ok(EncodeCodePage936(u"中文"_qs));
        // The header says UTF-8 while the body is code page 936. Those bytes aren't valid UTF-8,
        // so a decoder that believed the header could not return the expected text.
        r.headers.append(qMakePair(QByteArrayLiteral("Content-Type"),
                                   QByteArrayLiteral("text/html; charset=utf-8")));
        m_server->Route("/declared", r);
        QCOMPARE(FetchPage(m_rig->session, Url(u"/declared"_qs), FetchMode::NormalWait).value(),
                 u"中文"_qs);
    }

    void followsRedirects() {
        // The target is given as a path only and has to be resolved against the address that
        // redirected.
        m_server->Route("/from", TestResponse::Redirect(302, "/to"));
        m_server->Route("/to", TestResponse::Ok("arrived"));
        QCOMPARE(FetchPage(m_rig->session, Url(u"/from"_qs), FetchMode::NormalWait).value(),
                 u"arrived"_qs);
    }

    void addressIsParsedAsABrowserDoes_data() {
        QTest::addColumn<QString>("tail");
        QTest::newRow("trailing spaces") << u"  "_qs;
        QTest::newRow("line break") << u"\r\n"_qs;
        QTest::newRow("tab and control characters") << u"\t\x01 "_qs;
    }
    // Outer spaces and control characters are cut off and the inner line break is dropped, so
    // "/offer/\n1.html" is requested as "/offer/1.html".
    void addressIsParsedAsABrowserDoes() {
        QFETCH(QString, tail);
        m_server->Route("/offer/1.html", TestResponse::Ok("the offer"));
        // Spaces before and after, and a line break inside, as a paste may bring them.
        const QString address = u" "_qs + Url(u"/offer/\n1.html"_qs) + tail;
        // value_or() turns a failed fetch into an empty text, so the comparison reports it where
        // value() would throw.
        QCOMPARE(FetchPage(m_rig->session, address, FetchMode::NormalWait).value_or(QString()),
                 u"the offer"_qs);
        QCOMPARE(m_server->Requests().size(), 1);
        // The target on the wire shows that the line break was removed and not sent
        // percent-encoded.
        QCOMPARE(m_server->Requests().first().target, QByteArray("/offer/1.html"));
    }

    void answerPastTheCapIsAFailure_data() {
        QTest::addColumn<bool>("compressed"); // a small body that unpacks past the cap
        QTest::newRow("long body") << false;
        QTest::newRow("compressed body") << true;
    }
    void answerPastTheCapIsAFailure() {
        QFETCH(bool, compressed);
        // 64 KiB against a body of 1 MiB, sixteen times the cap.
        m_rig->timing.maxAnswerBytes = 64 * 1024;
        const QByteArray body(1024 * 1024, 'x');
        TestResponse huge = TestResponse::Ok(body);
        if (compressed) {
            // HTTP's "deflate" means a zlib stream. qCompress() puts four length bytes before it,
            // which an HTTP client would not understand.
            huge.body = qCompress(body).mid(4); // the zlib stream without Qt's length prefix
            huge.headers.append(
                {QByteArrayLiteral("Content-Encoding"), QByteArrayLiteral("deflate")});
            // What travels is below the cap, so this row can only fail the fetch if the unpacked
            // bytes are counted.
            QVERIFY(huge.body.size() < m_rig->timing.maxAnswerBytes);
        }
        m_server->Route("/huge", huge);
        // Exactly as long as the cap, 65536 bytes, and still accepted: only an answer longer than
        // the cap fails.
        m_server->Route("/small", TestResponse::Ok(QByteArray(64 * 1024, 'y')));
        QCOMPARE(FetchPage(m_rig->session, Url(u"/small"_qs), FetchMode::NormalWait).value().size(),
                 64 * 1024);
        // A failed step: the caller keeps its value, and the answer is not asked for again.
        QCOMPARE(FetchPageOr(m_rig->session, Url(u"/huge"_qs), FetchMode::NormalWait, u"before"_qs),
                 u"before"_qs);
        // One request only: unlike a stall, an answer past the cap isn't followed by a resend.
        QCOMPARE(m_server->RequestsFor("/huge").size(), 1);
    }

    void capCoversRepliesStartedEarly() {
        m_rig->timing.maxAnswerBytes = 64 * 1024;
        // Prefetch() is called on the client itself, without the session and its timing, so the
        // client is told the limit before the early request starts.
        m_rig->http.SetAnswerLimit(m_rig->timing.maxAnswerBytes);
        m_server->Route("/early", TestResponse::Ok(QByteArray(4 * 1024 * 1024, 'e')));
        m_rig->http.Prefetch(QUrl(Url(u"/early"_qs)));
        // Held past the cap, a reply stops reading; the fetch that takes it fails at once.
        QTRY_COMPARE(m_server->RequestsFor("/early").size(), 1);
        // The wait above makes sure that the early request has reached the server, so this fetch
        // finds a reply already under way.
        QVERIFY(!FetchPage(m_rig->session, Url(u"/early"_qs), FetchMode::NormalWait).has_value());
        // Still one request: the fetch took over the early reply and did not ask anew after it
        // failed.
        QCOMPARE(m_server->RequestsFor("/early").size(), 1);
    }

    void capCoversRedirectTargets() {
        // The redirect itself stays far below 1024 bytes; it is the 4096 bytes behind it that must
        // break the cap.
        m_rig->timing.maxAnswerBytes = 1024;
        m_server->Route("/from", TestResponse::Redirect(302, "/to"));
        m_server->Route("/to", TestResponse::Ok(QByteArray(4096, 'z')));
        QVERIFY(!FetchPage(m_rig->session, Url(u"/from"_qs), FetchMode::NormalWait).has_value());
    }

    void sendsUserAgent() {
        m_server->Route("/ua", TestResponse::Ok("x"));
        // The returned page is of no interest here; the check is on the header the server
        // recorded.
        FetchPage(m_rig->session, Url(u"/ua"_qs), FetchMode::NormalWait);
        QCOMPARE(m_server->Requests().size(), 1);
        QCOMPARE(m_server->Requests().first().headers.value("user-agent"),
                 m_rig->settings.userAgent.toUtf8());
    }

    // None of these holds "http" in lower case, and each gives an empty text without touching the
    // network. Contrast refusedAddressIsAFailure(), where "http" is present but the address can't
    // be fetched and the result has no value.
    void makesNoRequestWithoutLowerCaseHttp_data() {
        QTest::addColumn<QString>("address");
        QTest::newRow("empty") << QString();
        QTest::newRow("spaces") << u"   "_qs;
        QTest::newRow("capital Http") << u"Http://127.0.0.1/x"_qs;
        QTest::newRow("HTTPS") << u"HTTPS://127.0.0.1/x"_qs;
        QTest::newRow("no scheme") << u"127.0.0.1/offer/1.html"_qs;
    }
    void makesNoRequestWithoutLowerCaseHttp() {
        QFETCH(QString, address);
        // Puts the test server's host and port into the rows that name a host, so a request sent
        // by mistake would arrive there and be counted. With the default port the check for no
        // connections would prove nothing. replace() changes `address` in place; the first two
        // rows have nothing to replace.
        const QString withPort = address.replace(u"127.0.0.1"_qs, m_server->HostAndPort());
        const FetchResult page = FetchPage(m_rig->session, withPort, FetchMode::NormalWait);
        QVERIFY(page.has_value());
        QVERIFY(page->isEmpty());
        QCOMPARE(m_server->ConnectionsAccepted(), 0);
    }

    void refusedAddressIsAFailure_data() {
        QTest::addColumn<QString>("address");
        // The lower-case "http" gets this past the empty-text rule, although it isn't the scheme.
        QTest::newRow("http in the middle") << u"ab http cd"_qs;
        QTest::newRow("file with http") << u"file:///tmp/http.txt"_qs;
        QTest::newRow("no host") << u"http://"_qs;
    }
    void refusedAddressIsAFailure() {
        QFETCH(QString, address);
        QVERIFY(!FetchPage(m_rig->session, address, FetchMode::NormalWait).has_value());
    }

    void doubleSlashBecomesHttps() {
        // The rewritten address speaks TLS to our plain port: the server sees a ClientHello.
        const FetchResult page = FetchPage(
            m_rig->session, u"//"_qs + m_server->HostAndPort() + u"/x", FetchMode::NormalWait);
        QVERIFY(page.has_value());
        // The handshake can't succeed with a plain server, and it ends like other broken
        // connections: a value with empty text.
        QVERIFY(page->isEmpty());
        // The server handles its socket in the same event loop as the test, so its count may lag
        // behind the fetch; QTRY_VERIFY keeps events running until it arrives.
        QTRY_VERIFY(m_server->TlsHandshakesSeen() >= 1);
        QCOMPARE(m_server->Requests().size(), 0);
    }

    void modePicksLimit_data() {
        // The mode's number: values without a name must wait like the normal one.
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<bool>("answered");
        const int shortWait = int(FetchMode::ShortWait);
        const int normalWait = int(FetchMode::NormalWait);
        QTest::newRow("short wait gives up before a slow answer") << shortWait << 700 << false;
        QTest::newRow("normal wait waits for a slow answer") << normalWait << 700 << true;
        QTest::newRow("mode 0 waits like the normal wait") << 0 << 700 << true;
        QTest::newRow("mode 3 waits like the normal wait") << 3 << 700 << true;
        QTest::newRow("short wait takes a quick answer") << shortWait << 0 << true;
    }
    void modePicksLimit() {
        QFETCH(int, mode);
        QFETCH(int, delayMs);
        QFETCH(bool, answered);
        // The delay of 700 ms lies between the two limits, 200 and 3000 ms, so the text returned
        // tells which of them was used.
        m_rig->timing.shortFetch = std::chrono::milliseconds(200);
        m_rig->timing.normalFetch = std::chrono::milliseconds(3000);
        TestResponse slow = TestResponse::Ok("late");
        slow.delayMs = delayMs;
        // The delayed answer is for the first request only. After the short wait gives up, its
        // resend meets the stall, so it can't pick up "late" on the second try and ends with empty
        // text.
        m_server->Route("/slow", QList{slow, TestResponse::Stall()});
        const FetchResult page =
            FetchPage(m_rig->session, Url(u"/slow"_qs), static_cast<FetchMode>(mode));
        QCOMPARE(*page, answered ? u"late"_qs : QString());
    }

    // When the time limit passes without an answer, the same request goes out once more, query
    // string included. The route is registered without the query, since the server matches on the
    // path.
    void stallThenAnswerUsesTheResend() {
        m_server->Route("/r", QList{TestResponse::Stall(), TestResponse::Ok("second")});
        const FetchResult page =
            FetchPage(m_rig->session, Url(u"/r?a=1"_qs), FetchMode::NormalWait);
        QCOMPARE(*page, u"second"_qs);
        const auto requests = m_server->RequestsFor("/r");
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests[0].target, QByteArray("/r?a=1"));
        QCOMPARE(requests[1].target, requests[0].target);
    }

    void twoStallsGiveEmptyText() {
        // The last answer in a list is repeated, so this single stall meets both the first request
        // and its resend.
        m_server->Route("/r", QList{TestResponse::Stall()});
        const FetchResult page = FetchPage(m_rig->session, Url(u"/r"_qs), FetchMode::NormalWait);
        QVERIFY(page.has_value());
        QVERIFY(page->isEmpty());
        // Exactly two: after the second stall the fetch gives up and does not try a third time.
        QCOMPARE(m_server->RequestsFor("/r").size(), 2);
    }

    void brokenConnectionsGiveEmptyText() {
        TestResponse reset = TestResponse::Ok(QByteArray(100000, 'x'));
        // The connection breaks after 1000 of 100000 bytes. The part that did arrive is dropped:
        // the result is empty, not a thousand letters.
        reset.resetAfterBodyBytes = 1000;
        m_server->Route("/reset", reset);
        QCOMPARE(FetchPage(m_rig->session, Url(u"/reset"_qs), FetchMode::NormalWait).value(),
                 QString());

        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        // Read while the server still listens, as the number is gone after close(). The port is
        // then free, and connecting to it is refused.
        const quint16 port = closed.serverPort();
        closed.close();
        const QString refused = u"http://127.0.0.1:"_qs + QString::number(port) + u"/x";
        QCOMPARE(FetchPage(m_rig->session, refused, FetchMode::NormalWait).value(), QString());
    }

    // A page is handed to the browser only when two things meet: the requested address names a
    // market and the page carries a restriction sign. The rows take away one or the other, and the
    // last adds a name that rules the hand-off out.
    void restrictionSigns_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<bool>("handedOff");
        const QByteArray limited = EncodeCodePage936(u"<p>访问受限了</p>"_qs);
        const QByteArray code = EncodeCodePage936(u"请提交验证码后继续"_qs);
        const QByteArray sec = "see https://sec.vorlena.test/check";
        const QByteArray normal = "<p>offer</p>";
        // The market's name stands in the path because the server runs on this machine, so the
        // address is judged by its whole text and not just by its host.
        QTest::newRow("limited at market A")
            << u"/market-a.vorlena.test/offer/1.html"_qs << limited << true;
        QTest::newRow("code at market B")
            << u"/market-b.vorlena.test/offer/1.html"_qs << code << true;
        QTest::newRow("security host named") << u"/market-a.vorlena.test/x"_qs << sec << true;
        QTest::newRow("normal page at market") << u"/market-a.vorlena.test/x"_qs << normal << false;
        QTest::newRow("limited elsewhere") << u"/elsewhere/offer/1.html"_qs << limited << false;
        // The address names both market A and the detail-skip host, and the page is restricted;
        // the skip name wins and the page is returned as it came.
        QTest::newRow("detail skip host")
            << u"/market-a.vorlena.test/detail-skip.vorlena.test/d"_qs << limited << false;
    }
    void restrictionSigns() {
        QFETCH(QString, path);
        QFETCH(QByteArray, page);
        QFETCH(bool, handedOff);
        m_server->Route(path.toUtf8(), TestResponse::Ok(page));
        // Set for every row, so a hand-off made by mistake would show in the returned text as
        // well.
        m_rig->handOff.result = u"from the browser"_qs;
        const QString address = Url(path);
        const QString got = FetchPage(m_rig->session, address, FetchMode::NormalWait).value();
        if (handedOff) {
            // One hand-off with the address as requested; the browser's text then takes the place
            // of the restricted page.
            QCOMPARE(m_rig->handOff.addresses, QStringList{address});
            QCOMPARE(got, u"from the browser"_qs);
        } else {
            QVERIFY(m_rig->handOff.addresses.isEmpty());
            QCOMPARE(got, DecodeCodePage936(page));
        }
    }

    void declinedHandOffGivesEmptyText() {
        m_server->Route("/market-a.vorlena.test/o",
                        TestResponse::Ok(EncodeCodePage936(u"访问受限了"_qs)));
        // A hand-off that brings back nothing yields an empty text with a value. The restricted
        // page itself is not returned.
        m_rig->handOff.result.clear();
        const FetchResult page =
            FetchPage(m_rig->session, Url(u"/market-a.vorlena.test/o"_qs), FetchMode::NormalWait);
        QCOMPARE(m_rig->handOff.addresses.size(), 1);
        QVERIFY(page.has_value());
        QVERIFY(page->isEmpty());
    }

    void restrictionJudgedOnRequestedAddress() {
        // Redirected from a plain address to a market one: not handed off.
        m_server->Route("/plain", TestResponse::Redirect(302, "/market-a.vorlena.test/o"));
        // The address reached by the redirect names a market and its page is restricted, yet only
        // the address passed in counts, and that one is plain.
        m_server->Route("/market-a.vorlena.test/o",
                        TestResponse::Ok(EncodeCodePage936(u"访问受限了"_qs)));
        const QString got =
            FetchPage(m_rig->session, Url(u"/plain"_qs), FetchMode::NormalWait).value();
        QVERIFY(m_rig->handOff.addresses.isEmpty());
        QCOMPARE(got, u"访问受限了"_qs);
        // Redirected from a market address to a detail-skip one: still judged as requested.
        m_server->Route("/market-b.vorlena.test/r",
                        TestResponse::Redirect(302, "/detail-skip.vorlena.test/d"));
        m_server->Route("/detail-skip.vorlena.test/d",
                        TestResponse::Ok(EncodeCodePage936(u"访问受限了"_qs)));
        FetchPage(m_rig->session, Url(u"/market-b.vorlena.test/r"_qs), FetchMode::NormalWait);
        // The list still holds whatever the first half recorded, which was nothing, so this one
        // entry comes from the market address. The skip name in the redirect's target doesn't
        // prevent it.
        QCOMPARE(m_rig->handOff.addresses.size(), 1);
    }

    // What came back is told beside the page: an answer of any status, or none at all.
    void tellsWhatCameBack_data() {
        QTest::addColumn<TestResponse>("answer");
        QTest::addColumn<FetchAnswer>("told");
        QTest::addColumn<int>("status");
        TestResponse reset = TestResponse::Ok(QByteArray(100000, 'x'));
        reset.resetAfterBodyBytes = 1000;
        QTest::newRow("200") << TestResponse::Ok("page") << FetchAnswer::Answered << 200;
        QTest::newRow("404") << TestResponse::Status(404, "gone") << FetchAnswer::Answered << 404;
        QTest::newRow("503 without a body")
            << TestResponse::Status(503) << FetchAnswer::Answered << 503;
        // The status line came: the server is up, whatever became of the body.
        QTest::newRow("reset mid-body") << reset << FetchAnswer::Answered << 200;
        // The path redirects to itself. The client stops following at some point, and the last
        // status it saw, 302, is reported as an answer.
        QTest::newRow("redirect loop")
            << TestResponse::Redirect(302, "/p") << FetchAnswer::Answered << 302;
        // Both the first request and the resend stall, so no status line ever arrives and the
        // status stays 0.
        QTest::newRow("two stalls") << TestResponse::Stall() << FetchAnswer::TimedOut << 0;
    }
    void tellsWhatCameBack() {
        QFETCH(TestResponse, answer);
        QFETCH(FetchAnswer, told);
        QFETCH(int, status);
        m_server->Route("/p", answer);
        // Only a stall is meant to reach the limit: a redirect loop's many round trips may take
        // longer than the short one on a busy machine or under Wine.
        if (told != FetchAnswer::TimedOut)
            m_rig->timing.normalFetch = std::chrono::minutes(1);
        const FetchedPage fetched =
            FetchPageTold(m_rig->session, Url(u"/p"_qs), FetchMode::NormalWait);
        QCOMPARE(fetched.answer, told);
        QCOMPARE(fetched.status, status);
        // Among these rows only the stalls count as unanswered; the other such case, a refused
        // connection, has its own test below.
        QCOMPARE(fetched.Unanswered(), told == FetchAnswer::TimedOut);
        QCOMPARE(fetched.Gone(), status == 404);
    }

    void refusedConnectionIsNoAnswer() {
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const quint16 port = closed.serverPort();
        closed.close();
        const FetchedPage fetched =
            FetchPageTold(m_rig->session, u"http://127.0.0.1:"_qs + QString::number(port) + u"/x",
                          FetchMode::NormalWait);
        QCOMPARE(fetched.answer, FetchAnswer::NoConnection);
        QVERIFY(fetched.Unanswered());
        // The default "none" tells a missing text from an empty one: the fetch must give the empty
        // text, as FetchPage does for a refused connection.
        QCOMPARE(fetched.text.value_or(u"none"_qs), QString());
    }

    // A gone offer is no login: its page is taken as it came, never handed to the browser,
    // even when it carries a restriction sign.
    void goneRestrictedPageIsNotHandedOff_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("handedOff");
        QTest::newRow("404") << 404 << false;
        QTest::newRow("410") << 410 << false;
        // Same address and same page as the other rows, so the status alone makes the difference:
        // 403 may be passed by a person, while 404 and 410 say that the offer is gone.
        QTest::newRow("403") << 403 << true;
    }
    void goneRestrictedPageIsNotHandedOff() {
        QFETCH(int, status);
        QFETCH(bool, handedOff);
        const QByteArray page = EncodeCodePage936(u"<p>访问受限了</p>"_qs);
        m_server->Route("/market-a.vorlena.test/offer/1.html", TestResponse::Status(status, page));
        m_rig->handOff.result = u"from the browser"_qs;
        const FetchedPage fetched = FetchPageTold(
            m_rig->session, Url(u"/market-a.vorlena.test/offer/1.html"_qs), FetchMode::NormalWait);
        QCOMPARE(m_rig->handOff.addresses.size(), handedOff ? 1 : 0);
        QCOMPARE(fetched.text.value_or(QString()),
                 handedOff ? u"from the browser"_qs : DecodeCodePage936(page));
        // The end of the hand-off is filled in only if one took place.
        QCOMPARE(fetched.handOff.has_value(), handedOff);
    }

    void shutdownEndsTheWait() {
        m_server->Route("/stall", TestResponse::Stall());
        // Far longer than the test may take, so only the shutdown can end the wait.
        m_rig->timing.normalFetch = std::chrono::minutes(5);
        // Fires while FetchPage is waiting, since that wait keeps the event loop running. The
        // request must come from such a timer: the next statement doesn't return until the fetch
        // is over.
        QTimer::singleShot(50, &m_rig->shutdown, [this] { m_rig->shutdown.Request(); });
        const FetchResult page =
            FetchPage(m_rig->session, Url(u"/stall"_qs), FetchMode::NormalWait);
        // A shutdown gives no value, unlike a time limit, which gives empty text; a caller can so
        // tell being stopped from a silent server.
        QVERIFY(!page.has_value());
        QCOMPARE(m_server->RequestsFor("/stall").size(), 1); // no re-send after shutdown
        // Once shutting down, no new request goes out.
        QVERIFY(!FetchPage(m_rig->session, Url(u"/stall"_qs), FetchMode::NormalWait).has_value());
        // The count is unchanged after the second call, so that fetch failed without reaching the
        // server.
        QCOMPARE(m_server->RequestsFor("/stall").size(), 1);
    }
};

QTEST_MAIN(FetchPageTest)
#include "FetchPageTest.moc"
