#include "cli/BatchOutputFile.h"

#include "platform/ReplaceFile.h"
#include "support/SpecialFiles.h"
#include "support/WholeFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Everything in `folder`, hidden entries too.
QStringList Entries(const QString& folder) {
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                               QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

} // namespace

class BatchOutputFileTest : public QObject {
    Q_OBJECT

    QString Path(const QTemporaryDir& dir, const char* name) const {
        return dir.filePath(QString::fromUtf8(name));
    }

private Q_SLOTS:
    // What --output must not be is said before any fetch, and no scratch folder is left.
    void refusesBeforeAnyFetch_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("usage");
        QTest::newRow("folder") << "folder"
                                << "--output names a folder: " << true;
        QTest::newRow("circle of links") << "circle"
                                         << "--output leads into a circle of links: " << true;
        QTest::newRow("pipe") << "pipe"
                              << "--output names something that is no plain file: " << true;
        QTest::newRow("the URL list through a link") << "list"
                                                     << "--output names the URL list " << true;
        QTest::newRow("missing folder") << "missing"
                                        << "--output names a folder that does not exist: " << true;
        // The system is at fault, not the request.
        QTest::newRow("folder that takes no file") << "read-only"
                                                   << "cannot write in " << false;
    }
    void refusesBeforeAnyFetch() {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        QFETCH(bool, usage);
        QTemporaryDir dir;
        QString output = Path(dir, "结果.xlsx");
        const QString list = Path(dir, "网址.txt");
        QVERIFY(WriteWholeFile(list, "http://m.test/offer/1.html\n"));
        if (kind == u"folder") {
            QVERIFY(QDir(dir.path()).mkdir(u"结果.xlsx"_qs));
        } else if (kind == u"circle") {
#ifndef Q_OS_UNIX
            QSKIP("links are a Unix system's here");
#endif
            QVERIFY(QFile::link(u"loop.xlsx"_qs, output));
            QVERIFY(QFile::link(u"结果.xlsx"_qs, Path(dir, "loop.xlsx")));
        } else if (kind == u"pipe") {
            if (!MakePipe(output))
                QSKIP("no named pipes on this system");
        } else if (kind == u"list") {
#ifndef Q_OS_UNIX
            QSKIP("links are a Unix system's here");
#endif
            QVERIFY(QFile::link(list, output));
        } else if (kind == u"missing") {
            output = Path(dir, "reports/结果.xlsx");
        }
        ReadOnlyFolder readOnly;
        if (kind == u"read-only") {
            if (const QString why = readOnly.Make(dir.path()); !why.isEmpty())
                QSKIP(qPrintable(u"no read-only folder: "_qs + why));
        }
        const QStringList before = Entries(dir.path());

        BatchOutputFile file(Path(dir, "documents"), output);
        const auto refusal = file.Prepare(list);
        QVERIFY(refusal);
        QVERIFY2(refusal->message.startsWith(message), qPrintable(refusal->message));
        QCOMPARE(refusal->usage, usage);
        QCOMPARE(Entries(dir.path()), before);
    }

    // Without --output the rows stay where the spreadsheet wrote them in the documents
    // folder; with it, they are written in a scratch folder beside the file and take its
    // place in one step, through a link to it, with its rights; the scratch folder goes.
    void placesTheRowsWhereTheyWereAskedFor() {
        QTemporaryDir dir;
        BatchOutputFile documents(Path(dir, "documents"), QString());
        QVERIFY(!documents.Prepare(QString()));
        QCOMPARE(documents.WriteFolder(), Path(dir, "documents"));
        QVERIFY(!documents.Csv());

        const QString target = Path(dir, "reports/结果.csv");
        QVERIFY(QDir(dir.path()).mkpath(u"reports"_qs));
        QVERIFY(WriteWholeFile(target, "old rows"));
        const auto rights = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
        QVERIFY(QFile::setPermissions(target, rights));
        QString named = target;
#ifdef Q_OS_UNIX
        named = Path(dir, "latest.csv");
        QVERIFY(QFile::link(target, named));
#endif
        {
            BatchOutputFile output(Path(dir, "documents"), named);
            QVERIFY(!output.Prepare(QString()));
            QVERIFY(output.Csv());
            QCOMPARE(QFileInfo(output.WriteFolder()).absolutePath(), Path(dir, "reports"));
            QCOMPARE(output.IntendedFolder(), Path(dir, "reports"));
            const QString written = QDir(output.WriteFolder()).filePath(u"rows.csv"_qs);
            QVERIFY(WriteWholeFile(written, "new rows"));

            const BatchOutputFile::Placed placed = output.Place(written, false);
            QVERIFY2(!placed.trouble, qPrintable(placed.trouble.value_or(QString())));
            QCOMPARE(placed.path, target);
            QCOMPARE(placed.shown, named);
            QCOMPARE(placed.listBeside, named);
        }
        QCOMPARE(ReadWholeFile(target), QByteArray("new rows"));
        QCOMPARE(QFileInfo(named).isSymLink(), named != target);
#ifdef Q_OS_UNIX
        QCOMPARE(QFileInfo(target).permissions() &
                     (rights | QFileDevice::ReadGroup | QFileDevice::ReadOther),
                 rights);
#endif
        QCOMPARE(Entries(Path(dir, "reports")), QStringList{u"结果.csv"_qs});
    }

    // The spreadsheet fell back to the temporary folder: rows that can still take the
    // file's place do; without --output they stay there, and that is said.
    void rowsInTheTemporaryFolder_data() {
        QTest::addColumn<bool>("withOutput");
        QTest::newRow("--output") << true;
        QTest::newRow("documents folder") << false;
    }
    void rowsInTheTemporaryFolder() {
        QFETCH(bool, withOutput);
        QTemporaryDir dir;
        QTemporaryDir fallback(Path(dir, "tmp-XXXXXX"));
        const QString target = Path(dir, "结果.xlsx");
        BatchOutputFile output(Path(dir, "documents"), withOutput ? target : QString());
        QVERIFY(!output.Prepare(QString()));
        const QString written = fallback.filePath(u"商品类目查询_1.xlsx"_qs);
        QVERIFY(WriteWholeFile(written, "rows"));

        const BatchOutputFile::Placed placed = output.Place(written, true);
        if (withOutput) {
            QVERIFY2(!placed.trouble, qPrintable(placed.trouble.value_or(QString())));
            QCOMPARE(placed.path, target);
            QCOMPARE(ReadWholeFile(target), QByteArray("rows"));
            return;
        }
        QVERIFY(placed.trouble);
        QCOMPARE(*placed.trouble, u"cannot write in "_qs +
                                      QDir::toNativeSeparators(Path(dir, "documents")) +
                                      u"; the rows are in " + QDir::toNativeSeparators(written));
        QCOMPARE(placed.path, written);
        QCOMPARE(placed.listBeside, written);
        QCOMPARE(ReadWholeFile(written), QByteArray("rows"));
    }

    // A file that must no longer be replaced keeps its rows; the new ones go beside it under
    // the first free name, never onto a file or through a link that is there.
    void keepsTheRowsBesideUnderAFreeName() {
        QTemporaryDir dir;
        const QString target = Path(dir, "结果.xlsx");
        QVERIFY(WriteWholeFile(target, "old rows"));
#ifdef Q_OS_UNIX
        const QString beside = Path(dir, "结果 (new 3).xlsx");
#else
        const QString beside = Path(dir, "结果 (new 2).xlsx");
#endif
        {
            BatchOutputFile output(Path(dir, "documents"), target);
            QVERIFY(!output.Prepare(QString()));
            const QString written = QDir(output.WriteFolder()).filePath(u"rows.xlsx"_qs);
            QVERIFY(WriteWholeFile(written, "new rows"));
            // While the batch ran, the file was made read-only and the first names were taken.
            QVERIFY(QFile::setPermissions(target, QFileDevice::ReadOwner));
            QVERIFY(WriteWholeFile(Path(dir, "结果 (new).xlsx"), "someone's"));
#ifdef Q_OS_UNIX
            QVERIFY(QFile::link(Path(dir, "gone.xlsx"), Path(dir, "结果 (new 2).xlsx")));
#endif

            const BatchOutputFile::Placed placed = output.Place(written, false);
            QVERIFY(placed.trouble);
            QCOMPARE(*placed.trouble, u"--output names a read-only file: "_qs +
                                          QDir::toNativeSeparators(target) + u"; the rows are in " +
                                          QDir::toNativeSeparators(beside));
            QCOMPARE(placed.path, beside);
            QCOMPARE(placed.listBeside, beside);
        }
        QCOMPARE(ReadWholeFile(beside), QByteArray("new rows"));
        QCOMPARE(ReadWholeFile(target), QByteArray("old rows"));
        QCOMPARE(ReadWholeFile(Path(dir, "结果 (new).xlsx")), QByteArray("someone's"));
        QVERIFY(!QFileInfo::exists(Path(dir, "gone.xlsx")));
        QVERIFY2(!Entries(dir.path()).join(u'|').contains(u".vorlena-lookup-"),
                 qPrintable(Entries(dir.path()).join(u'|')));
    }

    // Rows of a run cut short never take a finished file's place, nor an unfinished one's.
    void unfinishedRowsGoBesideTheFile() {
        QTemporaryDir dir;
        const QString target = Path(dir, "结果.xlsx");
        QVERIFY(WriteWholeFile(target, "finished rows"));
        BatchOutputFile output(Path(dir, "documents"), target);
        QVERIFY(!output.Prepare(QString()));
        const QString first = QDir(output.WriteFolder()).filePath(u"a.xlsx"_qs);
        QVERIFY(WriteWholeFile(first, "first run"));
        QCOMPARE(output.PlaceUnfinished(first, false), Path(dir, "结果_未完成.xlsx"));
        const QString second = QDir(output.WriteFolder()).filePath(u"b.xlsx"_qs);
        QVERIFY(WriteWholeFile(second, "second run"));
        QCOMPARE(output.PlaceUnfinished(second, false),
                 Path(dir, "结果_未完成 (interrupted).xlsx"));
        QCOMPARE(ReadWholeFile(target), QByteArray("finished rows"));
        QCOMPARE(ReadWholeFile(Path(dir, "结果_未完成.xlsx")), QByteArray("first run"));
        QCOMPARE(ReadWholeFile(Path(dir, "结果_未完成 (interrupted).xlsx")),
                 QByteArray("second run"));
    }

    // Where no name beside the file takes the rows, the scratch folder keeps them after the
    // run instead of being removed with them.
    void rowsThatFindNoPlaceAreNotThrownAway() {
        QTemporaryDir dir;
        const QString target = Path(dir, "结果.xlsx");
        QVERIFY(WriteWholeFile(target, "old rows"));
        QString written;
        {
            BatchOutputFile output(Path(dir, "documents"), target);
            QVERIFY(!output.Prepare(QString()));
            written = QDir(output.WriteFolder()).filePath(u"rows.xlsx"_qs);
            QVERIFY(WriteWholeFile(written, "new rows"));
            QVERIFY(QFile::setPermissions(target, QFileDevice::ReadOwner));
            ReadOnlyFolder readOnly;
            if (const QString why = readOnly.Make(dir.path()); !why.isEmpty())
                QSKIP(qPrintable(u"no read-only folder: "_qs + why));
            const BatchOutputFile::Placed placed = output.Place(written, false);
            QVERIFY(placed.trouble);
            QCOMPARE(placed.path, written);
            QVERIFY(placed.listBeside.isEmpty());
            readOnly.Undo(); // the scratch folder could go now, but must not
        }
        QCOMPARE(ReadWholeFile(written), QByteArray("new rows"));
        QCOMPARE(ReadWholeFile(target), QByteArray("old rows"));
    }
};

QTEST_GUILESS_MAIN(BatchOutputFileTest)
#include "BatchOutputFileTest.moc"
