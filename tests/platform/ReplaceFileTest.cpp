/*
 * Runs the replacing, moving, link-following and removing functions on real files in temporary
 * folders, and checks both the returned result and what is on disk afterwards. A refusal is
 * usually followed by a look at the file that had to survive, since a false return alone would not
 * show that its data was kept. The first three tests and the last one share a single folder; the
 * tests between them make their own, which keeps data rows apart and lets some list exactly what
 * is left. Cases that need symbolic links, pipes or permission bits are compiled in or skipped by
 * platform.
 */
#include "platform/ReplaceFile.h"
#include "platform/FileKind.h"
#include "support/SpecialFiles.h"
#include "support/WholeFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>

class ReplaceFileTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // QTest runs the slots on one object, so this folder and its files last from one slot to the
    // next. A new name must not clash with those used by other slots, and "missing" and
    // "missing.txt" must never be created here.
    QString Path(const char* name) const { return m_dir.filePath(QString::fromUtf8(name)); }

private Q_SLOTS:
    void replacesInOneStep() {
        QVERIFY(WriteWholeFile(Path("new"), "new rows"));
        QVERIFY(WriteWholeFile(Path("target"), "old rows"));
        QVERIFY(ReplaceFileAtomically(Path("new"), Path("target")));
        QCOMPARE(ReadWholeFile(Path("target")), QByteArray("new rows"));
        // The source name has to be gone as well: the new file is moved into place, and a copy
        // would leave it behind.
        QVERIFY(!QFile::exists(Path("new")));
    }

    void failedReplaceKeepsTheTarget() {
        // Nothing to put there: a remove-then-rename would already have lost the old file.
        QVERIFY(WriteWholeFile(Path("kept"), "old rows"));
        QVERIFY(!ReplaceFileAtomically(Path("missing"), Path("kept")));
        QCOMPARE(ReadWholeFile(Path("kept")), QByteArray("old rows"));
    }

    void moveWithoutReplacingLeavesAnExistingFile() {
        QVERIFY(WriteWholeFile(Path("a"), "a"));
        QVERIFY(WriteWholeFile(Path("b"), "b"));
        QVERIFY(!MoveFileWithoutReplacing(Path("a"), Path("b")));
        QCOMPARE(ReadWholeFile(Path("b")), QByteArray("b"));
        // The source is the one that was just refused, so success here also shows that the refusal
        // left "a" in place. Only the target differs: "c" is still free.
        QVERIFY(MoveFileWithoutReplacing(Path("a"), Path("c")));
        QCOMPARE(ReadWholeFile(Path("c")), QByteArray("a"));
    }

