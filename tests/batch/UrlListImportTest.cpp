/*
 * Follows a list of addresses from raw bytes to accepted offers. The bytes are decoded as code
 * page 936 and split into items at commas and line ends, the items pass an address filter, and the
 * accepted ones are collected in file order up to 200. The stages are checked alone first, then
 * together through the import and the file choice. Generated devices stand in for files too large
 * to write to disk. Recorded prompts show when the user is told something and when the code stays
 * silent.
 */
#include "batch/UrlListImport.h"
#include "batch/OfferUrlFilter.h"
#include "batch/UrlListReader.h"
#include "platform/CodePage936.h"
#include "support/Recorders.h"
#include "support/TestRig.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The number makes an address recognisable by its place in the list: Offer(3) ends in
// /offer/3.html. The tests use it both to build input and to state the expected result.
QString Offer(int i, const QString& domain = u"market-a.vorlena.test"_qs) {
    return u"http://"_qs + domain + u"/offer/" + QString::number(i) + u".html";
}

// `count` valid addresses, each on its own line, with a rejected line after every one when
// `withRejected` is set.
QByteArray OfferLines(int count, bool withRejected) {
    QByteArray bytes;
    for (int i = 1; i <= count; ++i) {
        bytes += Offer(i).toLatin1() + "\r\n";
        // The host is neither of the two configured domains, so the filter turns the line down.
        // With 200 addresses this gives 400 lines, the last of them a rejected one.
        if (withRejected)
            bytes += "http://elsewhere.test/offer/" + QByteArray::number(i) + ".html\r\n";
    }
    return bytes;
}

// A list file that goes on and on: `head` first, then the same line again and again up to
// `size` bytes. Counts what it hands out.
class EndlessList : public QIODevice {
public:
    // `size` is the total length and includes `head`. `line` must not be empty when `size` exceeds
    // the head, since the position is taken modulo its length. The device opens itself, so a
    // reader can use it at once.
    EndlessList(QByteArray head, QByteArray line, qint64 size)
        : m_head(std::move(head))
        , m_line(std::move(line))
        , m_size(size) {
        open(QIODevice::ReadOnly);
    }
    // A sequential device cannot seek or tell its full length, so a reader has to find the end by
    // reading.
    bool isSequential() const override { return true; }
    // Counts bytes passed to QIODevice, which may buffer ahead, so it can be more than a reader
    // has used so far.
    qint64 handedOut() const { return m_position; }

protected:
    // Fills the buffer byte by byte and returns 0 once `size` is reached. With a head of 3 bytes
    // and a line of 5, position 9 gives (9 - 3) % 5 = 1, the second byte of the line.
    qint64 readData(char* data, qint64 max) override {
        qint64 n = 0;
        while (n < max && m_position < m_size) {
            const QByteArray& source = m_position < m_head.size() ? m_head : m_line;
            const qint64 offset = m_position < m_head.size()
                                      ? m_position
                                      : (m_position - m_head.size()) % m_line.size();
            data[n++] = source.at(offset);
            ++m_position;
        }
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_head;
    QByteArray m_line;
    qint64 m_size;
    qint64 m_position = 0;
};

} // namespace

// Qt Test runs a slot once per row of the function of the same name ending in _data. The folder
// and settings are shared by the whole run, so a test that needs other settings changes a copy.
class UrlListImportTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    Settings m_settings = TestSettings();

    // Reuses one file name, so Truncate is needed: without it a short row would keep the tail of a
    // longer one before it. Returns an empty string on failure. The file is closed when the
    // function returns, so the caller reads complete contents.
    QString WriteFile(const QByteArray& bytes) {
        const QString path = m_dir.filePath(u"list.txt"_qs);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(bytes) != bytes.size())
            return {};
        return path;
    }

