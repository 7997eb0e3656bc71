/*
 * Carries out the `batch` command: a URL list goes in, each offer address is looked up, and the
 * rows come out as an .xlsx or .csv file. Read checks the command line and keeps the result in
 * m_given, which Run then works from. Run settles the list and the output place before the lookups
 * begin, and a listener ties the running batch to the progress lines and the per-address deadline.
 * Only afterwards does it judge what was written, put the file in its place, list the addresses
 * left undone beside it and choose the exit code.
 */
#include "cli/BatchCommand.h"
#include "cli/CliText.h"

#include "batch/BatchRun.h"
#include "batch/CsvSpreadsheet.h"
#include "batch/OfferUrlFilter.h"
#include "batch/RerunList.h"
#include "batch/UrlListImport.h"
#include "batch/XlsxSpreadsheet.h"
#include "cli/BatchOutputFile.h"
#include "cli/BatchProgressPrinter.h"
#include "cli/CliSession.h"
#include "cli/CommandLine.h"
#include "cli/CommandOptions.h"
#include "cli/CommandOutcome.h"
#include "cli/EarlyRequests.h"
#include "cli/ExitCodes.h"
#include "cli/SilentLinkOpener.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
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

// Written by hand from what Run returns, so a change to a return there needs one here. The end by
// a signal is not in this list; AfterInterruption holds the words for it.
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
        CliText::tr("Writes the rows to PATH: a workbook (.xlsx) or CSV (.csv), "
                    "replacing a "
                    "file there, never the URL list. Default: a new, "
                    "time-stamped workbook "
                    "in the documents folder, as the window does."),
        QStringLiteral("PATH.xlsx|PATH.csv"));
}
} // namespace

// Read asks for "output", "open" and "browser" by these literal names. A name changed on one side
// only would make the option read as not set.
QList<QCommandLineOption> BatchCommand::Options() const {
    return {OutputOption(),
            QCommandLineOption(QStringLiteral("open"),
                               CliText::tr("Opens the written workbook with the desktop's "
                                           "default application.")),
            BrowserOption(), TimeoutOption(), DeadlineOption()};
}

// Gives the message for the first trouble found, or no value when the arguments can be used.
// Fields read before the trouble stay filled in.
std::optional<QString> BatchCommand::Read(const QCommandLineParser& parser,
                                          const QStringList& operands) {
    if (auto message = ReadSeconds(parser, DeadlineOption(), m_given.deadline))
        return message;
    // Needs at least one operand: first() must not be called on an empty list.
    m_given.urlListFile = operands.first();
    m_given.open = parser.isSet(QStringLiteral("open"));
    m_given.browser = parser.isSet(QStringLiteral("browser"));
    if (parser.isSet(QStringLiteral("output"))) {
        m_given.outputPath = parser.value(QStringLiteral("output"));
        // Leaving the option out is fine, but `--output=` with nothing after it is an error and
        // does not fall back to the default workbook.
        if (m_given.outputPath.isEmpty())
            return CliText::tr("--output needs a path.");
    }
    return std::nullopt;
}

