/*
 * Runs whole batches through RunBatch against two local HTTP servers, one answering with the rule
 * table and the catalogue, the other with the offer pages, and checks the workbook that comes out.
 * For each test init builds new servers, a small catalogue and an AppRig; the test then sets or
 * replaces routes and starts the batch. Run is the common path: progress texts gather in
 * m_progress, the written workbook is read back, and its cells are compared with maps that Rows
 * and Undone build. Tests of the returned summary call RunBatch themselves, with their own sheet
 * and progress callback.
 */
#include "batch/BatchRun.h"
#include "CatalogueEncoder.h"
#include "XlsxReadBack.h"
#include "batch/XlsxSpreadsheet.h"
#include "platform/CodePage936.h"
#include "shell/RuleTable.h"
#include "support/TestHttpServer.h"
#include "support/TestRig.h"

#include <QFileInfo>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

namespace {

// Markers as a page would carry them: the identifier after "cid": up to the next ",".
QByteArray RuleTableAnswer(const std::optional<QString>& entry89) {
    // Each entry's text stands before its number, so `"cid":` is entry 6 and the comma that ends
    // the identifier is entry 7. Entries 11 to 13 mark a second place for the identifier, between
    // quotes after catid=.
    QString answer =
        u"qomra#0#<meta offer#5#\"cid\":#6#,#7#catid=#11#'#12#'#13#\"subject\":\"#8##9#\"#10#"_qs;
    // Without a value the entry is left out altogether, which is not the same as an empty one.
    // With "99" the answer ends in `#10#99#89#`.
    if (entry89)
        answer += *entry89 + u"#89#";
    return EncodeCodePage936(answer);
}

// idPart goes in as it stands, so a test can write an empty, blank or malformed identifier or use
// the catid form. The comma before "subject" is what ends a cid value.
QByteArray Page(const QString& idPart, const QString& name) {
    return EncodeCodePage936(u"<html><meta offer><script>var d={" + idPart + u",\"subject\":\"" +
                             name + u"\"};</script></html>");
}

// The order is that of columns A to D; Rows takes the header of column c from index c.
const QString kHeaders[] = {u"商品名称"_qs, u"商品类目"_qs, u"商品网址"_qs, u"类目ID"_qs};

// n is the length of the whole list, even when the rule table lets the run visit fewer, and k
// counts from 1.
QString Progress(int n, int k) {
    return u"共查询%1个商品，正在查询第%2个商品"_qs.arg(n).arg(k);
}

// "A1" for column 0, row 1.
QString Cell(qsizetype column, qsizetype row) {
    // One letter is enough for the four columns used here; the arithmetic holds up to column 25,
    // which is Z. Cell(3, 2) gives "D2".
    return QChar(char16_t(u'A' + column)) + QString::number(row);
}

// The last text of a run that reaches its end. A run stopped by a shutdown ends without it.
const QString kEndText = u"查询完成，正在输出到Excel，请稍候..."_qs;

} // namespace

// Nothing carries over from one test to the next: servers, rig and documents folder are all made
// in init and dropped in cleanup.
class BatchRunTest : public QObject {
    Q_OBJECT

    TestHttpServer* m_service = nullptr;
    // Stands in for the marketplace: the market's host name is the first part of the path, so one
    // local server can answer for it.
    TestHttpServer* m_market = nullptr;
    std::unique_ptr<AppRig> m_app;
    std::unique_ptr<QTemporaryDir> m_documents;
    // Filled by Run alone and emptied in init, so two runs within one test would add up here.
    QStringList m_progress;
    QString m_written; // the workbook the last Run wrote

    // The tail lets a test append a query. OfferPath has no such part, because the server matches
    // a request by its path and keeps the query apart.
    QString Offer(const QString& id, const QString& tail = u".html"_qs) const {
        return m_market->BaseUrl() + u"/market-a.vorlena.test/offer/" + id + tail;
    }
    QByteArray OfferPath(const QString& id) const {
        return "/market-a.vorlena.test/offer/" + id.toUtf8() + ".html";
    }
    void ServeOffer(const QString& id, QByteArray page) {
        m_market->Route(OfferPath(id), TestResponse::Ok(std::move(page)));
    }
    // Both catalogue files are counted together, so one download of the catalogue gives 2.
    int CatalogueRequests() const {
        return int(m_service->RequestsFor("/soft/qomra/qomra_f1.txt").size() +
                   m_service->RequestsFor("/soft/qomra/qomra_f2.txt").size());
    }