private Q_SLOTS:
    void reader_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("items");
        // A line end closes an item and opens none: the final CR LF adds no empty third item here,
        // while a comma does promise another one, as the rows with commas show.
        QTest::newRow("CR LF") << QByteArray("a\r\nb\r\n") << QStringList{u"a"_qs, u"b"_qs};
        QTest::newRow("LF") << QByteArray("a\nb") << QStringList{u"a"_qs, u"b"_qs};
        QTest::newRow("lone CR") << QByteArray("a\rb\r") << QStringList{u"a"_qs, u"b"_qs};
        // An empty line counts as an item of its own. The {} entries are null strings, which
        // compare equal to empty ones.
        QTest::newRow("empty line")
            << QByteArray("a\r\n\r\nb\n\nc") << QStringList{u"a"_qs, {}, u"b"_qs, {}, u"c"_qs};
        QTest::newRow("two on one line")
            << QByteArray("a,b\r\nc") << QStringList{u"a"_qs, u"b"_qs, u"c"_qs};
        QTest::newRow("nothing between commas")
            << QByteArray("a,,b") << QStringList{u"a"_qs, {}, u"b"_qs};
        // The comma announces a second item and the line end closes it empty, so there are three
        // items, not two.
        QTest::newRow("comma before line end")
            << QByteArray("a,\r\nb") << QStringList{u"a"_qs, {}, u"b"_qs};
        QTest::newRow("quoted with comma")
            << QByteArray("\"x,y\",z") << QStringList{u"x,y"_qs, u"z"_qs};
        // Text between the closing quote and the next comma is lost, here " tail", and the item
        // after the comma is read normally.
        QTest::newRow("after closing quote dropped")
            << QByteArray("\"x\" tail,z") << QStringList{u"x"_qs, u"z"_qs};
        // Inside the open quote the comma is still text, but the line end closes the item. A
        // forgotten quote thus costs one line, not the rest of the file.
        QTest::newRow("unclosed quote ends with its line")
            << QByteArray("\"x,y\r\nz") << QStringList{u"x,y"_qs, u"z"_qs};
        QTest::newRow("blanks around unquoted")
            << QByteArray("  a  ,  b  \r\n") << QStringList{u"a"_qs, u"b"_qs};
        // The blanks before the opening quote and after the closing one go, those between them
        // stay.
        QTest::newRow("blanks inside quotes kept")
            << QByteArray("  \" a \" ") << QStringList{u" a "_qs};
        // Trimming takes spaces alone, so a general whitespace trim such as QString::trimmed()
        // would fail this row.
        QTest::newRow("tab is no blank") << QByteArray("\ta\t") << QStringList{u"\ta\t"_qs};
        // Four bytes make two characters: C0 E0 is the first and C4 BF the second.
        QTest::newRow("code page 936") << QByteArray("\xc0\xe0\xc4\xbf") << QStringList{u"类目"_qs};
        // Notepad's "UTF-8 with BOM": the mark is skipped, the first item kept.
        QTest::newRow("BOM skipped") << QByteArray("\xef\xbb\xbfhttp") << QStringList{u"http"_qs};
        QTest::newRow("BOM alone") << QByteArray("\xef\xbb\xbf") << QStringList{};
        // Only at the start, and only whole, is it a mark.
        QTest::newRow("BOM later is text")
            << QByteArray("a\r\n\xef\xbb\xbfhttp") << QStringList{u"a"_qs, u"锘縣ttp"_qs};
        // EF BB forms a whole character without the third byte, so "http" survives after it.
        QTest::newRow("half a BOM is text")
            << QByteArray("\xef\xbbhttp") << QStringList{u"锘http"_qs};
        QTest::newRow("empty file") << QByteArray() << QStringList{};
        // One empty item, where the empty file above gives none.
        QTest::newRow("only a line end") << QByteArray("\r\n") << QStringList{QString()};
    }
    void reader() {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, items);
        QCOMPARE(ReadUrlListItems(bytes), items);
    }

    void filter_data() {
        QTest::addColumn<QString>("item");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("http") << u"http://market-a.vorlena.test/offer/1.html"_qs << true;
        QTest::newRow("https") << u"https://market-a.vorlena.test/offer/1.html"_qs << true;
        // The scheme is not compared without regard to case: Http passes, but HTTP and hTTP do
        // not.
        QTest::newRow("Http") << u"Http://market-a.vorlena.test/offer/1.html"_qs << true;
        QTest::newRow("HTTP") << u"HTTP://market-a.vorlena.test/offer/1.html"_qs << false;
        QTest::newRow("hTTP") << u"hTTP://market-a.vorlena.test/offer/1.html"_qs << false;
        // A subdomain is accepted because a dot stands before the configured domain. The row with
        // the domain glued to a longer name ends in the same text without that dot and is
        // rejected.
        QTest::newRow("second domain") << u"http://m.market-b.vorlena.test/offer/1.html"_qs << true;
        // Only the host counts: a foreign page that names the domain is no offer of it.
        QTest::newRow("domain in the query")
            << u"http://x.test/?r=market-b.vorlena.test&offer/"_qs << false;
        QTest::newRow("domain in the path")
            << u"http://x.test/market-a.vorlena.test/offer/1.html"_qs << false;
        // What stands before the @ is a user name, so the host is x.test.
        QTest::newRow("domain as user name")
            << u"http://market-a.vorlena.test@x.test/offer/1.html"_qs << false;
        QTest::newRow("domain as a prefix of the host")
            << u"http://market-a.vorlena.test.x.test/offer/1.html"_qs << false;
        QTest::newRow("domain glued to a longer name")
            << u"http://evilmarket-a.vorlena.test/offer/1.html"_qs << false;
        QTest::newRow("user name before the host")
            << u"http://someone@market-a.vorlena.test/offer/1.html"_qs << true;
        QTest::newRow("other domain") << u"http://elsewhere.test/offer/1.html"_qs << false;
        // A browser reads the host in small letters: it is the marketplace's.
        QTest::newRow("domain in capitals")
            << u"http://MARKET-A.VORLENA.TEST/offer/1.html"_qs << true;
        // The host alone is not enough, the path must hold "offer/" too. The next row shows that
        // this part is case-sensitive, unlike the host.
        QTest::newRow("no offer/") << u"http://market-a.vorlena.test/shop/1.html"_qs << false;
        QTest::newRow("Offer/") << u"http://market-a.vorlena.test/Offer/1.html"_qs << false;
        // The filter does not trim. The reader strips blanks around unquoted items, but a quoted
        // item keeps them and would be rejected here.
        QTest::newRow("leading space") << u" http://market-a.vorlena.test/offer/1.html"_qs << false;
        QTest::newRow("empty") << QString() << false;
    }
    void filter() {
        QFETCH(QString, item);
        QFETCH(bool, accepted);
        QCOMPARE(IsOfferUrl(item, m_settings), accepted);
    }

    // The configured domain may carry a port, and then host and port have to match together.
    void filterOnDomainsWithPorts_data() {
        QTest::addColumn<QString>("item");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("the domain") << u"http://127.0.0.31:18471/offer/2.html"_qs << true;
        QTest::newRow("the second domain") << u"http://127.0.0.32:18472/offer/2.html"_qs << true;
        QTest::newRow("foreign host naming the domain")
            << u"http://127.0.0.50:18480/offer/2.html?127.0.0.31:18471"_qs << false;
        // The first domain's host with the second domain's port: both halves are configured, but
        // not as a pair.
        QTest::newRow("another port") << u"http://127.0.0.31:18472/offer/2.html"_qs << false;
        QTest::newRow("no port") << u"http://127.0.0.31/offer/2.html"_qs << false;
    }
    void filterOnDomainsWithPorts() {
        QFETCH(QString, item);
        QFETCH(bool, accepted);
        // A copy, so the tests that run later still see the shared domains.
        Settings settings = m_settings;
        settings.marketDomainA = u"127.0.0.31:18471"_qs;
        settings.marketDomainB = u"127.0.0.32:18472"_qs;
        QCOMPARE(IsOfferUrl(item, settings), accepted);
    }

    void import_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("addresses");
        const QByteArray a = Offer(1).toLatin1();
        const QByteArray b = Offer(2, u"market-b.vorlena.test"_qs).toLatin1();
        // The second domain comes first in the file and stays first in the result: order follows
        // the file, not the settings.
        QTest::newRow("two on one line, in order")
            << b + "," + a + "\r\n"
            << QStringList{Offer(2, u"market-b.vorlena.test"_qs), Offer(1)};
        QTest::newRow("quoted address") << "\"" + a + "\"\r\n" << QStringList{Offer(1)};
        // With the mark left on it the first item would not begin with "http" and would be
        // filtered out, leaving one address instead of two.
        QTest::newRow("BOM-led first item kept")
            << "\xef\xbb\xbf" + a + "\r\n" + a << QStringList{Offer(1), Offer(1)};
        QTest::newRow("duplicates kept")
            << a + "\n" + a + "\n" + a << QStringList{Offer(1), Offer(1), Offer(1)};
        QTest::newRow("unquoted comma splits")
            << QByteArray("http://market-a.vorlena.test/x,offer/1.html") << QStringList{};
        QTest::newRow("empty file") << QByteArray() << QStringList{};
        QTest::newRow("nothing valid")
            << QByteArray("hello\r\nHTTP://market-a.vorlena.test/offer/1.html") << QStringList{};
    }
    void import() {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, addresses);
        RecordingPrompts prompts;
        const QString path = WriteFile(bytes);
        QVERIFY(!path.isEmpty());
        QCOMPARE(ImportUrlList(path, m_settings, prompts).addresses, addresses);
        // Rejected items and empty results are not reported to the user.
        QCOMPARE(prompts.shown, QStringList{});
    }

    // ImportUrlList turns a read failure into an empty list without a message. A caller that must
    // tell the two apart needs ReadUrlListFile, checked further down.
    void unreadableFileGivesAnEmptyList() {
        RecordingPrompts prompts;
        QCOMPARE(ImportUrlList(m_dir.filePath(u"missing.txt"_qs), m_settings, prompts).Count(), 0);
        QCOMPARE(prompts.shown, QStringList{});
    }

    void cap_data() {
        QTest::addColumn<int>("valid");
        QTest::addColumn<bool>("withRejected");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("capMessage");
        QTest::newRow("199") << 199 << false << 199 << false;
        // The message comes with the 200th accepted address, even when nothing follows it.
        QTest::newRow("200 exactly") << 200 << false << 200 << true;
        // Rejected items do not use up the limit: 400 lines are read for 200 addresses.
        QTest::newRow("200 among rejected lines") << 200 << true << 200 << true;
        QTest::newRow("250") << 250 << false << 200 << true;
    }
    void cap() {
        QFETCH(int, valid);
        QFETCH(bool, withRejected);
        QFETCH(int, count);
        QFETCH(bool, capMessage);
        RecordingPrompts prompts;
        // Built from decoded text and kept by the test, so that what remains unread can be looked
        // at after collecting.
        UrlListReader reader(DecodeCodePage936(OfferLines(valid, withRejected)));
        const BatchUrlList list = CollectOfferUrls(reader, m_settings, prompts);
        QCOMPARE(list.Count(), count);
        QCOMPARE(list.addresses.first(), Offer(1));
        // Together with the first address and the count this shows that the earliest addresses are
        // kept: with 250 in the file the last one is number 200.
        QCOMPARE(list.addresses.last(), Offer(count));
        QCOMPARE(prompts.shown, capMessage
                                    ? QStringList{u"最多导入商品网址200条，其余的不再导入"_qs}
                                    : QStringList{});
        // Reading stopped right after the 200th accepted item: the next item is still there.
        if (valid > 200)
            QCOMPARE(reader.ReadItem(), Offer(201));
        else if (!withRejected)
            QVERIFY(reader.AtEnd());
    }

    void readsInPiecesAsTheWholeTextDoes_data() {
        QTest::addColumn<QByteArray>("bytes");
        // How many bytes the reader is told to take from the device at a time. The items must not
        // depend on it.
        QTest::addColumn<qint64>("pieceBytes");
        // Two-byte characters everywhere, so piece ends fall inside them.
        const QByteArray chinese = EncodeCodePage936(u"商品网址，类目"_qs);
        QByteArray mixed;
        for (int i = 0; i < 30000; ++i)
            mixed += chinese + (i % 7 == 0 ? "\r\n" : "") + Offer(i).toLatin1() + ",";
        QTest::newRow("lines and commas") << mixed << qint64(64 * 1024);
        // Over a megabyte with no byte below 0x40: no comma, line break or space to cut at.
        QByteArray run;
        // A repeat is 17 bytes: seven two-byte characters, two letters and the lead byte 0x81.
        // That lead byte takes the first byte of the next repeat as its partner, so the pairing
        // shifts and a single byte does not tell where a character starts. As 65536 = 17 × 3855 +
        // 1, successive multiples of 64 KB also fall one byte further into the repeat.
        while (run.size() < 1300 * 1024)
            run += chinese + "ab\x81";
        QTest::newRow("one long undelimited run") << run + "\r\n" + run << qint64(64 * 1024);
        // The last byte asks for a second one that never comes. The reader must not wait for it,
        // and must end with the same items as for the whole text.
        QTest::newRow("lead byte at the very end") << mixed + "\x81" << qint64(64 * 1024);
        // A piece end at every byte of a short list: inside characters, quotes and CR LF.
        const QByteArray quoted = EncodeCodePage936(
            u" \"商品, 网址\"尾,类目\r\n\r\n\"未闭合\n,"_qs + Offer(1) + u"\r"_qs + u"，末"_qs);
        // With 1-byte pieces every two-byte character arrives in halves. The sizes 2, 3 and 5 move
        // the split to other places in the same text.
        for (const qint64 piece : {1, 2, 3, 5})
            QTest::newRow(qPrintable(u"pieces of %1 bytes"_qs.arg(piece))) << quoted << piece;
    }
    void readsInPiecesAsTheWholeTextDoes() {
        QFETCH(QByteArray, bytes);
        QFETCH(qint64, pieceBytes);
        // QBuffer works on `bytes` itself and does not copy it, so `bytes` has to outlive the
        // buffer, and the buffer the reader below.
        QBuffer buffer(&bytes);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        UrlListReader reader(buffer, pieceBytes);
        QStringList items;
        while (!reader.AtEnd())
            items << reader.ReadItem();
        const QStringList whole = ReadUrlListItems(bytes);
        // The sizes come first, so an item lost or split at a piece end shows up as two differing
        // counts.
        QCOMPARE(items.size(), whole.size());
        QVERIFY(items == whole);
    }

    void hugeFileStopsAtTheCap() {
        // 200 addresses, then a log file's worth of lines: nothing after the cap is read.
        const QByteArray head = OfferLines(250, true);
        // The cast makes the product 64-bit: 4 × 1024³ is 2³² and would overflow an int. The head
        // is about 20 KB, so the 200th address comes early.
        EndlessList file(head, "2024-01-01 12:00:00 GET /index.html 200\r\n",
                         qint64(4) * 1024 * 1024 * 1024);
        UrlListReader reader(file);
        RecordingPrompts prompts;
        const BatchUrlList list = CollectOfferUrls(reader, m_settings, prompts);
        QCOMPARE(list.Count(), 200);
        QCOMPARE(list.addresses.last(), Offer(200));
        // 1 MB leaves room for pieces read ahead of the current item, yet is a tiny part of the 4
        // GB on offer.
        QVERIFY2(file.handedOut() < 1024 * 1024, qPrintable(QString::number(file.handedOut())));
    }

    void hugeFileWithoutAddressesIsReadInBoundedPieces() {
        // Ends by itself after 16 MB; memory stays at a piece or two whatever the size.
        EndlessList file(QByteArray(), "2024-01-01 12:00:00 GET /index.html 200\r\n",
                         qint64(16) * 1024 * 1024);
        UrlListReader reader(file);
        RecordingPrompts prompts;
        QCOMPARE(CollectOfferUrls(reader, m_settings, prompts).Count(), 0);
        // Equality shows that the search went on to the very end, since no accepted address gave
        // it a reason to stop.
        QCOMPARE(file.handedOut(), qint64(16) * 1024 * 1024);
    }

    void overlongItemIsNotKept() {
        // A line without end is read to its end, not kept whole, and is no address.
        const QByteArray head = Offer(1).toLatin1() + "\r\n" + Offer(2).toLatin1();
        // The repeated "x" holds no separator, so address 2 and everything after it form one item.
        EndlessList file(head, "x", qint64(8) * 1024 * 1024);
        UrlListReader reader(file);
        QCOMPARE(reader.ReadItem(), Offer(1));
        // The overlong item comes back empty instead of being skipped, so it still counts as one
        // read.
        QCOMPARE(reader.ReadItem(), QString()); // address 2 with 8 MB more on its line
        QVERIFY(reader.AtEnd());
        // Padded with "1" to exactly 65536 characters, the longest item that is still returned.
        const QString longest =
            u"http://market-a.vorlena.test/offer/"_qs.leftJustified(65536, u'1');
        QCOMPARE(UrlListReader(longest + u",x"_qs).ReadItem(), longest);
        // One character more, 65537, gives an empty item and not a shortened one: a cut address
        // could still look valid and name another offer.
        QCOMPARE(UrlListReader(longest + u"1,x"_qs).ReadItem(), QString());
    }

    // A file that cannot be read and a file without addresses are different answers here: the
    // first gives a false result, the second a true one holding an empty list.
    void unreadableFileIsNoList() {
        RecordingPrompts prompts;
        QVERIFY(!ReadUrlListFile(m_dir.filePath(u"missing.txt"_qs), m_settings, prompts));
        QVERIFY(ReadUrlListFile(WriteFile(QByteArray()), m_settings, prompts));
    }

    void chooseFile_data() {
        QTest::addColumn<QStringList>("picks");  // one per run; empty: cancelled
        QTest::addColumn<QStringList>("goesOn"); // per run: the name, or empty when it ends
        QTest::newRow("txt") << QStringList{u"/home/u/list.txt"_qs}
                             << QStringList{u"/home/u/list.txt"_qs};
        // The name is searched for ".txt" in small letters. Without it the run ends and nobody is
        // told why.
        QTest::newRow(".TXT ends silently")
            << QStringList{u"/home/u/LIST.TXT"_qs} << QStringList{QString()};
        // The text may stand anywhere in the name, not just at its end.
        QTest::newRow(".txt anywhere")
            << QStringList{u"/home/u/a.txt.bak"_qs} << QStringList{u"/home/u/a.txt.bak"_qs};
        QTest::newRow("cancel at first run") << QStringList{QString()} << QStringList{QString()};
        // The chooser's earlier pick outlives the run, so cancelling the second time goes on with
        // it.
        QTest::newRow("cancel keeps the earlier file")
            << QStringList{u"/home/u/list.txt"_qs, QString()}
            << QStringList{u"/home/u/list.txt"_qs, u"/home/u/list.txt"_qs};
        // LIST.TXT is remembered although it ended the first run. Cancelling brings it back, and
        // it fails the same check again.
        QTest::newRow("cancel keeps an earlier .TXT")
            << QStringList{u"/home/u/LIST.TXT"_qs, QString()} << QStringList{QString(), QString()};
    }
    void chooseFile() {
        QFETCH(QStringList, picks);
        QFETCH(QStringList, goesOn);
        // One chooser serves all runs of a row, because the earlier pick is carried from run to
        // run in it.
        ScriptedFileChooser files;
        files.next = picks;
        QStringList results;
        for (qsizetype run = 0; run < picks.size(); ++run)
            results << ChooseUrlListFile(files).value_or(QString());
        QCOMPARE(results, goesOn);
        // value(0) gives an empty string if no filter was recorded, so the comparison fails
        // cleanly instead of reading past the end.
        QCOMPARE(files.filters.value(0), u"商品网址文件(*.txt)|*.txt"_qs);
    }
};

// Needs no display: the test runs on a QCoreApplication. The .moc file is included because the
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(UrlListImportTest)
#include "UrlListImportTest.moc"
