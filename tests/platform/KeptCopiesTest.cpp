#include "platform/KeptCopies.h"
#include "platform/Shutdown.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

namespace {

const QUrl kAddress(QStringLiteral("http://127.0.0.1:9/soft/qomra/qomra_f2.txt?t=12413221"));
constexpr qint64 kMaxBytes = 4 * 1024 * 1024;

// A body that tells by itself whether it is whole: its writer, round and length up front,
// then bytes that follow from them.
QByteArray Body(int writer, int round) {
    const qsizetype length = 50000 + (writer * 7919 + round * 104729) % 600000;
    QByteArray body = QByteArray::number(writer) + ':' + QByteArray::number(round) + ':' +
                      QByteArray::number(length) + ':';
    while (body.size() < length)
        body += char('a' + (body.size() * 31 + writer + round) % 26);
    return body;
}

bool IsWhole(const QByteArray& body) {
    const QList<QByteArray> head = body.left(40).split(':');
    if (head.size() < 4)
        return false;
    return body == Body(head[0].toInt(), head[1].toInt());
}

// One process of the sharing test: stores and reads back `rounds` times, and prints how many
// reads found a copy that was not whole, through the class and straight from the file. A
// read that found the lock held too long on a busy machine finds nothing, which is allowed.
int Writer(const QString& folder, int writer, int rounds) {
    Shutdown shutdown;
    KeptCopies copies(folder, {kAddress}, kMaxBytes, shutdown);
    int bad = 0;
    for (int round = 0; round < rounds; ++round) {
        const QByteArray tag =
            '"' + QByteArray::number(writer) + '-' + QByteArray::number(round) + '"';
        copies.Store(kAddress, {tag, QByteArray(), Body(writer, round)});
        QFile file(copies.PathOf(kAddress));
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = file.readAll();
            if (!IsWhole(bytes.mid(bytes.indexOf("\n\n") + 2)))
                ++bad;
        }
        const std::optional<KeptCopy> read = copies.Load(kAddress);
        if (read && !IsWhole(read->body))
            ++bad;
    }
    std::printf("bad %d\n", bad);
    return 0;
}

} // namespace

class KeptCopiesTest : public QObject {
    Q_OBJECT
    Shutdown m_shutdown;

private Q_SLOTS:
    void storedCopyComesBack() {
        QTemporaryDir folder;
        KeptCopies copies(folder.filePath(u"kept"_qs), {kAddress}, kMaxBytes, m_shutdown);
        QVERIFY(!copies.Load(kAddress));
        QVERIFY(copies.Store(
            kAddress, {"\"a\"", "Tue, 01 Dec 2026 08:00:00 GMT", QByteArrayLiteral("5*i1d\0x#")}));
        const std::optional<KeptCopy> copy = copies.Load(kAddress);
        QVERIFY(copy);
        QCOMPARE(copy->etag, QByteArray("\"a\""));
        QCOMPARE(copy->lastModified, QByteArray("Tue, 01 Dec 2026 08:00:00 GMT"));
        QCOMPARE(copy->body, QByteArrayLiteral("5*i1d\0x#"));
        QVERIFY(copies.PathOf(kAddress).startsWith(folder.filePath(u"kept/qomra_f2.txt-"_qs)));
    }

    // Only what can be sent back as it came, for the addresses asked for, within the cap.
    void refusedCopies_data() {
        QTest::addColumn<QUrl>("address");
        QTest::addColumn<QByteArray>("etag");
        QTest::addColumn<QByteArray>("lastModified");
        QTest::addColumn<qsizetype>("length");
        QTest::newRow("no validator") << kAddress << QByteArray() << QByteArray() << qsizetype(5);
        QTest::newRow("line break in the tag")
            << kAddress << QByteArray("\"a\"\r\nX-Evil: 1") << QByteArray() << qsizetype(5);
        QTest::newRow("NUL in the date")
            << kAddress << QByteArray() << QByteArray("Tue\0", 4) << qsizetype(5);
        QTest::newRow("another address")
            << QUrl(u"http://127.0.0.1:9/soft/qomra/qomra_f1.txt?t=12413221"_qs)
            << QByteArray("\"a\"") << QByteArray() << qsizetype(5);
        QTest::newRow("over the cap")
            << kAddress << QByteArray("\"a\"") << QByteArray() << qsizetype(kMaxBytes + 1);
    }
    void refusedCopies() {
        QFETCH(QUrl, address);
        QFETCH(QByteArray, etag);
        QFETCH(QByteArray, lastModified);
        QFETCH(qsizetype, length);
        QTemporaryDir folder;
        KeptCopies copies(folder.filePath(u"kept"_qs), {kAddress}, kMaxBytes, m_shutdown);
        QVERIFY(!copies.Store(address, {etag, lastModified, QByteArray(length, 'x')}));
        QVERIFY(!copies.Load(address));
        QVERIFY(QDir(folder.filePath(u"kept"_qs)).entryList(QDir::Files).isEmpty());
    }

    // Processes that store and read the same copy at the same time: one writer at a time,
    // and every read finds a whole copy, never half of one.
    void processesShareOneCopy() {
        QTemporaryDir folder;
        const QString kept = folder.filePath(u"kept"_qs);
        std::vector<std::unique_ptr<QProcess>> writers;
        for (int writer = 0; writer < 4; ++writer) {
            writers.push_back(std::make_unique<QProcess>());
            writers.back()->start(QCoreApplication::applicationFilePath(),
                                  {u"--writer"_qs, kept, QString::number(writer), u"60"_qs});
        }
        for (const std::unique_ptr<QProcess>& writer : writers) {
            QVERIFY(writer->waitForFinished(120000));
            QCOMPARE(writer->exitCode(), 0);
            // Windows writes standard output in text mode: a line ends in CR LF there.
            QCOMPARE(writer->readAllStandardOutput().replace("\r\n", "\n"), QByteArray("bad 0\n"));
        }
        KeptCopies copies(kept, {kAddress}, kMaxBytes, m_shutdown);
        const std::optional<KeptCopy> last = copies.Load(kAddress);
        QVERIFY(last);
        QVERIFY(IsWhole(last->body));
        // Nothing but the copy and its lock file is left behind.
        QVERIFY(QDir(kept).entryList(QDir::Files | QDir::Hidden).size() <= 2);
    }
};

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    if (argc == 5 && qstrcmp(argv[1], "--writer") == 0)
        return Writer(QString::fromLocal8Bit(argv[2]), atoi(argv[3]), atoi(argv[4]));
    KeptCopiesTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "KeptCopiesTest.moc"