    // Runs the batch into a workbook in the test's documents folder and reads it back.
    XlsxContent Run(const QStringList& addresses) {
        XlsxSpreadsheet sheet(m_documents->path(), m_app->rig.links);
        RunBatch(m_app->context, BatchUrlList{addresses}, sheet,
                 [this](const QString& text) { m_progress << text; });
        // Kept for tests that look at the file name, since the sheet itself is gone when Run
        // returns.
        m_written = sheet.WrittenPath();
        // The workbook must have been opened exactly once and nothing else with it. A test that
        // calls Run twice therefore has to clear links.opened in between.
        if (sheet.WrittenPath().isEmpty() ||
            m_app->rig.links.opened != QList<QUrl>{QUrl::fromLocalFile(sheet.WrittenPath())}) {
            // QVERIFY returns without a value and cannot stand in a function with a result, so the
            // failure travels in the error field, which callers check.
            XlsxContent none;
            none.error = u"no workbook was written and opened"_qs;
            return none;
        }
        return ReadXlsx(sheet.WrittenPath());
    }

    // The second sheet: its headers, then each address with its reason.
    static QMap<QString, QString> Undone(const QList<QPair<QString, QString>>& rows) {
        QMap<QString, QString> cells{{u"A1"_qs, u"商品网址"_qs}, {u"B1"_qs, u"原因"_qs}};
        // The header takes row 1, so entry 0 lands in row 2. The entries follow each other without
        // gaps, unlike the rows of the first sheet.
        for (qsizetype r = 0; r < rows.size(); ++r) {
            cells.insert(Cell(0, r + 2), rows[r].first);
            cells.insert(Cell(1, r + 2), rows[r].second);
        }
        return cells;
    }

    static QMap<QString, QString> Rows(const QList<QStringList>& rows) {
        QMap<QString, QString> cells;
        for (int c = 0; c < 4; ++c)
            cells.insert(Cell(c, 1), kHeaders[c]);
        // Empty values get no cell at all. An empty list thus stands for a blank row that still
        // takes its place: the second entry, if empty, leaves row 3 blank and the third goes to
        // row 4.
        for (qsizetype r = 0; r < rows.size(); ++r)
            for (qsizetype c = 0; c < rows[r].size(); ++c)
                if (!rows[r][c].isEmpty())
                    cells.insert(Cell(c, r + 2), rows[r][c]);
        return cells;
    }

private Q_SLOTS:
    void init() {
        m_service = new TestHttpServer(this);
        m_market = new TestHttpServer(this);
        // Both servers listen before their base addresses are used for the rig and for the offers.
        QVERIFY(m_service->Listen());
        QVERIFY(m_market->Listen());
        // The limit of 99 lies far beyond any list used here, so it cuts nothing short unless a
        // test sets its own.
        m_service->Route("/soft/qomra/get_lm2.asp", TestResponse::Ok(RuleTableAnswer(u"99"_qs)));
        // In a path `^` parts the levels and a backslash parts names on one level: the second row
        // is shown as 数码==>手机、配件==>贴膜. The third has "error" in its name, which must still pass as
        // an ordinary category.
        const QList<CategoryRow> rows = {
            {1, u"1031910"_qs, u"女装^连衣裙"_qs},
            {2, u"50012"_qs, u"数码^手机\\配件^贴膜"_qs},
            {3, u"777"_qs, u"测试^error类目"_qs},
        };
        const PublishedCatalogue catalogue = CatalogueEncoder().Publish(rows);
        QVERIFY2(catalogue.error.isEmpty(), qPrintable(catalogue.error));
        m_service->Route("/soft/qomra/qomra_f1.txt", TestResponse::Ok(catalogue.prefixFile));
        m_service->Route("/soft/qomra/qomra_f2.txt", TestResponse::Ok(catalogue.categoryFile));
        // The second address is host B, where no server of this fixture stands. A test that needs
        // host B builds the rig anew.
        m_app = std::make_unique<AppRig>(m_service->BaseUrl(), u"http://127.0.0.1:9"_qs);
        m_documents = std::make_unique<QTemporaryDir>();
        m_progress.clear();
    }
    void cleanup() {
        // The rig holds the servers' addresses, so it goes before them.
        m_app.reset();
        m_documents.reset();
        delete m_service;
        delete m_market;
    }

