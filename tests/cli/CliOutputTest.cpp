/*
 * Checks the command line's output layer in memory: what Console, the prompts and the progress
 * printer write is compared with two buffers, and the JSON texts are parsed back field by field.
 * Each test that needs a console builds its own CaughtConsole, so no output carries over from one
 * test or row to the next. A slot ending in _data fills the table for the slot of the same name,
 * which Qt Test then runs once per row.
 */
#include "cli/BatchProgressPrinter.h"
#include "cli/Console.h"
#include "cli/JsonOutput.h"
#include "cli/StderrPrompts.h"

#include <QBuffer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>
#include <QTest>

namespace {

// Member order matters: the buffers point at the byte arrays and the console is built on the
// buffers, so each is constructed after what it uses and destroyed before it.
struct CaughtConsole {
    QByteArray out;
    QByteArray error;
    QBuffer outBuffer{&out};
    QBuffer errorBuffer{&error};
    Console console;

    explicit CaughtConsole(bool terminal)
        : console(outBuffer, errorBuffer, terminal) {
        // The console receives the buffers still closed. A QBuffer refuses writes until it is
        // open, so nothing may be printed before this point.
        outBuffer.open(QIODevice::WriteOnly);
        errorBuffer.open(QIODevice::WriteOnly);
    }
};

const QString kFirst = QStringLiteral("共查询3个商品，正在查询第1个商品");
const QString kSecond = QStringLiteral("共查询3个商品，正在查询第2个商品");
const QString kClosing = QStringLiteral("查询完成，正在输出到Excel，请稍候...");

} // namespace

class CliOutputTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void consoleWritesUtf8() {
        CaughtConsole caught(false);
        caught.console.Out(QStringLiteral("商品名：€𝄞\n"));
        caught.console.Error(QStringLiteral("类目"));
        // The expected bytes are spelled out, so no conversion on the test's side can hide an
        // error. The last character is a surrogate pair in the QString and must come out as one
        // four-byte sequence, f0 9d 84 9e.
        QCOMPARE(caught.out, QByteArray("\xe5\x95\x86\xe5\x93\x81\xe5\x90\x8d\xef\xbc\x9a"
                                        "\xe2\x82\xac\xf0\x9d\x84\x9e\n"));
        QCOMPARE(caught.error, QByteArray("\xe7\xb1\xbb\xe7\x9b\xae"));
    }

    void terminalSafeText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("safe");
        QTest::newRow("plain") << u"商品名：耳机 a-b"_qs << u"商品名：耳机 a-b"_qs;
        // Each control character becomes one U+FFFD and the rest stays readable: ESC and BEL are
        // replaced, "]0;owned" is kept as plain text.
        QTest::newRow("window title") << u"\x1b]0;owned\x07x"_qs << u"\ufffd]0;owned\ufffdx"_qs;
        QTest::newRow("clear screen") << u"\x1b[2J"_qs << u"\ufffd[2J"_qs;
        QTest::newRow("C1 control sequence introducer") << u"a\u009b"
                                                           "31m"_qs
                                                        << u"a\ufffd"
                                                           "31m"_qs;
        // The literal is split because a \x escape takes in every hexadecimal digit that follows,
        // and b is one.
        QTest::newRow("DEL") << u"a\x7f"
                                "b"_qs
                             << u"a\ufffd"
                                "b"_qs;
        QTest::newRow("line breaks inside page text") << u"a\r\nb"_qs << u"a\ufffd\ufffdb"_qs;
        QTest::newRow("NUL and tab") << u"a"_qs + QChar(0) + u"\tb" << u"a\ufffd\ufffdb"_qs;
        QTest::newRow("just past C1") << u"\u00a0\u00ff"_qs << u"\u00a0\u00ff"_qs;
    }
    void terminalSafeText() {
        QFETCH(QString, text);
        QFETCH(QString, safe);
        QCOMPARE(TerminalSafeText(text), safe);
    }

    void promptsGoToStandardErrorAndAnswerCancel() {
        CaughtConsole caught(false);
        StderrPrompts prompts(caught.console);
        prompts.Inform(QStringLiteral("最多导入商品网址200条，其余的不再导入"));
        // Confirm has nobody to ask: it prints the question like a notice and answers false.
        QVERIFY(!prompts.Confirm(QStringLiteral("已有最新版本,请下载更新")));
        QCOMPARE(QString::fromUtf8(caught.error),
                 u"vorlena-lookup: 最多导入商品网址200条，其余的不再导入\n"
                 u"vorlena-lookup: 已有最新版本,请下载更新\n");
        QVERIFY(caught.out.isEmpty());
    }

    void progressTextsOneALineWithoutATerminal() {
        CaughtConsole caught(false);
        {
            // The block ends the printer's life before the comparison, so anything its destructor
            // wrote, even an empty line, would show up as a difference.
            BatchProgressPrinter progress(caught.console, 3);
            progress.Show(kFirst);
            progress.Show(kSecond);
            progress.Show(kClosing);
        }
        QCOMPARE(QString::fromUtf8(caught.error), u"vorlena-lookup: " + kFirst +
                                                      u"\nvorlena-lookup: " + kSecond +
                                                      u"\nvorlena-lookup: " + kClosing + u'\n');
    }

    void progressBarRedrawsOneLineOnATerminal() {
        CaughtConsole caught(true);
        {
            // The closing line break appears only once the printer is destroyed, since the redraws
            // have none between them. Comparing inside the block would miss it.
            BatchProgressPrinter progress(caught.console, 3);
            progress.Show(kFirst);
            progress.Show(kSecond);
            // Only two of the three visited (the rule table said so): the bar says two.
            progress.Show(kClosing);
        }
        // Carriage return goes back to the first column and ESC [K erases to the end of the line,
        // so a shorter text leaves no tail of a longer one.
        const QString redraw = QStringLiteral("\r\x1b[K");
        // The bar counts finished items while the text names the one being started, so it trails
        // by one: 0, 1 and 2 of 3 fill 0, 8 and 16 of the 24 cells.
        QCOMPARE(QString::fromUtf8(caught.error),
                 redraw + BatchProgressPrinter::Bar(0, 3, 24) + u"  " + kFirst + redraw +
                     BatchProgressPrinter::Bar(1, 3, 24) + u"  " + kSecond + redraw +
                     BatchProgressPrinter::Bar(2, 3, 24) + u"  " + kClosing + u'\n');
    }

    // Cut to the terminal's width less one column, wide characters counted twice, so that a
    // long busy text never wraps and leaves old lines behind at each redraw.
    void progressLineCutToTheTerminalsWidth_data() {
        QTest::addColumn<int>("columns");
        QTest::addColumn<QString>("line");
        // The bar, its count and two spaces take 32 columns, the text the rest but the last.
        QTest::newRow("unknown width: whole")
            << 0 << u"[------------------------] 0/3  "_qs + kFirst;
        QTest::newRow("wide: whole") << 200 << u"[------------------------] 0/3  "_qs + kFirst;
        // 40 columns less one leave 39, and 7 after the 32 of the bar: three wide characters take
        // 6 and the digit 1.
        QTest::newRow("Chinese counted twice")
            << 40 << u"[------------------------] 0/3  共查询3"_qs;
        // 37 usable columns leave 5 for the text: two wide characters take 4, and the third would
        // need 2, so the last column stays unused.
        QTest::newRow("no half of a wide character")
            << 38 << u"[------------------------] 0/3  共查"_qs;
        // The cut applies to the bar too: 9 columns hold the bracket and 8 cells.
        QTest::newRow("narrower than the bar") << 10 << u"[--------"_qs;
    }
    void progressLineCutToTheTerminalsWidth() {
        QFETCH(int, columns);
        QFETCH(QString, line);
        CaughtConsole caught(true);
        caught.console.SetErrorColumns([columns] { return columns; });
        {
            BatchProgressPrinter progress(caught.console, 3);
            progress.Show(kFirst);
        }
        QCOMPARE(QString::fromUtf8(caught.error), u"\r\x1b[K" + line + u'\n');
    }

    void bar_data() {
        QTest::addColumn<int>("done");
        QTest::addColumn<int>("total");
        QTest::addColumn<QString>("bar");
        QTest::newRow("none") << 0 << 4 << "[--------] 0/4";
        QTest::newRow("half") << 2 << 4 << "[####----] 2/4";
        // 1 of 3 on 8 cells is 2.67, drawn as 2, so the bar never looks further along than the
        // work is.
        QTest::newRow("rounded down") << 1 << 3 << "[##------] 1/3";
        QTest::newRow("all") << 200 << 200 << "[########] 200/200";
        // A total of zero must give an empty bar and not a division by zero.
        QTest::newRow("empty list") << 0 << 0 << "[--------] 0/0";
    }
    void bar() {
        QFETCH(int, done);
        QFETCH(int, total);
        QFETCH(QString, bar);
        QCOMPARE(BatchProgressPrinter::Bar(done, total, 8), bar);
    }

    void queryJson_data() {
        QTest::addColumn<QString>("nameLine");
        QTest::addColumn<QString>("name");
        QTest::newRow("labelled") << "商品名：纯棉四件套"
                                  << "纯棉四件套";
        QTest::newRow("empty name") << "商品名："
                                    << "";
        // The label is taken off only at the start of the line; otherwise the whole line is the
        // name.
        QTest::newRow("label inside the name only") << "x商品名：y"
                                                    << "x商品名：y";
        QTest::newRow("quotes and control characters") << "商品名：\"a\"\\\t"
                                                       << "\"a\"\\\t";
        // UTF-8 cannot carry half a pair: it reads as U+FFFD, as in the workbook.
        const QChar high(char16_t(0xD83D));
        const QChar low(char16_t(0xDE00));
        // Low before high is no pair, so those two give two U+FFFD, while the real pair after them
        // survives as one character.
        QTest::newRow("lone surrogates")
            << u"商品名：a"_qs + high + u'b' + low + u'c' + low + high + u"\U0001F600"_qs + high
            << u"a\uFFFDb\uFFFDc\uFFFD\uFFFD\U0001F600\uFFFD"_qs;
    }
    void queryJson() {
        QFETCH(QString, nameLine);
        QFETCH(QString, name);
        SingleQueryResult result;
        result.nameLine = nameLine;
        result.categoryLine = QStringLiteral("商品类目：a==>b");
        result.identifier = QStringLiteral("123");
        result.found = true;
        const QString address = u"http://a.test/offer/1.html"_qs;
        const QByteArray json = QueryResultJson(result, address);
        QVERIFY(json.endsWith('\n'));
        // Exactly one line break, at the end: each result is one line, and control characters
        // inside values have to be escaped.
        QCOMPARE(json.count('\n'), 1);
        // Stateless makes a sequence cut off at the end count as an error instead of being held
        // back for a next call.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString decoded = utf8.decode(json);
        QVERIFY2(!utf8.hasError(), json.toHex().constData()); // well-formed UTF-8 throughout
        const QJsonObject object = QJsonDocument::fromJson(json).object();
        // QJsonObject returns its keys sorted, so the list is alphabetical; a missing or an
        // additional key fails here.
        QCOMPARE(object.keys(),
                 (QStringList{u"address"_qs, u"categoryLine"_qs, u"found"_qs, u"identifier"_qs,
                              u"name"_qs, u"nameLine"_qs, u"noPage"_qs}));
        // Null is not the same as absent: a missing key would read as undefined and fail.
        QVERIFY(object.value(u"noPage").isNull());
        QCOMPARE(object.value(u"address").toString(), address);
        QCOMPARE(object.value(u"name").toString(), name);
        // The expected line is rebuilt from the name because lone surrogates in the input come
        // back as U+FFFD.
        QCOMPARE(object.value(u"nameLine").toString(),
                 nameLine.startsWith(u"商品名：") ? u"商品名：" + name : nameLine);
        QCOMPARE(object.value(u"categoryLine").toString(), result.categoryLine);
        QCOMPARE(object.value(u"identifier").toString(), result.identifier);
        QCOMPARE(object.value(u"found"), QJsonValue(true));
    }

    void reportJson() {
        ReportOutcome outcome;
        outcome.accepted = false;
        outcome.message = QStringLiteral("没有提交成功，请再提交网址");
        outcome.offerId = QStringLiteral("42");
        outcome.lmid = QStringLiteral("a&b");
        const QJsonObject object = QJsonDocument::fromJson(ReportOutcomeJson(outcome)).object();
        QCOMPARE(object.keys(),
                 (QStringList{u"accepted"_qs, u"lmid"_qs, u"message"_qs, u"offerId"_qs}));
        // Compared as a JSON value, since toBool() would also give false for a missing or
        // non-boolean field.
        QCOMPARE(object.value(u"accepted"), QJsonValue(false));
        QCOMPARE(object.value(u"message").toString(), outcome.message);
        QCOMPARE(object.value(u"offerId").toString(), outcome.offerId);
        QCOMPARE(object.value(u"lmid").toString(), outcome.lmid);
    }
};

// Runs on QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(CliOutputTest)
#include "CliOutputTest.moc"
