#include "cli/BatchCommand.h"
#include "cli/CliText.h"

#include "batch/BatchRun.h"
#include "batch/CsvSpreadsheet.h"
#include "batch/OfferUrlFilter.h"
#include "batch/RerunList.h"
#include "batch/UrlListImport.h"
#include "batch/XlsxSpreadsheet.h"
#include "cli/BatchProgressPrinter.h"
#include "cli/CliPlatform.h"
#include "cli/CliSession.h"
#include "cli/CommandOptions.h"
#include "cli/CommandOutcome.h"
#include "cli/EarlyRequests.h"
#include "cli/ExitCodes.h"
#include "cli/SilentLinkOpener.h"
#include "platform/ReplaceFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>
#include <optional>

QString BatchCommand::Name() const {
    return QStringLiteral("batch");
}

QString BatchCommand::Summary() const {
    return CliText::tr("Looks up every offer address of a URL list into a workbook.");
}

QString BatchCommand::Usage() const {
    return CliText::tr("[options] FILE");
}

QString BatchCommand::Description() const {
    return CliText::tr("Imports the offer addresses of a URL list file (.txt, at most 200),\n"
                       "looks up each one and writes the workbook. Progress goes to standard\n"
                       "error; the path of the written workbook to standard output. The\n"
                       "addresses left undone are listed beside it, in NAME_未完成.txt.");
}

QString BatchCommand::ExitCodes() const {
    return CliText::tr("  0  the file was written and every address visited gave its page\n"
                       "  1  written, but an address gave no page or the service no rule table\n"
                       "     or catalogue (named on standard error), or written only to the\n"
                       "     temporary folder, or beside an --output file that was made\n"
                       "     read-only or given another hard link while it ran; or nothing\n"
                       "     written: no offer address in FILE\n"
                       "  2  usage error, FILE is not a readable .txt URL list, or --output is\n"
                       "     not an .xlsx or .csv file, or is the URL list itself\n");
}

QString BatchCommand::AfterInterruption() const {
    return CliText::tr("the rows collected are\n"
                       "     kept, beside an existing --output file, never over it",
                       "what a batch that a signal ended leaves");
}

CliCommand::Operands BatchCommand::Positional() const {
    return {QStringLiteral("FILE"),
            CliText::tr("URL list: addresses separated by commas or line breaks.")};
}

namespace {
QCommandLineOption OutputOption() {
    return QCommandLineOption(
        QStringLiteral("output"),
        CliText::tr("Writes the rows to PATH: a workbook (.xlsx) or CSV (.csv), replacing a "
                    "file there, never the URL list. Default: a new, time-stamped workbook "
                    "in the documents folder, as the window does."),
        QStringLiteral("PATH.xlsx|PATH.csv"));
}
} // namespace

QList<QCommandLineOption> BatchCommand::Options() const {
    return {OutputOption(),
            QCommandLineOption(QStringLiteral("open"),
                               CliText::tr("Opens the written workbook with the desktop's "
                                           "default application.")),
            BrowserOption(), TimeoutOption(), DeadlineOption()};
}

std::optional<QString> BatchCommand::Read(const QCommandLineParser& parser,
                                          const QStringList& operands) {
    if (auto message = ReadSeconds(parser, DeadlineOption(), m_given.deadline))
        return message;
    m_given.urlListFile = operands.first();
    m_given.open = parser.isSet(QStringLiteral("open"));
    m_given.browser = parser.isSet(QStringLiteral("browser"));
    if (parser.isSet(QStringLiteral("output"))) {
        m_given.outputPath = parser.value(QStringLiteral("output"));
        if (m_given.outputPath.isEmpty())
            return CliText::tr("--output needs a path.");
    }
    return std::nullopt;
}

