#include "CategoryTable.h"

#include "lookup/CatalogueFiles.h"
#include "lookup/CategoryLookup.h"
#include "support/TestHttpServer.h"
#include "support/TestRig.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The exit code starts at -1, which no test expects, so a run that yielded nothing cannot pass for
// a success or a proper refusal.
struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};

// Blocks until the tool ends. A crash also yields -1, but then whatever it printed is kept for the
// failure message.
Run Tool(const QStringList& args) {
    QProcess process;
    process.start(QStringLiteral(VORLENA_CATALOGUE_TOOL), args);
    // False both when the tool could not be started and when it is still running after 60 s; in
    // the latter case the QProcess destructor kills it.
    if (!process.waitForFinished(60000))
        return {};
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

// An unreadable file looks like an empty one, so callers need a further check, such as a row
// count, before they trust a match.
QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Drops the parse error; sampleIsSound() is the test that examines it.
QList<CategoryRow> SampleRows() {
    return ParseCategoryTable(ReadFile(QStringLiteral(VORLENA_SAMPLE_CATALOGUE))).rows;
}

// The path as the user should see it, written independently of the client's formatting.
QString Formatted(QString path) {
    return path.replace(u"^"_qs, u"==>"_qs).replace(u"\\"_qs, u"、"_qs);
}

} // namespace

class CataloguePublisherTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sampleIsSound() {
        const CategoryTable table =
            ParseCategoryTable(ReadFile(QStringLiteral(VORLENA_SAMPLE_CATALOGUE)));
        QCOMPARE(table.error, QString());
        QVERIFY(table.rows.size() >= 300);
        int withBackslash = 0;
        // Three to five levels, counted as separators plus one: "A^B^C" has two separators and
        // three levels.
        for (const CategoryRow& row : table.rows) {
            const qsizetype levels = row.path.count(u'^') + 1;
            QVERIFY2(levels >= 3 && levels <= 5, qPrintable(row.path));
            withBackslash += row.path.contains(u'\\') ? 1 : 0;
        }
        QVERIFY(withBackslash > 0);
    }

    void publishedSampleResolvesThroughTheService() {
        QTemporaryDir out;
        QVERIFY(out.isValid());
        const Run published =
            Tool({u"publish"_qs, QStringLiteral(VORLENA_SAMPLE_CATALOGUE), out.path()});
        QVERIFY2(published.exitCode == 0, qPrintable(published.err));

        TestHttpServer service;
        QVERIFY(service.Listen());
        service.Route("/soft/qomra/qomra_f1.txt",
                      TestResponse::Ok(ReadFile(out.filePath(u"qomra_f1.txt"_qs))));
        service.Route("/soft/qomra/qomra_f2.txt",
                      TestResponse::Ok(ReadFile(out.filePath(u"qomra_f2.txt"_qs))));
        TestRig rig(TestSettings(service.BaseUrl()));

        const CatalogueTexts texts = FetchCatalogueFiles(rig.session);

        QVERIFY(texts.prefixText.endsWith(u'i'));
        const QList<CategoryRow> rows = SampleRows();
        QVERIFY(!rows.isEmpty());
        for (const CategoryRow& row : rows) {
            const CategoryLookup found =
                LookupCategoryPath(row.identifier, texts.prefixText, texts.categoryText);
            QVERIFY2(found.found, qPrintable(row.identifier));
            QCOMPARE(found.path, Formatted(row.path));
        }
        for (const QByteArray path : {"/soft/qomra/qomra_f1.txt", "/soft/qomra/qomra_f2.txt"}) {
            const QList<ReceivedRequest> requests = service.RequestsFor(path);
            QCOMPARE(requests.size(), 1);
            QCOMPARE(requests[0].query, QByteArrayLiteral("t=12413221"));
        }
    }

    void checkPrintsEveryIdentifierWithItsPath() {
        QTemporaryDir out;
        QVERIFY(out.isValid());
        QCOMPARE(
            Tool({u"publish"_qs, QStringLiteral(VORLENA_SAMPLE_CATALOGUE), out.path()}).exitCode,
            0);
        const Run check = Tool({u"check"_qs, out.path()});
        QVERIFY2(check.exitCode == 0, qPrintable(check.err));
        QStringList expected;
        QList<CategoryRow> rows = SampleRows();
        // Shorter identifiers first, then by character. For digits without leading zeros this is
        // numeric order: "9" comes before "10", which plain text order would reverse.
        std::stable_sort(rows.begin(), rows.end(), [](const CategoryRow& a, const CategoryRow& b) {
            return a.identifier.size() != b.identifier.size()
                       ? a.identifier.size() < b.identifier.size()
                       : a.identifier < b.identifier;
        });
        for (const CategoryRow& row : rows)
            expected << row.identifier + u'\t' + Formatted(row.path);
        QCOMPARE(check.out, expected.join(u'\n') + u'\n');
    }

    // The first row is valid, so a tool that wrote rows as it went would leave traces of it before
    // reaching the refused one.
    void refusedCategoryWritesNothing() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString table = dir.filePath(u"table.tsv"_qs);
        {
            // The inner scope closes the file, so its content is on disk before the tool reads it.
            QFile file(table);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("101\t服装^男装^衬衫\n# note\n2006\t数码^配件^6*\n");
        }
        const QString outDir = dir.filePath(u"out"_qs);
        QVERIFY(QDir().mkpath(outDir));
        {
            // An earlier result is put in place to show that a refusal neither overwrites nor
            // removes it; the second file must not appear at all.
            QFile old(QDir(outDir).filePath(u"qomra_f1.txt"_qs));
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("earlier");
        }

        const Run run = Tool({u"publish"_qs, table, outDir});

        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(u"line 3:"_qs), qPrintable(run.err));
        QVERIFY2(run.err.contains(u"2006"_qs), qPrintable(run.err));
        QVERIFY2(run.err.contains(u"nothing written"_qs), qPrintable(run.err));
        QCOMPARE(ReadFile(QDir(outDir).filePath(u"qomra_f1.txt"_qs)), QByteArrayLiteral("earlier"));
        QVERIFY(!QFile::exists(QDir(outDir).filePath(u"qomra_f2.txt"_qs)));
    }

    void generateWritesADeterministicTable() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString a = dir.filePath(u"a.tsv"_qs);
        const QString b = dir.filePath(u"b.tsv"_qs);
        QCOMPARE(Tool({u"generate"_qs, u"500"_qs, a}).exitCode, 0);
        // A second process, so the result may not depend on anything that changes between runs,
        // such as a random hash seed.
        QCOMPARE(Tool({u"generate"_qs, u"500"_qs, b}).exitCode, 0);
        const QByteArray first = ReadFile(a);
        QCOMPARE(ReadFile(b), first);
        const CategoryTable table = ParseCategoryTable(first);
        QCOMPARE(table.error, QString());
        // Also guards the comparison above, which two missing files would pass as equal empty
        // arrays.
        QCOMPARE(table.rows.size(), 500);
    }
};

QTEST_GUILESS_MAIN(CataloguePublisherTest)
#include "CataloguePublisherTest.moc"
