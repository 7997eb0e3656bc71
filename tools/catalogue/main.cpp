// vorlena-catalogue: publishes the category table as the two files the client looks up.
#include "CatalogueCheck.h"
#include "CatalogueEncoder.h"
#include "CategoryGenerator.h"
#include "CategoryTable.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <cstdio>
#include <optional>

namespace {

const char kUsage[] = "usage:\n"
                      "  vorlena-catalogue publish TABLE.tsv OUTDIR\n"
                      "      writes OUTDIR/qomra_f1.txt (prefixes) and OUTDIR/qomra_f2.txt\n"
                      "      (categories); TABLE.tsv is UTF-8, one 'identifier<TAB>path' a line,\n"
                      "      levels joined by '^', '#' starts a comment line\n"
                      "  vorlena-catalogue check OUTDIR\n"
                      "      prints every identifier with its path as the client shows it\n"
                      "  vorlena-catalogue generate COUNT OUT.tsv [SEED]\n"
                      "      writes a made-up table of COUNT categories for benchmarks\n";

// Writes the UTF-8 bytes by length, so the text reaches the stream without passing through the
// locale's encoding.
void Print(FILE* to, const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    std::fwrite(utf8.constData(), 1, size_t(utf8.size()), to);
}

// Returns 1 so that a command can report and leave in one statement; main keeps 2 for a command
// line it does not recognise.
int Fail(const QString& message) {
    Print(stderr, u"vorlena-catalogue: " + message + u'\n');
    return 1;
}

// An empty file is still a value, an empty array; no value means the file could not be opened, and
// only then is the error set.
std::optional<QByteArray> ReadAll(const QString& path, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = path + u": " + file.errorString();
        return std::nullopt;
    }
    return file.readAll();
}

// QSaveFile writes to a temporary file and puts it in place on commit, so a failure before that
// leaves an existing file as it was.
bool WriteAll(const QString& path, const QByteArray& bytes, QString* error) {
    QSaveFile file(path);
    // The order matters: commit is reached only after a successful open and a complete write.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        *error = path + u": " + file.errorString();
        return false;
    }
    return true;
}

// Parsing and encoding both finish before the folder is created or a file is opened, which is what
// makes "nothing written" true in the two refusals.
int Publish(const QString& tablePath, const QString& outDir) {
    QString error;
    const std::optional<QByteArray> bytes = ReadAll(tablePath, &error);
    if (!bytes)
        return Fail(error);
    const CategoryTable table = ParseCategoryTable(*bytes);
    if (!table.error.isEmpty())
        return Fail(tablePath + u": refused, nothing written\n" + table.error);
    CatalogueEncoder encoder;
    const PublishedCatalogue published = encoder.Publish(table.rows);
    if (!published.error.isEmpty())
        return Fail(tablePath + u": refused, nothing written\n" + published.error);
    const QDir dir(outDir);
    if (!dir.mkpath(QStringLiteral(".")))
        return Fail(outDir + u": cannot create the folder");
    if (!WriteAll(dir.filePath(QStringLiteral("qomra_f1.txt")), published.prefixFile, &error) ||
        !WriteAll(dir.filePath(QStringLiteral("qomra_f2.txt")), published.categoryFile, &error))
        return Fail(error);
    Print(stdout, QStringLiteral("%1 categories, %2 prefix entries\n")
                      .arg(table.rows.size())
                      .arg(published.prefixCount));
    return 0;
}

// The paths go to standard output before the problems are reported, so a faulty catalogue still
// shows what could be looked up, with exit code 1.
int Check(const QString& outDir) {
    const QDir dir(outDir);
    QString error;
    const auto prefix = ReadAll(dir.filePath(QStringLiteral("qomra_f1.txt")), &error);
    if (!prefix)
        return Fail(error);
    const auto category = ReadAll(dir.filePath(QStringLiteral("qomra_f2.txt")), &error);
    if (!category)
        return Fail(error);
    const CatalogueCheck check = CheckCatalogue(*prefix, *category);
    QString out;
    for (const CheckedCategory& c : check.categories)
        out += c.identifier + u'\t' + c.lookup.path + u'\n';
    Print(stdout, out);
    if (!check.problems.isEmpty())
        return Fail(check.problems.join(u'\n'));
    return 0;
}

int Generate(const QString& countText, const QString& outPath, const QString& seedText) {
    bool countOk = false;
    const int count = countText.toInt(&countOk);
    bool seedOk = true;
    // A seed left out arrives as an empty string and becomes 1 with seedOk still true; text such
    // as "abc" sets it to false.
    const quint64 seed = seedText.isEmpty() ? 1 : seedText.toULongLong(&seedOk);
    // A count of 0 is accepted; a negative or unreadable one gets the usage text and exit code 1.
    if (!countOk || count < 0 || !seedOk)
        return Fail(QString::fromLatin1(kUsage));
    QString error;
    if (!WriteAll(outPath, WriteCategoryTable(GenerateCategories(count, seed)), &error))
        return Fail(error);
    return 0;
}

} // namespace

// The program name counts as an argument, so "publish" with its two operands has size 4. With no
// arguments value(1) is empty, no command matches, and the usage text follows.
int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString command = args.value(1);
    if (command == u"publish" && args.size() == 4)
        return Publish(args[2], args[3]);
    if (command == u"check" && args.size() == 3)
        return Check(args[2]);
    if (command == u"generate" && (args.size() == 4 || args.size() == 5))
        return Generate(args[2], args[3], args.value(4));
    Print(stderr, QString::fromLatin1(kUsage));
    return 2;
}
