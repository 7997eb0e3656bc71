/*
 * Checks how console output is routed, with no real terminal involved. A fake sink claims to be a
 * console or not and notes in a shared record whatever the stream hands it, as text or as raw
 * bytes. Each stream test writes UTF-8 or asks about escapes, then reads that record. The record
 * is declared before the stream, because the sink inside the stream holds a reference to it.
 */
#include "platform/ConsoleStream.h"

#include <QTest>

namespace {
struct Record {
    QStringList texts;
    QByteArray bytes;
    // Counts the calls to EnableEscapes, so a test can tell a remembered answer from a repeated
    // question.
    int escapeQuestions = 0;
};

class RecordingSink : public ConsoleSink {
public:
    RecordingSink(Record& record, bool console, bool escapes)
        : m_record(record)
        , m_console(console)
        , m_escapes(escapes) {}
    bool IsConsole() const override { return m_console; }
    bool WriteText(QStringView text) override {
        m_record.texts << text.toString();
        return true;
    }
    bool WriteBytes(QByteArrayView bytes) override {
        m_record.bytes += bytes;
        return true;
    }
    bool EnableEscapes() override {
        ++m_record.escapeQuestions;
        return m_escapes;
    }

private:
    Record& m_record;
    bool m_console;
    bool m_escapes;
};
} // namespace

class ConsoleStreamTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Only a terminal that says it can redraw a line gets the escapes that redraw it.
    void terminalRedraws_data() {
        QTest::addColumn<bool>("isTerminal");
        QTest::addColumn<QByteArray>("term");
        QTest::addColumn<bool>("redraws");
        QTest::newRow("xterm") << true << QByteArray("xterm-256color") << true;
        QTest::newRow("dumb") << true << QByteArray("dumb") << false;
        QTest::newRow("no TERM") << true << QByteArray() << false;
        QTest::newRow("a file") << false << QByteArray("xterm") << false;
    }
    void terminalRedraws() {
        QFETCH(bool, isTerminal);
        QFETCH(QByteArray, term);
        QFETCH(bool, redraws);
        QCOMPARE(TerminalRedraws(isTerminal, term), redraws);
    }

    // UTF-8 written in pieces, cut inside a character, reaches a console as whole characters.
    void consoleGetsWholeCharacters_data() {
        QTest::addColumn<int>("cut");
        // Six characters of three bytes each and a newline make 19 bytes, so the cuts run from 1
        // to 18. Cut 3 falls between two characters, cut 4 one byte into the second.
        const int length = int(u"商品名：耳机\n"_qs.toUtf8().size());
        for (int cut = 1; cut < length; ++cut)
            QTest::addRow("cut after byte %d", cut) << cut;
    }
    void consoleGetsWholeCharacters() {
        QFETCH(int, cut);
        Record record;
        ConsoleStream stream(std::make_unique<RecordingSink>(record, true, true));
        const QByteArray utf8 = u"商品名：耳机\n"_qs.toUtf8();
        // The full count is expected even when the piece ends inside a character: with cut 1 the
        // stream reports 1 byte taken, though no character is complete yet.
        QCOMPARE(stream.write(utf8.left(cut)), qint64(cut));
        QCOMPARE(stream.write(utf8.mid(cut)), qint64(utf8.size() - cut));
        // Joined first, since the number of pieces that reach the sink does not matter; a lost or
        // replaced character would still show.
        QCOMPARE(record.texts.join(QString()), u"商品名：耳机\n"_qs);
        QVERIFY(record.bytes.isEmpty());
    }

    // A first text that begins with U+FEFF (a product name can) is no byte-order mark.
    void consoleKeepsALeadingFeff() {
        Record record;
        ConsoleStream stream(std::make_unique<RecordingSink>(record, true, true));
        const QString first = u"\uFEFF耳机\n"_qs;
        stream.write(first.toUtf8());
        // A U+FEFF at the start of a later write must survive as well.
        stream.write(u"\uFEFF"_qs.toUtf8());
        QCOMPARE(record.texts.join(QString()), first + u"\uFEFF"_qs);
    }

    void fileOrPipeGetsTheBytesAsTheyAre() {
        Record record;
        ConsoleStream stream(std::make_unique<RecordingSink>(record, false, false));
        // The byte FF never occurs in valid UTF-8, so a detour through text would change it; the
        // mixed line ends would reveal newline translation.
        const QByteArray bytes = u"商品名：a\nb\r\n"_qs.toUtf8() + "\xFF";
        stream.write(bytes.left(4));
        stream.write(bytes.mid(4));
        QCOMPARE(record.bytes, bytes);
        QVERIFY(record.texts.isEmpty());
    }

    void escapesOnlyWhereAccepted_data() {
        QTest::addColumn<bool>("accepted");
        QTest::newRow("accepted") << true;
        QTest::newRow("refused") << false;
    }
    void escapesOnlyWhereAccepted() {
        QFETCH(bool, accepted);
        Record record;
        ConsoleStream stream(std::make_unique<RecordingSink>(record, true, accepted));
        QCOMPARE(stream.AcceptsEscapes(), accepted);
        // Asked twice on purpose: the second answer must be the same without reaching the sink
        // again, also when it was a refusal.
        QCOMPARE(stream.AcceptsEscapes(), accepted);
        QCOMPARE(record.escapeQuestions, 1);
    }
};

QTEST_GUILESS_MAIN(ConsoleStreamTest)
#include "ConsoleStreamTest.moc"