#ifdef Q_OS_UNIX
    // The two rows differ in what an ordinary existence check says: one that follows links reports
    // nothing at the dangling link, although the name is taken.
    void moveWithoutReplacingNeverGoesThroughALink_data() {
        QTest::addColumn<bool>("dangling"); // the link leads nowhere
        QTest::newRow("dangling link") << true;
        QTest::newRow("link to a file") << false;
    }
    void moveWithoutReplacingNeverGoesThroughALink() {
        QFETCH(bool, dangling);
        // A fresh folder for each row, because both rows use the same file names and the second
        // could not create its link over the first one's.
        QTemporaryDir dir;
        const QString elsewhere = dir.filePath(u"elsewhere.xlsx"_qs);
        if (!dangling)
            QVERIFY(WriteWholeFile(elsewhere, "kept"));
        QVERIFY(QFile::link(elsewhere, dir.filePath(u"name (new).xlsx"_qs)));
        QVERIFY(WriteWholeFile(dir.filePath(u"rows"_qs), "rows"));
        // Checks the precondition of the move: the name counts as taken even in the dangling row,
        // where QFileInfo::exists would look at the target and answer false.
        QVERIFY(EntryExists(dir.filePath(u"name (new).xlsx"_qs)));

        QVERIFY(!MoveFileWithoutReplacing(dir.filePath(u"rows"_qs),
                                          dir.filePath(u"name (new).xlsx"_qs)));
        // In the dangling row the target must still not exist, in the other row it must still be
        // there, hence the negated flag.
        QCOMPARE(QFileInfo::exists(elsewhere), !dangling); // nothing written through the link
        if (!dangling)
            QCOMPARE(ReadWholeFile(elsewhere), QByteArray("kept"));
        // The link must remain a link, and the next check shows that the source was not used up by
        // the refused move.
        QVERIFY(QFileInfo(dir.filePath(u"name (new).xlsx"_qs)).isSymLink());
        QCOMPARE(ReadWholeFile(dir.filePath(u"rows"_qs)), QByteArray("rows"));
    }

    void followsLinksToTheFileTheyName() {
        QTemporaryDir dir;
        const QString file = dir.filePath(u"report.xlsx"_qs);
        QVERIFY(WriteWholeFile(file, "x"));
        QVERIFY(QFile::link(file, dir.filePath(u"one"_qs)));
        // A relative link text is resolved from the folder that holds the link, not from the
        // working directory. The chain is two, then one, then report.xlsx.
        QVERIFY(QFile::link(u"one"_qs, dir.filePath(u"two"_qs))); // relative, to a link
        QVERIFY(QFile::link(dir.filePath(u"gone.xlsx"_qs), dir.filePath(u"dangling"_qs)));
        // A link can be made before its target exists, which is what allows the two links to point
        // at each other.
        QVERIFY(QFile::link(u"loop-b"_qs, dir.filePath(u"loop-a"_qs)));
        QVERIFY(QFile::link(u"loop-a"_qs, dir.filePath(u"loop-b"_qs)));

        // A path that is no link comes back unchanged, whether or not a file is there. A chain
        // gives its last name, and a dangling link gives the name it leads to, though no file has
        // it. Only the loop has no end to report and gives an empty string.
        QCOMPARE(FollowSymbolicLinks(file), file);
        QCOMPARE(FollowSymbolicLinks(dir.filePath(u"two"_qs)), file);
        QCOMPARE(FollowSymbolicLinks(dir.filePath(u"dangling"_qs)), dir.filePath(u"gone.xlsx"_qs));
        QCOMPARE(FollowSymbolicLinks(dir.filePath(u"missing"_qs)), dir.filePath(u"missing"_qs));
        QCOMPARE(FollowSymbolicLinks(dir.filePath(u"loop-a"_qs)), QString());
    }

    void countsHardLinks() {
        QTemporaryDir dir;
        QVERIFY(WriteWholeFile(dir.filePath(u"a"_qs), "x"));
        QCOMPARE(HardLinkCount(dir.filePath(u"a"_qs)), 1);
        std::error_code error;
        // The overload with an error code reports failure through it and does not throw, so the
        // check below is what catches a file system without hard links.
        std::filesystem::create_hard_link(dir.filePath(u"a"_qs).toStdString(),
                                          dir.filePath(u"b"_qs).toStdString(), error);
        QVERIFY(!error);
        // Both names now lead to the same file, so asking through "a" counts "b" too. A missing
        // file gives 0, which no existing name can have.
        QCOMPARE(HardLinkCount(dir.filePath(u"a"_qs)), 2);
        QCOMPARE(HardLinkCount(dir.filePath(u"missing"_qs)), 0);
    }

    void copiesAccessRights() {
        QTemporaryDir dir;
        QVERIFY(WriteWholeFile(dir.filePath(u"old"_qs), "x"));
        QVERIFY(WriteWholeFile(dir.filePath(u"new"_qs), "y"));
        const auto rights =
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
        QVERIFY(QFile::setPermissions(dir.filePath(u"old"_qs), rights));
        // The new file starts with more rights than the old one, so the copy has to take bits away
        // as well as set them. Merely adding the old rights would leave the group able to write
        // and others able to read.
        QVERIFY(QFile::setPermissions(dir.filePath(u"new"_qs),
                                      rights | QFileDevice::ReadOther | QFileDevice::WriteGroup));
        QVERIFY(CopyAccessRights(dir.filePath(u"old"_qs), dir.filePath(u"new"_qs)));
        // Qt also reports what the current user may do, in separate bits. The mask drops those and
        // leaves the nine owner, group and other bits for the comparison.
        const auto mask = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                          QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                          QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
        QCOMPARE(QFileInfo(dir.filePath(u"new"_qs)).permissions() & mask, rights);
        QVERIFY(!CopyAccessRights(dir.filePath(u"missing"_qs), dir.filePath(u"new"_qs)));
    }
