/*
 * Checks the file operations that put a finished file in its place: replacing a target, moving
 * only where nothing stands yet, and telling whether two paths lead to one file. Each test writes
 * small files into a shared temporary folder, makes the call, and reads the results back, after
 * refused calls too.
 */
#include "batch/ReplaceFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>

namespace {

bool Write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

QByteArray Read(const QString& path) {
    QFile file(path);
    // The marker keeps a file that cannot be opened apart from an empty one in the comparisons.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
}

} // namespace

class ReplaceFileTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // The folder lives as long as the test object, so files from one test are still there in the
    // next; each test therefore uses names of its own.
    QString Path(const char* name) const { return m_dir.filePath(QString::fromUtf8(name)); }

private Q_SLOTS:
    void replacesInOneStep() {
        QVERIFY(Write(Path("new"), "new rows"));
        QVERIFY(Write(Path("target"), "old rows"));
        QVERIFY(ReplaceFileAtomically(Path("new"), Path("target")));
        QCOMPARE(Read(Path("target")), QByteArray("new rows"));
        QVERIFY(!QFile::exists(Path("new")));
    }

    void failedReplaceKeepsTheTarget() {
        // Nothing to put there: a remove-then-rename would already have lost the old file.
        QVERIFY(Write(Path("kept"), "old rows"));
        QVERIFY(!ReplaceFileAtomically(Path("missing"), Path("kept")));
        QCOMPARE(Read(Path("kept")), QByteArray("old rows"));
    }

    void moveWithoutReplacingLeavesAnExistingFile() {
        QVERIFY(Write(Path("a"), "a"));
        QVERIFY(Write(Path("b"), "b"));
        QVERIFY(!MoveFileWithoutReplacing(Path("a"), Path("b")));
        QCOMPARE(Read(Path("b")), QByteArray("b"));
        // This succeeds only if the refused move above left its source in place.
        QVERIFY(MoveFileWithoutReplacing(Path("a"), Path("c")));
        QCOMPARE(Read(Path("c")), QByteArray("a"));
    }

    void sameFileThroughLinks() {
        QVERIFY(Write(Path("list.txt"), "x"));
        // The content equals that of list.txt, so comparing bytes would wrongly take the two for
        // one file.
        QVERIFY(Write(Path("other.txt"), "x"));
        QVERIFY(IsSameExistingFile(Path("list.txt"), Path("list.txt")));
        QVERIFY(IsSameExistingFile(Path("list.txt"), m_dir.path() + u"/./list.txt"));
        QVERIFY(!IsSameExistingFile(Path("list.txt"), Path("other.txt")));
        QVERIFY(!IsSameExistingFile(Path("list.txt"), Path("missing.txt")));
#ifdef Q_OS_UNIX
        QVERIFY(QFile::link(Path("list.txt"), Path("symlink.xlsx")));
        QVERIFY(IsSameExistingFile(Path("list.txt"), Path("symlink.xlsx")));
        std::error_code error;
        // A hard link is a second name with no target to resolve, so comparing resolved paths
        // would not find the match.
        std::filesystem::create_hard_link(Path("list.txt").toStdString(),
                                          Path("hardlink.xlsx").toStdString(), error);
        QVERIFY(!error);
        QVERIFY(IsSameExistingFile(Path("list.txt"), Path("hardlink.xlsx")));
#endif
    }
};

QTEST_GUILESS_MAIN(ReplaceFileTest)
#include "ReplaceFileTest.moc"
