/*
 * Checks how a file is read under a byte cap, how an entry's kind is told, and how its stamp and
 * rights come out. The tests share one temporary folder: they put what they need at the name x
 * there, and notes.txt serves as the target of a link. The folder outlives each test, so init()
 * clears x and writes notes.txt afresh before every test and every data row. No test depends on
 * what another left behind.
 */
#include "platform/PlainFile.h"
#include "platform/ReplaceFile.h"
#include "support/SpecialFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

namespace {

// The count compared is what QFile accepted; the bytes are flushed when the file closes on return,
// so callers can read the path straight after.
bool Write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

} // namespace

class PlainFileTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString Path(const char* name) const { return m_dir.filePath(QString::fromUtf8(name)); }

private Q_SLOTS:
    void init() {
        // x may be a file, link, pipe, folder or nothing, so neither result is checked. remove()
        // takes a link itself and leaves its target, but fails on a folder, which the next line
        // clears.
        QFile::remove(Path("x"));
        QDir(Path("x")).removeRecursively();
        QVERIFY(Write(Path("notes.txt"), "the user's notes"));
    }

    // Only a plain file is read; whatever else stands there is said by its kind and never
    // opened, so a pipe without a writer holds nobody up and a device gives no endless bytes.
    void onlyAPlainFileIsRead_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<PlainFileRead::Outcome>("outcome");
        QTest::addColumn<FileKind>("found");
        using O = PlainFileRead::Outcome;
        QTest::newRow("plain file") << "plain" << O::Read << FileKind::PlainFile;
        QTest::newRow("nothing") << "missing" << O::Missing << FileKind::Missing;
        QTest::newRow("folder") << "folder" << O::NotAPlainFile << FileKind::Folder;
        QTest::newRow("pipe") << "pipe" << O::NotAPlainFile << FileKind::Pipe;
        QTest::newRow("link to a file") << "link" << O::NotAPlainFile << FileKind::Link;
        // The entry itself is judged, not what it leads to: this row expects Link, while the same
        // device named directly in the last row gives Device.
        QTest::newRow("link to /dev/zero") << "zero" << O::NotAPlainFile << FileKind::Link;
        QTest::newRow("device") << "device" << O::NotAPlainFile << FileKind::Device;
    }
    void onlyAPlainFileIsRead() {
        QFETCH(QString, kind);
        QFETCH(PlainFileRead::Outcome, outcome);
        QFETCH(FileKind, found);
        QString path = Path("x");
        std::optional<PipeWriterGuard> writer;
        if (kind == u"plain") {
            QVERIFY(Write(path, "a=1\n"));
        } else if (kind == u"folder") {
            QVERIFY(QDir().mkpath(path));
        } else if (kind == u"pipe") {
            if (!MakePipe(path))
                QSKIP("named pipes with a file name are a Unix matter");
            writer.emplace(path);
        } else if (kind != u"missing") {
#ifndef Q_OS_UNIX
            QSKIP("symbolic links need rights on Windows, and devices have no file name there");
#endif
            if (kind == u"link")
                QVERIFY(QFile::link(Path("notes.txt"), path));
            else if (kind == u"zero")
                QVERIFY(QFile::link(u"/dev/zero"_qs, path));
            else
                path = u"/dev/zero"_qs;
        }
        const PlainFileRead read = ReadPlainFile(path, 1024, ReadPart::Whole);
        QCOMPARE(read.outcome, outcome);
        QCOMPARE(read.kind, found);
        // Only the plain row yields bytes, its 4 being well under the cap of 1024; every other
        // outcome must leave them empty.
        QCOMPARE(read.bytes,
                 outcome == PlainFileRead::Outcome::Read ? QByteArray("a=1\n") : QByteArray());
        if (writer)
            QCOMPARE(writer->Released(), 0); // nobody opened the pipe
    }

    // The cap holds on the bytes read, not on the size the system tells: a file of the
    // system's (size 0, yet text inside) is read no further.
    void capHoldsOnWhatIsRead_data() {
        QTest::addColumn<QString>("path");
        // An empty path tells the test to write its own file. One made here would be lost, as
        // init() removes x before the row runs.
        QTest::newRow("3 MB file") << QString();
#ifdef Q_OS_LINUX
        QTest::newRow("/proc file whose size says 0") << u"/proc/self/status"_qs;
#endif
    }
    void capHoldsOnWhatIsRead() {
        QFETCH(QString, path);
        if (path.isEmpty()) {
            path = Path("x");
            QByteArray bytes;
            for (int i = 0; bytes.size() < 3 * 1024 * 1024; ++i)
                bytes += "line " + QByteArray::number(i) + '\n';
            QVERIFY(Write(path, bytes));
        }
        // The same cap has two results: Whole refuses an oversized file and hands over nothing,
        // NewestEnd returns its last 100 bytes.
        const PlainFileRead whole = ReadPlainFile(path, 100, ReadPart::Whole);
        QCOMPARE(whole.outcome, PlainFileRead::Outcome::TooLarge);
        QVERIFY(whole.bytes.isEmpty());
        const PlainFileRead newest = ReadPlainFile(path, 100, ReadPart::NewestEnd);
        QCOMPARE(newest.outcome, PlainFileRead::Outcome::Read);
        QCOMPARE(newest.bytes.size(), 100);
        // The system makes its status text anew for each read, so exact bytes are compared only
        // for the file written above.
        if (path == Path("x")) {
            QVERIFY(newest.cut);
            QVERIFY(newest.bytes.endsWith('\n'));
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(newest.bytes, file.readAll().right(100));
        }
    }

    // Logins: reading can take a file's rights from everybody but its owner, on the open
    // file itself.
    void readingCanMakeTheFileTheOwnersAlone() {
#ifdef Q_OS_WIN
        QSKIP("NTFS has no such bits: the user's own folders keep others out");
#endif
        QVERIFY(Write(Path("x"), "a=1\n"));
        QVERIFY(QFile::setPermissions(Path("x"), QFile::ReadOwner | QFile::WriteOwner |
                                                     QFile::ReadGroup | QFile::ReadOther));
        const QFile::Permissions others = QFile::ReadGroup | QFile::ReadOther;
        QCOMPARE(ReadPlainFile(Path("x"), 1024, ReadPart::Whole).outcome,
                 PlainFileRead::Outcome::Read);
        // The mask leaves out the owner's bits, which permissions() reports as well. Reading
        // without the fourth argument must change no rights.
        QCOMPARE(QFile::permissions(Path("x")) & others, others);
        QCOMPARE(ReadPlainFile(Path("x"), 1024, ReadPart::Whole, ReadRights::OwnerOnly).outcome,
                 PlainFileRead::Outcome::Read);
        QCOMPARE(QFile::permissions(Path("x")) & others, QFile::Permissions());
    }

    // The stamp tells a file put in the place of another, and says nothing is there when so.
    void stampTellsAReplacedFile() {
        QCOMPARE(StampOfEntry(Path("x")), FileStamp());
        QVERIFY(Write(Path("x"), "a=1\n"));
        const FileStamp first = StampOfEntry(Path("x"));
        QCOMPARE(first.size, 4);
        QVERIFY(first.Modified().isValid());
        QCOMPARE(ReadPlainFile(Path("x"), 1024, ReadPart::Whole).stamp, first);
        QVERIFY(ReplaceWithNewFile(Path("x"), {QByteArrayView("b=2\n")},
                                   NewFileRights::AsTheFolderGives));
        // Both texts are 4 bytes long and may be written within one tick of the file clock, so
        // size and time might not tell them apart; the identity must.
        QVERIFY(StampOfEntry(Path("x")).identity != first.identity);
    }
};

QTEST_GUILESS_MAIN(PlainFileTest)
#include "PlainFileTest.moc"