    void ruleTableFromHostBWhenHostAFails() {
        TestHttpServer hostB;
        QVERIFY(hostB.Listen());
        hostB.Route("/soft/qomra/get_lm2.asp", TestResponse::Ok(RuleTableAnswer(u"99"_qs)));
        // Host A does answer, with status 200, but its text is no rule table. That alone must send
        // the run on to host B.
        m_service->Route("/soft/qomra/get_lm2.asp", TestResponse::Ok("maintenance"));
        // The rig from init knows no usable host B and is replaced. The identifier is set
        // afterwards, because it belongs to the new rig's session.
        m_app = std::make_unique<AppRig>(m_service->BaseUrl(), hostB.BaseUrl());
        m_app->session.InstallationId = u"0123456789abcdef0123456789abcdef"_qs;
        ServeOffer(u"1"_qs, Page(u"\"cid\":1031910"_qs, u"连衣裙"_qs));
        const XlsxContent content = Run({Offer(u"1"_qs)});
        const QList<ReceivedRequest> second = hostB.RequestsFor("/soft/qomra/get_lm2.asp");
        QCOMPARE(second.size(), 1);
        // Host B is asked with the encoded installation identifier and with a t value other than
        // the one host A gets, which rowsFollowTheList checks.
        QCOMPARE(second.first().query,
                 "na=" + EncodeInstallationId(m_app->session.InstallationId).toUtf8() +
                     "&t=1274333221");
        // The category can be found only if host B's markers were used to read the page.
        QCOMPARE(content.values.value(u"B2"_qs), u"女装==>连衣裙"_qs);
    }

    void summaryTellsOutagesApart() {
        ServeOffer(u"1"_qs, Page(u"\"cid\":1031910"_qs, u"a"_qs));
        m_market->Route(OfferPath(u"2"_qs), TestResponse::Status(503));
        XlsxSpreadsheet sheet(m_documents->path(), m_app->rig.links);
        const BatchRunSummary summary =
            RunBatch(m_app->context, BatchUrlList{{Offer(u"1"_qs), Offer(u"2"_qs)}}, sheet,
                     [](const QString&) {});
        QCOMPARE(summary.visits, 2);
        // An address counts as completed once the run has dealt with it, even if its page failed;
        // the 503 shows up in withoutPage instead.
        QCOMPARE(summary.completed, 2);
        QCOMPARE(summary.withoutPage, QStringList{Offer(u"2"_qs)});
        QVERIFY(!summary.ruleTableMissing);
        QVERIFY(!summary.catalogueMissing);

        m_service->Close(); // the service is down: no rule table, no catalogue
        // The same rig runs again, so the two flags below also show that the first run's rule
        // table and catalogue do not hide the outage.
        XlsxSpreadsheet second(m_documents->path(), m_app->rig.links);
        const BatchRunSummary down =
            RunBatch(m_app->context, BatchUrlList{{Offer(u"1"_qs)}}, second, [](const QString&) {});
        QVERIFY(down.ruleTableMissing);
        QVERIFY(down.catalogueMissing);
        // Without markers every page passes, and each row reads "没找到ID： 类目".
        QCOMPARE(down.completed, 1);
        // The market still answers, so the address has its page although nothing can be looked up
        // for it.
        QVERIFY(down.withoutPage.isEmpty());
    }

    void shutdownCountsOnlyAddressesDone() {
        ServeOffer(u"1"_qs, Page(u"\"cid\":1031910"_qs, u"a"_qs));
        ServeOffer(u"2"_qs, Page(u"\"cid\":1031910"_qs, u"b"_qs));
        XlsxSpreadsheet sheet(m_documents->path(), m_app->rig.links);
        int texts = 0;
        const BatchRunSummary summary =
            RunBatch(m_app->context, BatchUrlList{{Offer(u"1"_qs), Offer(u"2"_qs), Offer(u"3"_qs)}},
                     sheet, [this, &texts](const QString&) {
                         // The text for an address comes before its work is done, so a request at
                         // the second text leaves one address completed and the second cut off.
                         if (++texts == 2)
                             m_app->rig.shutdown.Request(); // during the second address
                     });
        // visits counts what the run set out to do, all three addresses, and not how far it came.
        QCOMPARE(summary.visits, 3);
        QCOMPARE(summary.completed, 1);
        QVERIFY(summary.withoutPage.isEmpty());
        QVERIFY(!sheet.WrittenPath().isEmpty()); // the rows collected are still written
    }