namespace {

bool HasSuffix(const QString& path, QStringView suffix) {
    return path.endsWith(suffix, Qt::CaseInsensitive);
}

bool IsCsvPath(const QString& path) {
    return HasSuffix(path, u".csv");
}

std::unique_ptr<FileSpreadsheet> MakeSpreadsheet(bool csv, const QString& folder,
                                                 LinkOpener& links) {
    if (csv)
        return std::make_unique<CsvSpreadsheet>(folder, links);
    return std::make_unique<XlsxSpreadsheet>(folder, links);
}

QString Native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// Moves `written` next to `target` under "NAME (label).ext", or "NAME (label N).ext" when
// that is taken; never onto an existing file. The new path, or empty when no move worked.
QString KeepBeside(const QString& written, const QString& target, const QString& label) {
    const QFileInfo info(target);
    const QString stem = info.completeBaseName();
    const QString suffix = info.suffix().isEmpty() ? QString() : u'.' + info.suffix();
    for (int counter = 1; counter < 1000; ++counter) {
        const QString tag = counter == 1 ? label : label + u' ' + QString::number(counter);
        const QString path =
            info.absoluteDir().absoluteFilePath(stem + u" (" + tag + u')' + suffix);
        if (EntryExists(path))
            continue; // a link that leads nowhere counts as taken: nothing goes through it
        if (MoveFileWithoutReplacing(written, path))
            return path;
        if (!EntryExists(path))
            return {}; // the folder takes no file: no name will do
    }
    return {};
}

// Why the file at `target` (no link) must not be replaced, or none. Replacing means a rename
// onto it: a second name of the file would keep the old rows, and a read-only file stays so.
std::optional<QString> RefuseToReplace(const QString& target) {
    const QFileInfo info(target);
    if (!info.exists())
        return std::nullopt;
    if (!info.isFile())
        return CliText::tr("--output names something that is no plain file: %1")
            .arg(Native(target));
    if (!(info.permissions() & QFileDevice::WriteOwner))
        return CliText::tr("--output names a read-only file: %1").arg(Native(target));
    if (const int links = HardLinkCount(target); links > 1)
        return CliText::tr("--output names a file with %1 hard links: %2; replacing it would part "
                           "them.")
            .arg(QString::number(links), Native(target));
    return std::nullopt;
}

// The run as the command line follows it: the busy texts on standard error, each address's
// deadline from its beginning to its end, and the pages that did not come.
class CliBatchListener : public BatchListener {
public:
    CliBatchListener(BatchProgressPrinter& progress, CliSession& session, HttpClient& http,
                     bool csv)
        : m_progress(progress)
        , m_session(session)
        , m_http(http)
        , m_csv(csv) {}

    void Progress(const QString& text) override {
        // The window's closing text names the workbook; a CSV file is no workbook.
        m_progress.Show(m_csv ? QString(text).replace(u"Excel"_qs, u"CSV"_qs) : text);
    }
    void Visiting(const QStringList& pages) override {
        // Each page's first fetch goes out early too, once the rule table has said which.
        SendEarlyPages(m_http, pages);
    }
    void AddressBegins(qsizetype, const QString&) override { m_session.StartDeadline(); }
    void AddressEnds(const BatchAddressOutcome& outcome) override {
        m_session.EndDeadline();
        if (!outcome.rowWritten && !outcome.cutShort)
            noPage << outcome;
    }

    QList<BatchAddressOutcome> noPage; // visited addresses whose page did not come, in order

private:
    BatchProgressPrinter& m_progress;
    CliSession& m_session;
    HttpClient& m_http;
    bool m_csv;
};

// Says on standard error what the service and the pages did not give, which the window's
// rows alone do not tell apart from "not found". True when anything was missing.
bool ReportOutages(Console& console, const BatchRunSummary& summary,
                   const QList<BatchAddressOutcome>& noPage) {
    if (summary.ruleTableMissing)
        Fail(console, CliText::tr("the rule table could not be fetched from the service."));
    if (summary.catalogueMissing)
        Fail(console, CliText::tr("the catalogue could not be fetched from the service."));
    for (const BatchAddressOutcome& each : noPage) {
        if (each.page.reason == NoPageReason::Gone)
            Fail(console,
                 CliText::tr("no page for %1 (%2)")
                     .arg(TerminalSafeText(each.address), OfferPageNotFound(each.page.status)));
        else
            Fail(console, CliText::tr("no page for %1").arg(TerminalSafeText(each.address)));
    }
    return summary.ruleTableMissing || summary.catalogueMissing || !summary.withoutPage.isEmpty();
}

// `path` with the mark of a run cut short before its extension: "out.xlsx" -> "out_未完成.xlsx".
QString UnfinishedName(const QString& path) {
    const QFileInfo info(path);
    const QString suffix = info.suffix().isEmpty() ? QString() : u'.' + info.suffix();
    return info.absoluteDir().absoluteFilePath(info.completeBaseName() +
                                               QString::fromUtf16(kUnfinishedMark) + suffix);
}

// Writes the addresses left undone beside the workbook at `written` and says where.
void KeepUndone(Console& console, const BatchRunSummary& summary, const QString& written) {
    if (summary.undone.isEmpty())
        return;
    QStringList addresses;
    for (const BatchUndone& each : summary.undone)
        addresses << each.address;
    const QString list = WriteRerunList(written, addresses);
    if (list.isEmpty())
        Say(console, CliText::tr("the addresses left undone could not be listed beside %1")
                         .arg(Native(written)));
    else
        Say(console, CliText::tr("%1 addresses left undone are listed in %2")
                         .arg(QString::number(addresses.size()), Native(list)));
}

} // namespace

// The offer addresses that `reader` still holds: those the cap left out.
qsizetype CountLeftOut(UrlListReader& reader, const Settings& settings) {
    qsizetype count = 0;
    while (!reader.AtEnd())
        count += IsOfferUrl(reader.ReadItem(), settings) ? 1 : 0;
    return count;
}