#endif

    // A file of the program's own is replaced as a new file: whatever stood at its place is
    // replaced, never written through, so what a link led to keeps its text and its rights.
    void newFileReplacesWhatStoodThere_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("nothing") << "missing";
        QTest::newRow("plain file") << "plain";
        QTest::newRow("link to the user's file") << "link";
        QTest::newRow("link that leads nowhere") << "dangling";
        QTest::newRow("pipe") << "pipe";
    }
    void newFileReplacesWhatStoodThere() {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"client-cookies"_qs);
        const QString notes = dir.filePath(u"notes.txt"_qs);
        // Written for every row, also where no link leads to it, so that the checks at the end are
        // the same for all kinds.
        QVERIFY(WriteWholeFile(notes, "the user's notes"));
        const auto notesRights = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                 QFileDevice::ReadGroup | QFileDevice::ReadOther;
        // Set explicitly so that the result does not depend on the umask. They are wider than
        // owner-only, so narrowing the rights through the link instead of on the new file would
        // show.
        QVERIFY(QFile::setPermissions(notes, notesRights));
        if (kind == u"plain") {
            QVERIFY(WriteWholeFile(path, "old"));
        } else if (kind == u"link" || kind == u"dangling") {
#ifndef Q_OS_UNIX
            QSKIP("symbolic links need rights on Windows");
#endif
            // "gone" is never created. If the writer followed the dangling link, the file would
            // appear there, and the existence check further down would fail.
            QVERIFY(QFile::link(kind == u"link" ? notes : dir.filePath(u"gone"_qs), path));
        } else if (kind == u"pipe") {
            if (!MakePipe(path))
                QSKIP("named pipes with a file name are a Unix matter");
        }
        // The pieces are written one after the other with nothing between them: "a=1" and a line
        // break give the four bytes compared below.
        QVERIFY(ReplaceWithNewFile(path, {QByteArrayView("a=1"), QByteArrayView("\n")},
                                   NewFileRights::OwnerOnly));
        // The kind is checked before the content, because opening a pipe that had been left in
        // place could wait forever for a writer.
        QCOMPARE(KindOfEntry(path), FileKind::PlainFile);
        QCOMPARE(ReadWholeFile(path), QByteArray("a=1\n"));
        QCOMPARE(ReadWholeFile(notes), QByteArray("the user's notes"));
        QVERIFY(!QFileInfo::exists(dir.filePath(u"gone"_qs)));