    // A shutdown that cuts the rule table or the catalogue short is no outage of the service.
    void shutdownDuringTheServiceFetchesIsNoOutage_data() {
        QTest::addColumn<QByteArray>("cutPath");
        QTest::newRow("rule table") << QByteArray("/soft/qomra/get_lm2.asp");
        QTest::newRow("catalogue") << QByteArray("/soft/qomra/qomra_f1.txt");
    }
    void shutdownDuringTheServiceFetchesIsNoOutage() {
        QFETCH(QByteArray, cutPath);
        // The answer does not come, so the shutdown is what ends this fetch.
        m_service->Route(cutPath, TestResponse::Stall());
        // Asking for the shutdown when the request arrives makes sure that it falls within the
        // fetch, whatever the machine's speed.
        connect(m_service, &TestHttpServer::requestReceived, this,
                [this, cutPath](const ReceivedRequest& r) {
                    if (r.path == cutPath)
                        m_app->rig.shutdown.Request();
                });
        ServeOffer(u"1"_qs, Page(u"\"cid\":1031910"_qs, u"a"_qs));
        XlsxSpreadsheet sheet(m_documents->path(), m_app->rig.links);
        const BatchRunSummary summary =
            RunBatch(m_app->context, BatchUrlList{{Offer(u"1"_qs)}}, sheet, [](const QString&) {});
        QVERIFY(m_app->rig.shutdown.IsRequested());
        // One request means that the cut fetch was not tried again after the shutdown.
        QCOMPARE(m_service->RequestsFor(cutPath).size(), 1);
        // Both flags must stay down in both cases, also for the file whose fetch was not the one
        // cut.
        QVERIFY(!summary.ruleTableMissing);
        QVERIFY(!summary.catalogueMissing);
        QCOMPARE(summary.completed, 0);
        QVERIFY(summary.withoutPage.isEmpty());
        QVERIFY(!sheet.WrittenPath().isEmpty()); // the headers are still written
    }