void SayLeftOut(Console& console, qsizetype count) {
    if (count > 0)
        Say(console, CliText::tr("%1 offer addresses after the %2th were left out.")
                         .arg(QString::number(count), QString::number(kMaxBatchUrls)));
}

// The offer addresses of the list, read as the window reads its file: from standard input
// for "-". No value when it could not be read. At the cap, how many it left out is said
// (the rest is read for that, in pieces, as the list was).
std::optional<BatchUrlList> ReadBatchList(const BatchArguments& run, CliPlatform& platform,
                                          Prompts& prompts) {
    Console& console = platform.console;
    if (run.urlListFile == u"-") {
        QFile standardInput;
        QIODevice* input = platform.input;
        if (!input) {
            if (!standardInput.open(stdin, QIODevice::ReadOnly))
                return std::nullopt;
            input = &standardInput;
        }
        UrlListReader reader(*input);
        BatchUrlList list = CollectOfferUrls(reader, platform.settings, prompts);
        if (list.Count() >= kMaxBatchUrls)
            SayLeftOut(console, CountLeftOut(reader, platform.settings));
        return list;
    }
    QFile file(run.urlListFile);
    file.open(QIODevice::ReadOnly);
    std::optional<BatchUrlList> list = ReadUrlListFile(run.urlListFile, platform.settings, prompts);
    if (list && list->Count() >= kMaxBatchUrls && file.isOpen()) {
        UrlListReader reader(file);
        for (qsizetype taken = 0; taken < kMaxBatchUrls && !reader.AtEnd();)
            taken += IsOfferUrl(reader.ReadItem(), platform.settings) ? 1 : 0;
        SayLeftOut(console, CountLeftOut(reader, platform.settings));
    }
    return list;
}