namespace {

// The caller owns the sheet and uses it through the common base, so the rest of the run need not
// know which format it writes.
std::unique_ptr<FileSpreadsheet> MakeSpreadsheet(bool csv, const QString& folder,
                                                 LinkOpener& links) {
    if (csv)
        return std::make_unique<CsvSpreadsheet>(folder, links);
    return std::make_unique<XlsxSpreadsheet>(folder, links);
}

// For messages and printed paths only: on Windows C:/lists/a.csv is shown as C:\lists\a.csv. File
// work keeps the path as it was.
QString Native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// The run as the command line follows it: the busy texts on standard error,
// each address's deadline from its beginning to its end, and the pages that did
// not come.
class CliBatchListener : public BatchListener {
public:
    // Keeps references to the printer, session and client, so all three must outlive the listener.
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
        // Each page's first fetch goes out early too, once the rule table has said
        // which.
        SendEarlyPages(m_http, pages);
    }
    void AddressBegins(qsizetype, const QString&) override { m_session.StartDeadline(); }
    void AddressEnds(const BatchAddressOutcome& outcome) override {
        m_session.EndDeadline();
        // An address that was cut short is left off even though it has no row, so that an
        // interruption is not reported as a page that failed to come.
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

// Says on standard error what the service and the pages did not give, which the
// window's rows alone do not tell apart from "not found". True when anything
// was missing.
bool ReportOutages(Console& console, const BatchRunSummary& summary,
                   const QList<BatchAddressOutcome>& noPage) {
    if (summary.ruleTableMissing)
        Fail(console, CliText::tr("the rule table could not be fetched from the service."));
    if (summary.catalogueMissing)
        Fail(console, CliText::tr("the catalogue could not be fetched from the service."));
    for (const BatchAddressOutcome& each : noPage) {
        // Only this reason has its status put into the message; the other reasons get the bare
        // address.
        if (each.page.reason == NoPageReason::Gone)
            Fail(console,
                 CliText::tr("no page for %1 (%2)")
                     .arg(TerminalSafeText(each.address), OfferPageNotFound(each.page.status)));
        else
            Fail(console, CliText::tr("no page for %1").arg(TerminalSafeText(each.address)));
    }
    // The answer rests on the summary's own list. noPage only feeds the messages above and has no
    // say in the exit code.
    return summary.ruleTableMissing || summary.catalogueMissing || !summary.withoutPage.isEmpty();
}

// Writes the addresses left undone beside the workbook at `written` and says
// where.
void KeepUndone(Console& console, const BatchRunSummary& summary, const QString& written) {
    if (summary.undone.isEmpty())
        return;
    QStringList addresses;
    for (const BatchUndone& each : summary.undone)
        addresses << each.address;
    // An empty path means the list could not be written. That is said and nothing more: the
    // function returns nothing, so the exit code stays as it was.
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
    // Counts from wherever the reader stands and leaves it at its end, so the caller must first
    // have moved it past the addresses already taken.
    qsizetype count = 0;
    while (!reader.AtEnd())
        count += IsOfferUrl(reader.ReadItem(), settings) ? 1 : 0;
    return count;
}

// Silent for zero, so a list that holds exactly the cap's number of offer addresses gets no
// message.
void SayLeftOut(Console& console, qsizetype count) {
    if (count > 0)
        Say(console, CliText::tr("%1 offer addresses after the %2th were left out.")
                         .arg(QString::number(count), QString::number(kMaxBatchUrls)));
}

// The offer addresses of the list, read as the window reads its file: from
// standard input for "-". No value when it could not be read. At the cap, how
// many it left out is said (the rest is read for that, in pieces, as the list
// was).
std::optional<BatchUrlList> ReadBatchList(const BatchArguments& run, CommandLine& cli,
                                          Prompts& prompts) {
    Console& console = cli.console;
    if (run.urlListFile == u"-") {
        // Declared outside the inner block because `input` may point to it until the function
        // returns.
        QFile standardInput;
        // An input device set on the command line object takes the place of the process's standard
        // input.
        QIODevice* input = cli.input;
        if (!input) {
            if (!standardInput.open(stdin, QIODevice::ReadOnly))
                return std::nullopt;
            input = &standardInput;
        }
        // One reader serves both steps, since standard input cannot be read a second time: the
        // count goes on from where the collecting stopped.
        UrlListReader reader(*input);
        BatchUrlList list = CollectOfferUrls(reader, cli.session.settings, prompts);
        if (list.Count() >= kMaxBatchUrls)
            SayLeftOut(console, CountLeftOut(reader, cli.session.settings));
        return list;
    }
    QFile file(run.urlListFile);
    // The result is looked at only through isOpen() below. A failure here costs the count of
    // left-out addresses, not the list, which ReadUrlListFile reads by itself.
    file.open(QIODevice::ReadOnly);
    std::optional<BatchUrlList> list =
        ReadUrlListFile(run.urlListFile, cli.session.settings, prompts);
    if (list && list->Count() >= kMaxBatchUrls && file.isOpen()) {
        UrlListReader reader(file);
        // This reader starts at the top of the file again, so the addresses within the cap are
        // passed over first. `taken` grows on offer addresses alone: with a cap of 200 and 203
        // offer addresses among other items, the loop stops right after the 200th and CountLeftOut
        // finds 3.
        for (qsizetype taken = 0; taken < kMaxBatchUrls && !reader.AtEnd();)
            taken += IsOfferUrl(reader.ReadItem(), cli.session.settings) ? 1 : 0;
        SayLeftOut(console, CountLeftOut(reader, cli.session.settings));
    }
    return list;
}

int BatchCommand::Run(CommandLine& cli) const {
    const BatchArguments& run = m_given;
    Console& console = cli.console;
    const bool fromInput = run.urlListFile == u"-";
    if (!fromInput && !IsUrlListFileName(run.urlListFile))
        return Refuse(
            console,
            CliText::tr("%1 is not a URL list: its name must hold \".txt\".").arg(run.urlListFile));
    const QFileInfo listFile(run.urlListFile);
    const QString cannotRead = CliText::tr("cannot read %1.").arg(run.urlListFile);
    if (!fromInput && (!listFile.isFile() || !listFile.isReadable()))
        return Refuse(console, cannotRead);

    // Prepared before any lookup, so that an output path that cannot be used ends the command
    // before the long work. With standard input there is no list file to compare it with, hence
    // the empty path.
    BatchOutputFile output(cli.session.folders.documents, run.outputPath);
    if (const auto refusal = output.Prepare(fromInput ? QString() : run.urlListFile))
        return refusal->usage ? Refuse(console, refusal->message) : Fail(console, refusal->message);

    CliSession session(cli, run.browser);
    session.SetDeadline(run.deadline);
    const std::optional<BatchUrlList> list = ReadBatchList(run, cli, session.Context().prompts);
    if (!list)
        return Refuse(console, cannotRead);
    // A list that was read but holds no offer address is a failed run; one that could not be read
    // is refused above like a usage error.
    if (list->Count() == 0)
        return Fail(console, CliText::tr("no offer address in %1")
                                 .arg(fromInput ? CliText::tr("standard input") : run.urlListFile));
    SendEarlyRequests(cli.session.http, cli.session.settings, {kBatchStamps, true, {}});
    session.Start();

    // The file is opened, if at all, once it stands where the user asked for it.
    SilentLinkOpener notYet;
    // Lives outside the block below because its path and fallback flag are asked for after the
    // run. notYet is declared before it and so outlives it.
    const std::unique_ptr<FileSpreadsheet> sheet =
        MakeSpreadsheet(output.Csv(), output.WriteFolder(), notYet);
    BatchRunSummary summary;
    QList<BatchAddressOutcome> noPage;
    {
        // The block ends the printer's life before the closing messages are said. The listener
        // goes with it, which is why noPage is copied out.
        BatchProgressPrinter progress(console, list->Count());
        CliBatchListener listener(progress, session, cli.session.http, output.Csv());
        summary = RunBatch(session.Context(), *list, *sheet, listener);
        // Ends a deadline that would still be running if the last address began but its end was
        // never told to the listener.
        session.EndDeadline();
        noPage = listener.noPage;
    }
    const QString written = sheet->WrittenPath();
    // Read once, after the run. A signal that comes later, while the file is being placed, no
    // longer changes the messages or the exit code.
    const bool interrupted = cli.session.shutdown.IsRequested();
    // The total is the run's own number of visits, not the length of the list.
    const QString progressSaid =
        CliText::tr("interrupted after %1 of %2 addresses")
            .arg(QString::number(summary.completed), QString::number(summary.visits));
    // No path means that no file was written, not even in the temporary folder. The undone
    // addresses are not listed then, as there is no workbook to put them beside.
    if (written.isEmpty()) {
        const QString nowhere =
            CliText::tr("the rows could not be written, neither in %1 nor in %2")
                .arg(Native(output.IntendedFolder()), Native(QDir::tempPath()));
        const int code = Fail(
            console, interrupted ? CliText::tr("%1; %2", "what was done; what became of the rows")
                                       .arg(progressSaid, nowhere)
                                 : nowhere);
        // A run cut short stays one, whether or not its rows found a place.
        return interrupted ? exit_code::AfterSignal(cli.session.shutdown.Signal()) : code;
    }
    // Stands before the interruption check so that outages are named in both cases. The result
    // counts only for a run that reaches the last line.
    const bool outage = ReportOutages(console, summary, noPage);

    if (interrupted) {
        const QString kept = output.PlaceUnfinished(written, sheet->WroteToFallback());
        Fail(console,
             CliText::tr("%1; the rows collected are in %2").arg(progressSaid, Native(kept)));
        // Has to follow PlaceUnfinished: the list belongs beside the place where the rows ended
        // up, which is known only now.
        KeepUndone(console, summary, kept);
        return exit_code::AfterSignal(cli.session.shutdown.Signal());
    }

    const BatchOutputFile::Placed placed = output.Place(written, sheet->WroteToFallback());
    // Done before the trouble is reported, because that return would otherwise skip the list.
    if (!placed.listBeside.isEmpty())
        KeepUndone(console, summary, placed.listBeside);
    if (placed.trouble)
        return Fail(console, *placed.trouble);
    // Reached only without trouble, so a script that reads standard output gets a path or nothing.
    console.Out(Native(placed.shown) + u'\n');
    if (run.open) {
        if (cli.canOpenFiles)
            cli.desktop.Open(QUrl::fromLocalFile(placed.path));
        else
            Say(console, CliText::tr("no desktop to open the workbook with."));
    }
    // An outage still gives the negative code here, although the file was written, its path
    // printed and, if asked, opened.
    return outage ? exit_code::Negative : exit_code::Success;
}