    void rowsFollowTheList() {
        const QString base = m_app->rig.settings.offerPageBase + u"/offer/";
        ServeOffer(u"101"_qs, Page(u"\"cid\":1031910"_qs, u"夏季连衣裙"_qs));
        // Without the `<meta offer` marker the page counts as a login page and goes to the
        // hand-off; its row stays blank.
        m_market->Route(OfferPath(u"102"_qs), TestResponse::Ok("<html>please log in</html>"));
        ServeOffer(u"103"_qs, Page(u"\"cid\":123"_qs, u"无记录"_qs));
        // The comma follows the marker at once, so the identifier is empty and column D gets no
        // cell.
        ServeOffer(u"104"_qs, Page(u"\"cid\":"_qs, u"空ID"_qs));
        // An empty cid leads on to the catid marker, whose three spaces are kept as they are, both
        // in the text of column B and in column D.
        ServeOffer(u"105"_qs, Page(u"\"cid\":,catid='   '"_qs, u"空格ID"_qs));
        ServeOffer(u"106"_qs, Page(u"catid='50012'"_qs, u"\\u8fde\\u8863\\u88d9"_qs));
        ServeOffer(u"107"_qs, Page(u"\"cid\":777"_qs, u"a\\u00zz"_qs));
        // The name looks like a formula; the type check on A9 below makes sure that it is stored
        // as text.
        ServeOffer(u"456"_qs, Page(u"\"cid\":abc"_qs, u"=1+2"_qs));
        const QStringList addresses = {Offer(u"101"_qs), Offer(u"102"_qs),
                                       Offer(u"103"_qs), Offer(u"104"_qs),
                                       Offer(u"105"_qs), Offer(u"106"_qs),
                                       Offer(u"107"_qs), Offer(u"456"_qs, u".html?x=1"_qs)};

        const XlsxContent content = Run(addresses);
        QVERIFY2(content.error.isEmpty(), qPrintable(content.error));
        // Column C is built from offerPageBase and the offer's number, not copied from the address
        // visited: the last entry loses its ?x=1 and the local server's address does not appear.
        const QMap<QString, QString> expected = Rows({
            {u"夏季连衣裙"_qs, u"女装==>连衣裙"_qs, base + u"101.html", u"1031910"_qs},
            {},
            {u"无记录"_qs, u"没找到ID：123 类目"_qs, base + u"103.html", u"123"_qs},
            {u"空ID"_qs, u"没找到ID： 类目"_qs, base + u"104.html"},
            {u"空格ID"_qs, u"没找到ID：    类目"_qs, base + u"105.html", u"   "_qs},
            {u"连衣裙"_qs, u"数码==>手机、配件==>贴膜"_qs, base + u"106.html", u"50012"_qs},
            {u"a\\u00zz"_qs, u"测试==>error类目"_qs, base + u"107.html", u"777"_qs},
            {u"=1+2"_qs, u"没找到ID：abc 类目"_qs, base + u"456.html", u"abc"_qs},
        });
        QCOMPARE(CellListing(content.values), CellListing(expected));
        QCOMPARE(content.types.value(u"A9"_qs), u"s"_qs);
        // The first sheet keeps the rows; the second names each entry left without a category.
        QCOMPARE(content.sheets, (QStringList{u"商品类目"_qs, u"未完成"_qs}));
        QCOMPARE(content.activeSheet, u"商品类目"_qs);
        // These addresses are the ones given to the run, query included, so that they can be run
        // again. The five entries close up to rows 2 to 6 although they were 2nd to 5th and 8th in
        // the list.
        QCOMPARE(CellListing(content.sheetValues.value(u"未完成"_qs)),
                 CellListing(QMap<QString, QString>{
                     {u"A1"_qs, u"商品网址"_qs},
                     {u"B1"_qs, u"原因"_qs},
                     {u"A2"_qs, addresses[1]},
                     {u"B2"_qs, u"网页要求登录或验证，浏览器窗口关闭时验证还没有完成"_qs},
                     {u"A3"_qs, addresses[2]},
                     {u"B3"_qs, u"类目表中没有这个类目ID"_qs},
                     {u"A4"_qs, addresses[3]},
                     {u"B4"_qs, u"网页中找不到类目ID"_qs},
                     {u"A5"_qs, addresses[4]},
                     {u"B5"_qs, u"网页中找不到类目ID"_qs},
                     {u"A6"_qs, addresses[7]},
                     {u"B6"_qs, u"类目表中没有这个类目ID"_qs},
                 }));

        // One text for each of the eight addresses and the closing one make nine.
        QCOMPARE(m_progress.size(), addresses.size() + 1);
        QCOMPARE(m_progress.first(), Progress(8, 1));
        QCOMPARE(m_progress.at(7), Progress(8, 8));
        QCOMPARE(m_progress.last(), kEndText);
        // Own t value, the catalogue once, and every page fetched a second time.
        QVERIFY(m_service->RequestsFor("/soft/qomra/get_lm2.asp")
                    .value(0)
                    .query.endsWith("&t=1993221"));
        QCOMPARE(CatalogueRequests(), 2);
        QCOMPARE(m_market->RequestsFor(OfferPath(u"101"_qs)).size(), 2);
        // The page without the marker is the one address handed over, and once only; pages whose
        // identifier is missing or unknown do not open a browser window.
        QCOMPARE(m_app->rig.handOff.addresses, QStringList{Offer(u"102"_qs)});
        QCOMPARE(m_app->rig.resolver.addresses, QStringList{Offer(u"102"_qs)});
    }