int BatchCommand::Run(CliPlatform& platform) const {
    const BatchArguments& run = m_given;
    Console& console = platform.console;
    const bool fromInput = run.urlListFile == u"-";
    if (!fromInput && !IsUrlListFileName(run.urlListFile))
        return Refuse(
            console,
            CliText::tr("%1 is not a URL list: its name must hold \".txt\".").arg(run.urlListFile));
    const QFileInfo listFile(run.urlListFile);
    const QString cannotRead = CliText::tr("cannot read %1.").arg(run.urlListFile);
    if (!fromInput && (!listFile.isFile() || !listFile.isReadable()))
        return Refuse(console, cannotRead);

    // With --output the file is written next to the target and then renamed onto it in one
    // step, so a failed run never leaves half a file where the old one was.
    std::unique_ptr<QTemporaryDir> scratch;
    QString folder = platform.documentsFolder;
    QString named;  // the file the user named
    QString target; // the file that is replaced: `named` with its links followed
    const bool csv = !run.outputPath.isEmpty() && IsCsvPath(run.outputPath);
    if (!run.outputPath.isEmpty()) {
        const QFileInfo output(run.outputPath);
        if (!HasSuffix(output.fileName(), u".xlsx") && !csv)
            return Refuse(console, CliText::tr("--output must name an .xlsx or a .csv file."));
        if (output.isDir())
            return Refuse(console, CliText::tr("--output names a folder: %1").arg(run.outputPath));
        if (!fromInput && IsSameExistingFile(run.urlListFile, run.outputPath))
            return Refuse(console,
                          CliText::tr("--output names the URL list %1, which is never replaced.")
                              .arg(run.urlListFile));
        named = output.absoluteFilePath();
        // Through a link the file it names is replaced, and the link stays as it was.
        target = FollowSymbolicLinks(named);
        if (target.isEmpty())
            return Refuse(
                console,
                CliText::tr("--output leads into a circle of links: %1").arg(run.outputPath));
        if (const auto refusal = RefuseToReplace(target))
            return Refuse(console, *refusal);
        const QString targetFolder = QFileInfo(target).absolutePath();
        // As curl without --create-dirs: a mistyped folder is said, not made.
        if (!QFileInfo(targetFolder).isDir())
            return Refuse(console, CliText::tr("--output names a folder that does not exist: %1")
                                       .arg(Native(targetFolder)));
        scratch = std::make_unique<QTemporaryDir>(targetFolder + u"/.vorlena-lookup-XXXXXX");
        if (!scratch->isValid())
            return Fail(console, CliText::tr("cannot write in %1").arg(targetFolder));
        folder = scratch->path();
    }

    CliSession session(platform, run.browser);
    session.SetDeadline(run.deadline);
    const std::optional<BatchUrlList> list =
        ReadBatchList(run, platform, session.Context().prompts);
    if (!list)
        return Refuse(console, cannotRead);
    if (list->Count() == 0)
        return Fail(console, CliText::tr("no offer address in %1")
                                 .arg(fromInput ? CliText::tr("standard input") : run.urlListFile));
    SendEarlyRequests(platform.http, platform.settings, {kBatchStamps, true, {}});
    session.Start();

    // The file is opened, if at all, once it stands where the user asked for it.
    SilentLinkOpener notYet;
    const std::unique_ptr<FileSpreadsheet> sheet = MakeSpreadsheet(csv, folder, notYet);
    BatchRunSummary summary;
    QList<BatchAddressOutcome> noPage;
    {
        BatchProgressPrinter progress(console, list->Count());
        CliBatchListener listener(progress, session, platform.http, csv);
        summary = RunBatch(session.Context(), *list, *sheet, listener);
        session.EndDeadline();
        noPage = listener.noPage;
    }
    // The folder the user meant: the documents folder, or the one --output names.
    const QString intended = target.isEmpty() ? folder : QFileInfo(target).absolutePath();
    QString written = sheet->WrittenPath();
    const bool interrupted = platform.shutdown.IsRequested();
    const QString progressSaid =
        CliText::tr("interrupted after %1 of %2 addresses")
            .arg(QString::number(summary.completed), QString::number(summary.visits));
    if (written.isEmpty()) {
        const QString nowhere =
            CliText::tr("the rows could not be written, neither in %1 nor in %2")
                .arg(Native(intended), Native(QDir::tempPath()));
        const int code = Fail(
            console, interrupted ? CliText::tr("%1; %2", "what was done; what became of the rows")
                                       .arg(progressSaid, nowhere)
                                 : nowhere);
        // A run cut short stays one, whether or not its rows found a place.
        return interrupted ? exit_code::AfterSignal(platform.shutdown.Signal()) : code;
    }
    const bool outage = ReportOutages(console, summary, noPage);
    // The new file may be read by whoever could read the old one, and by nobody else.
    const bool rightsKept =
        target.isEmpty() || !QFileInfo::exists(target) || CopyAccessRights(target, written);

    if (interrupted) {
        // Rows of a run cut short never take the place of a finished file, and their name
        // says that they are unfinished.
        if (!target.isEmpty()) {
            const QString unfinished = UnfinishedName(target);
            if (MoveFileWithoutReplacing(written, unfinished))
                written = unfinished;
            else if (const QString beside = KeepBeside(written, unfinished, u"interrupted"_qs);
                     !beside.isEmpty())
                written = beside;
            else if (!sheet->WroteToFallback())
                scratch->setAutoRemove(false); // the rows collected are not thrown away
        }
        Fail(console,
             CliText::tr("%1; the rows collected are in %2").arg(progressSaid, Native(written)));
        KeepUndone(console, summary, written);
        return exit_code::AfterSignal(platform.shutdown.Signal());
    }

    // Refused before the fetches, refused here too: the file may have been made read-only or
    // been given another name while the batch ran.
    QString refusedNow;
    if (!target.isEmpty()) {
        if (const auto refusal = RefuseToReplace(target)) {
            refusedNow = *refusal;
            if (refusedNow.endsWith(u'.') || refusedNow.endsWith(u'。'))
                refusedNow.chop(1);
        }
    }
    if (sheet->WroteToFallback()) {
        // The folder took no file; the rows are where the system keeps temporary files.
        if (!refusedNow.isEmpty()) {
            KeepUndone(console, summary, written);
            return Fail(console,
                        CliText::tr("%1; the rows are in %2").arg(refusedNow, Native(written)));
        }
        if (target.isEmpty() || !rightsKept || !ReplaceFileAtomically(written, target)) {
            KeepUndone(console, summary, written);
            return Fail(console, CliText::tr("cannot write in %1; the rows are in %2")
                                     .arg(Native(intended), Native(written)));
        }
        written = target;
    } else if (!target.isEmpty()) {
        if (!refusedNow.isEmpty() || !rightsKept || !ReplaceFileAtomically(written, target)) {
            const QString beside = KeepBeside(written, target, u"new"_qs);
            if (beside.isEmpty())
                scratch->setAutoRemove(false); // the rows fetched are not thrown away
            else
                KeepUndone(console, summary, beside);
            const QString why = refusedNow.isEmpty()
                                    ? CliText::tr("cannot replace %1").arg(Native(target))
                                    : refusedNow;
            return Fail(console, CliText::tr("%1; the rows are in %2")
                                     .arg(why, Native(beside.isEmpty() ? written : beside)));
        }
        written = target;
    }

    KeepUndone(console, summary, written == target ? named : written);
    console.Out(Native(written == target ? named : written) + u'\n');
    if (run.open) {
        if (platform.canOpenFiles)
            platform.links.Open(QUrl::fromLocalFile(written));
        else
            Say(console, CliText::tr("no desktop to open the workbook with."));
    }
    return outage ? exit_code::Negative : exit_code::Success;
}