#ifdef Q_OS_UNIX
        const auto mask = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                          QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                          QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
        QCOMPARE(QFile::permissions(notes) & mask, notesRights);
        QCOMPARE(QFile::permissions(path) & mask, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
#endif
        // Nothing but the two files is left.
        QCOMPARE(
            QDir(dir.path())
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            (QStringList{u"client-cookies"_qs, u"notes.txt"_qs}));
    }

    // A folder at the place is never replaced, and no half-written file stays beside it; nor
    // in a folder that takes no file.
    void newFileThatCannotGoInLeavesNothing_data() {
        QTest::addColumn<bool>("readOnly");
        QTest::newRow("folder at the place") << false;
        QTest::newRow("read-only folder") << true;
    }
    void newFileThatCannotGoInLeavesNothing() {
        QFETCH(bool, readOnly);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"copy"_qs);
        ReadOnlyFolder lockedDown;
        if (readOnly) {
            // The old file has to be there before the folder is locked, since no new file can be
            // made afterwards.
            QVERIFY(WriteWholeFile(path, "old"));
            if (const QString why = lockedDown.Make(dir.path()); !why.isEmpty())
                QSKIP(qPrintable(u"needs a folder that refuses new files: " + why));
        } else {
            QVERIFY(QDir().mkpath(path + u"/inside"));
        }
        QVERIFY(!ReplaceWithNewFile(path, {QByteArrayView("new")}, NewFileRights::OwnerOnly));
        // The rights come back before the remaining checks, as a failing check leaves the function
        // at once and a locked folder could not be emptied. The call also runs in the row where
        // Make was never used.
        lockedDown.Undo();
        QCOMPARE(KindOfEntry(path), readOnly ? FileKind::PlainFile : FileKind::Folder);
        if (readOnly)
            QCOMPARE(ReadWholeFile(path), QByteArray("old"));
        QCOMPARE(
            QDir(dir.path())
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            QStringList{u"copy"_qs});
    }

    // Removing what stands at a place never follows a link, at any depth, and changes nobody's
    // rights: a read-only file that a link inside leads to stays as it was.
    void removingAnEntryNeverFollowsLinks() {
#ifndef Q_OS_UNIX
        QSKIP("symbolic links need rights on Windows");
#else
        QTemporaryDir dir;
        const QString outside = dir.filePath(u"outside"_qs);
        QVERIFY(QDir().mkpath(outside));
        QVERIFY(WriteWholeFile(outside + u"/kept.txt", "kept"));
        // Without write permission for the owner, a removal that first made files writable through
        // the link would leave a trace in the rights checked below.
        QVERIFY(QFile::setPermissions(outside + u"/kept.txt", QFileDevice::ReadOwner));
        const QString place = dir.filePath(u"place"_qs);
        QVERIFY(QDir().mkpath(place + u"/deeper"));
        // One link sits a level down and leads to a file, the other sits at the top and leads to a
        // folder. Walking into the second would delete kept.txt.
        QVERIFY(QFile::link(outside + u"/kept.txt", place + u"/deeper/to-file"));
        QVERIFY(QFile::link(outside, place + u"/to-folder"));
        QVERIFY(MakePipe(place + u"/pipe"));
        QVERIFY(RemoveEntry(place));
        QCOMPARE(KindOfEntry(place), FileKind::Missing);
        QCOMPARE(ReadWholeFile(outside + u"/kept.txt"), QByteArray("kept"));
        // An empty set of permissions means that the owner's write bit is still off.
        QCOMPARE(QFile::permissions(outside + u"/kept.txt") & QFileDevice::WriteOwner,
                 QFileDevice::Permissions());
        // A link at the place goes, and the folder it leads to stays whole.
        QVERIFY(QFile::link(outside, place));
        QVERIFY(RemoveEntry(place));
        QCOMPARE(KindOfEntry(place), FileKind::Missing);
        QCOMPARE(ReadWholeFile(outside + u"/kept.txt"), QByteArray("kept"));
        QVERIFY(RemoveEntry(place)); // nothing there is nothing to remove
#endif
    }

    void sameFileThroughLinks() {
        // Both files hold the same text, so a comparison by content would wrongly call them the
        // same file.
        QVERIFY(WriteWholeFile(Path("list.txt"), "x"));
        QVERIFY(WriteWholeFile(Path("other.txt"), "x"));
        QVERIFY(IsSameExistingFile(Path("list.txt"), Path("list.txt")));
        // The same file under another spelling: the extra "/./" makes the path texts differ, so
        // comparing strings is not enough.
        QVERIFY(IsSameExistingFile(Path("list.txt"), m_dir.path() + u"/./list.txt"));
        QVERIFY(!IsSameExistingFile(Path("list.txt"), Path("other.txt")));
        QVERIFY(!IsSameExistingFile(Path("list.txt"), Path("missing.txt")));
#ifdef Q_OS_UNIX
        QVERIFY(QFile::link(Path("list.txt"), Path("symlink.xlsx")));
        QVERIFY(IsSameExistingFile(Path("list.txt"), Path("symlink.xlsx")));
        std::error_code error;
        // A hard link has no target to follow, so this case can only be recognised by the identity
        // of the file itself.
        std::filesystem::create_hard_link(Path("list.txt").toStdString(),
                                          Path("hardlink.xlsx").toStdString(), error);
        QVERIFY(!error);
        QVERIFY(IsSameExistingFile(Path("list.txt"), Path("hardlink.xlsx")));
#endif
    }
};

QTEST_GUILESS_MAIN(ReplaceFileTest)
#include "ReplaceFileTest.moc"