    void highestPosition_data() {
        QTest::addColumn<std::optional<QString>>("entry89");
        QTest::addColumn<int>("visited");
        // The entry is the highest position counted from 0, so "1" lets two addresses be visited.
        QTest::newRow("1") << std::optional(u"1"_qs) << 2;
        QTest::newRow("0") << std::optional(u"0"_qs) << 1;
        // A number below 0 is a valid limit that allows nothing: the workbook has its headers, and
        // all five addresses are on the second sheet.
        QTest::newRow("negative") << std::optional(u"-1"_qs) << 0;
        QTest::newRow("spaces around") << std::optional(u" 2 "_qs) << 3;
        QTest::newRow("beyond the list") << std::optional(u"99"_qs) << 5;
        // An entry that is missing or no whole number sets no limit, as the next two rows show
        // too.
        QTest::newRow("missing") << std::optional<QString>() << 5;
        QTest::newRow("not a number") << std::optional(u"abc"_qs) << 5;
        QTest::newRow("decimal") << std::optional(u"1.5"_qs) << 5;
    }
    void highestPosition() {
        QFETCH(std::optional<QString>, entry89);
        QFETCH(int, visited);
        m_service->Route("/soft/qomra/get_lm2.asp", TestResponse::Ok(RuleTableAnswer(entry89)));
        QStringList addresses;
        QList<QStringList> rows;
        for (int k = 0; k < 5; ++k) {
            const QString id = QString::number(200 + k);
            // All five pages are served, so that the request count at the end shows what the limit
            // held back rather than what was not there.
            ServeOffer(id, Page(u"\"cid\":1031910"_qs, u"商品"_qs + id));
            addresses << Offer(id);
            if (k < visited)
                rows << QStringList{u"商品"_qs + id, u"女装==>连衣裙"_qs,
                                    m_app->rig.settings.offerPageBase + u"/offer/" + id + u".html",
                                    u"1031910"_qs};
        }

        const XlsxContent content = Run(addresses);
        QVERIFY2(content.error.isEmpty(), qPrintable(content.error));
        QCOMPARE(CellListing(content.values), CellListing(Rows(rows)));
        // What the rule table let the run not visit is named, to be run again.
        QList<QPair<QString, QString>> beyond;
        for (int k = visited; k < 5; ++k)
            beyond.append({addresses[k], u"超出本次查询允许的数量，这个网址没有查询"_qs});
        // The second sheet exists only if an address was left over; with a limit at or beyond the
        // list it must be missing.
        QCOMPARE(content.sheets.contains(u"未完成"_qs), visited < 5);
        if (visited < 5)
            QCOMPARE(CellListing(content.sheetValues.value(u"未完成"_qs)),
                     CellListing(Undone(beyond)));
        QStringList progress;
        for (int k = 1; k <= visited; ++k)
            progress << Progress(5, k);
        // The closing text comes even when no address was visited.
        QCOMPARE(m_progress, progress << kEndText);
        // Each page visited is fetched twice, so "1" gives four requests and "-1" gives none.
        QCOMPARE(m_market->Requests().size(), 2 * visited);
    }

    // Each sheet's first row is its header: bold, kept in view, filtering its rows. A run that
    // leaves nothing undone has no second sheet.
    void sheetsKeepTheirHeadersInView() {
        ServeOffer(u"1"_qs, Page(u"\"cid\":1031910"_qs, u"a"_qs));
        m_market->Route(OfferPath(u"2"_qs), TestResponse::Status(404, "gone"));
        // The first address is given twice and gets a row each time. With the blank row of the 404
        // that makes three rows under the header, hence the filter range A1:D4.
        XlsxContent content = Run({Offer(u"1"_qs), Offer(u"2"_qs), Offer(u"1"_qs)});
        QVERIFY2(content.error.isEmpty(), qPrintable(content.error));
        QCOMPARE(content.sheets, (QStringList{u"商品类目"_qs, u"未完成"_qs}));
        QCOMPARE(content.frozenAt.value(u"商品类目"_qs), u"A2"_qs);
        QCOMPARE(content.filterRange.value(u"商品类目"_qs), u"A1:D4"_qs);
        QCOMPARE(content.boldCells.value(u"商品类目"_qs),
                 (QStringList{u"A1"_qs, u"B1"_qs, u"C1"_qs, u"D1"_qs}));
        QCOMPARE(content.frozenAt.value(u"未完成"_qs), u"A2"_qs);
        QCOMPARE(content.filterRange.value(u"未完成"_qs), u"A1:B2"_qs);
        QCOMPARE(content.boldCells.value(u"未完成"_qs), (QStringList{u"A1"_qs, u"B1"_qs}));
        // Undone entries alone do not change the file's name; that mark is for a run that was
        // stopped.
        QVERIFY(!QFileInfo(m_written).fileName().contains(u"未完成"));

        // Run expects its own workbook to be the one link opened, so the first one is forgotten
        // here.
        m_app->rig.links.opened.clear();
        content = Run({Offer(u"1"_qs)});
        QVERIFY2(content.error.isEmpty(), qPrintable(content.error));
        QCOMPARE(content.sheets, QStringList{u"商品类目"_qs});
        QCOMPARE(content.values.value(u"D2"_qs), u"1031910"_qs);
    }

    // Every way an entry is left without a category is named, in words a seller understands.
    void undoneReasons_data() {
        QTest::addColumn<QString>("scene");
        QTest::addColumn<QString>("reason");
        const QString check = u"网页要求登录或验证，"_qs;
        // The scene, not the row's name, picks the branch in undoneReasons: "closed" is the port
        // without a server, while the row named "closed" uses "window closed".
        QTest::newRow("no connection")
            << "closed" << u"网页打不开：连接不上Vorlena网站（没有网络连接，或网站没有应答）"_qs;
        QTest::newRow("time-out") << "stall" << u"网页打不开：Vorlena网站超时没有应答"_qs;
        QTest::newRow("404") << "404" << u"商品已不存在：商品网页已删除或下架（网页返回404）"_qs;
        QTest::newRow("410") << "410" << u"商品已不存在：商品网页已删除或下架（网页返回410）"_qs;
        QTest::newRow("declined") << "declined" << check + u"但没有打开浏览器窗口进行验证";
        QTest::newRow("closed") << "window closed" << check + u"浏览器窗口关闭时验证还没有完成";
        QTest::newRow("不再弹窗") << "popups spent"
                                  << check + u"但已选择“不再弹窗”，浏览器窗口不再打开";
        QTest::newRow("no browser program")
            << "no browser program" << check + u"但浏览器组件未安装";
        QTest::newRow("browser program failed") << "browser failed" << check + u"但浏览器组件出错";
        QTest::newRow("nobody passed it") << "hand-off timed out" << check + u"等待验证的时间已过";
        QTest::newRow("no product") << "passed, no product" << u"网页中没有商品信息"_qs;
        QTest::newRow("no identifier") << "no identifier" << u"网页中找不到类目ID"_qs;
        QTest::newRow("not in the catalogue")
            << "unknown identifier" << u"类目表中没有这个类目ID"_qs;
        QTest::newRow("no catalogue") << "no catalogue" << u"类目表未能下载，无法查出类目"_qs;
        QTest::newRow("no rule table")
            << "no rule table" << u"查询服务没有应答，无法读取商品网页"_qs;
    }
    void undoneReasons() {
        QFETCH(QString, scene);
        QFETCH(QString, reason);
        QString address = Offer(u"9"_qs);
        const QByteArray path = OfferPath(u"9"_qs);
        const QByteArray noProduct = "<html>please log in</html>";
        // These scenes differ only in how the hand-off ends; the market gives the same page
        // without a product for all six.
        const QMap<QString, HandOffEnd> ends{
            {u"declined"_qs, HandOffEnd::Declined},
            {u"window closed"_qs, HandOffEnd::Closed},
            {u"popups spent"_qs, HandOffEnd::PopupsSpent},
            {u"no browser program"_qs, HandOffEnd::NoBrowserProgram},
            {u"browser failed"_qs, HandOffEnd::BrowserFailed},
            {u"hand-off timed out"_qs, HandOffEnd::TimedOut}};
        QTcpServer closed;
        if (scene == u"closed") {
            // Listening for a moment yields a free port; after close() a connection to it is
            // refused.
            QVERIFY(closed.listen(QHostAddress::LocalHost));
            address = u"http://127.0.0.1:"_qs + QString::number(closed.serverPort()) +
                      u"/market-a.vorlena.test/offer/9.html";
            closed.close();
        } else if (scene == u"stall") {
            m_market->Route(path, TestResponse::Stall());
        } else if (scene == u"404" || scene == u"410") {
            m_market->Route(path, TestResponse::Status(scene.toInt(), "<html>gone</html>"));
        } else if (ends.contains(scene)) {
            m_market->Route(path, TestResponse::Ok(noProduct));
            m_app->rig.handOff.end = ends.value(scene);
        } else if (scene == u"passed, no product") {
            m_market->Route(path, TestResponse::Ok(noProduct));
            // The hand-off returns a proper offer page while the market goes on answering without
            // a product, and the reason expected is the one for the market's answer. fromLatin1
            // keeps each encoded byte as one character.
            m_app->rig.handOff.result = QString::fromLatin1(Page(u"\"cid\":1031910"_qs, u"a"_qs));
        } else if (scene == u"no identifier") {
            ServeOffer(u"9"_qs, Page(u"\"cid\":"_qs, u"无ID"_qs));
        } else if (scene == u"unknown identifier") {
            ServeOffer(u"9"_qs, Page(u"\"cid\":123"_qs, u"无记录"_qs));
        } else if (scene == u"no catalogue") {
            ServeOffer(u"9"_qs, Page(u"\"cid\":1031910"_qs, u"a"_qs));
            // Both files fail, while the rule table still works and the identifier can be read
            // from the page.
            m_service->Route("/soft/qomra/qomra_f1.txt", TestResponse::Status(404));
            m_service->Route("/soft/qomra/qomra_f2.txt", TestResponse::Status(404));
        } else if (scene == u"no rule table") {
            ServeOffer(u"9"_qs, Page(u"\"cid\":1031910"_qs, u"a"_qs));
            // Host A's text is no rule table and nothing stands at host B, so neither host
            // supplies one although the offer page is in order.
            m_service->Route("/soft/qomra/get_lm2.asp", TestResponse::Ok("maintenance"));
        }
        const XlsxContent content = Run({address});
        QVERIFY2(content.error.isEmpty(), qPrintable(content.error));
        // The whole sheet is compared, so the address must appear once and with this reason alone.
        QCOMPARE(CellListing(content.sheetValues.value(u"未完成"_qs)),
                 CellListing(Undone({{address, reason}})));
    }

    void quittingWritesTheRowsCollected() {
        for (const QString& id : {u"301"_qs, u"302"_qs, u"303"_qs})
            ServeOffer(id, Page(u"\"cid\":1031910"_qs, u"商品"_qs + id));
        // Replaces the page routed in the loop. The third page stays available, so its absence
        // from the requests is due to the shutdown.
        m_market->Route(OfferPath(u"302"_qs), TestResponse::Stall());
        // The user quits while the second page is on its way.
        connect(m_market, &TestHttpServer::requestReceived, this, [this](const ReceivedRequest& r) {
            // The first page has been dealt with by then, so its row must survive the shutdown.
            if (r.path.endsWith("302.html"))
                m_app->rig.shutdown.Request();
        });

        const XlsxContent content = Run({Offer(u"301"_qs), Offer(u"302"_qs), Offer(u"303"_qs)});
        QVERIFY2(content.error.isEmpty(), qPrintable(content.error));
        QCOMPARE(CellListing(content.values),
                 CellListing(Rows(
                     {{u"商品301"_qs, u"女装==>连衣裙"_qs,
                       m_app->rig.settings.offerPageBase + u"/offer/301.html", u"1031910"_qs}})));
        // Its name says it is unfinished, and the addresses not reached are named.
        QVERIFY2(QFileInfo(m_written).fileName().endsWith(u"_未完成.xlsx"), qPrintable(m_written));
        // The address under way when the run stopped gets the same reason as the one after it:
        // neither has a result.
        const QString notReached = u"查询中途停止，这个网址还没有查询"_qs;
        QCOMPARE(
            CellListing(content.sheetValues.value(u"未完成"_qs)),
            CellListing(Undone({{Offer(u"302"_qs), notReached}, {Offer(u"303"_qs), notReached}})));
        // The second address was announced before it was cut off; the third was not, and the
        // closing text is missing.
        QCOMPARE(m_progress, (QStringList{Progress(3, 1), Progress(3, 2)}));
        QCOMPARE(m_market->RequestsFor(OfferPath(u"303"_qs)).size(), 0);
    }
};

// No widgets are needed: a core application gives the event loop that the servers and fetches run
// on, without a display.
QTEST_GUILESS_MAIN(BatchRunTest)
#include "BatchRunTest.moc"
