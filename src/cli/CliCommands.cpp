#include "cli/CliCommands.h"

#include "batch/BatchRun.h"
#include "batch/UrlListImport.h"
#include "batch/XlsxSpreadsheet.h"
#include "cli/BatchProgressPrinter.h"
#include "cli/CliSession.h"
#include "cli/ExitCodes.h"
#include "cli/JsonOutput.h"
#include "cli/SilentLinkOpener.h"
#include "lookup/SingleQuery.h"
#include "report/WrongCategoryReport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>

namespace {

const QString kProgram = QStringLiteral("vorlena-lookup");

int Refuse(Console& console, const QString& message) {
    console.Error(message + u'\n');
    return exit_code::Usage;
}

int Fail(Console& console, const QString& message) {
    console.Error(kProgram + u": " + message + u'\n');
    return exit_code::Negative;
}

bool HasXlsxSuffix(const QString& path) {
    return path.endsWith(u".xlsx", Qt::CaseInsensitive);
}

// Puts the workbook written in the scratch folder at `target`, replacing what is there.
bool MoveWorkbook(const QString& written, const QString& target) {
    if (QFile::exists(target) && !QFile::remove(target))
        return false;
    return QFile::rename(written, target);
}

} // namespace

int RunQueryCommand(const CliInvocation& run, CliPlatform& platform) {
    if (const auto message = CheckSingleQueryInput(run.address))
        return Refuse(platform.console, *message);
    CliSession session(platform, run.browser);
    session.Start();
    const SingleQueryResult result = RunSingleQuery(session.Context(), run.address);
    if (run.json)
        platform.console.OutBytes(QueryResultJson(result));
    else
        platform.console.Out(result.nameLine + u'\n' + result.categoryLine + u'\n');
    return result.found ? exit_code::Success : exit_code::Negative;
}

int RunReportCommand(const CliInvocation& run, CliPlatform& platform) {
    if (const auto message = CheckReportAddress(run.address))
        return Refuse(platform.console, *message);
    if (const auto message = CheckReportOfferId(run.address))
        return Refuse(platform.console, *message);
    CliSession session(platform, run.browser);
    session.Start();
    const ReportOutcome outcome = RunWrongCategoryReport(session.Context(), run.address, run.kind);
    if (run.json)
        platform.console.OutBytes(ReportOutcomeJson(outcome));
    else
        platform.console.Out(outcome.message + u'\n');
    return outcome.accepted ? exit_code::Success : exit_code::Negative;
}

int RunBatchCommand(const CliInvocation& run, CliPlatform& platform) {
    Console& console = platform.console;
    if (!IsUrlListFileName(run.urlListFile))
        return Refuse(console, kProgram + u": " + run.urlListFile +
                                   u" is not a URL list: its name must hold \".txt\".");
    const QFileInfo listFile(run.urlListFile);
    if (!listFile.isFile() || !listFile.isReadable())
        return Refuse(console, kProgram + u": cannot read " + run.urlListFile + u'.');

    // With --output the workbook is written next to the target and then moved onto it, so a
    // failed run never leaves half a file where the old one was.
    std::unique_ptr<QTemporaryDir> scratch;
    QString folder = platform.documentsFolder;
    if (!run.outputPath.isEmpty()) {
        const QFileInfo target(run.outputPath);
        if (!HasXlsxSuffix(target.fileName()))
            return Refuse(console, kProgram + u": --output must name an .xlsx file.");
        if (target.isDir())
            return Refuse(console, kProgram + u": --output names a folder: " + run.outputPath);
        if (!QDir().mkpath(target.absolutePath()))
            return Fail(console, u"cannot create the folder " + target.absolutePath());
        scratch =
            std::make_unique<QTemporaryDir>(target.absolutePath() + u"/.vorlena-lookup-XXXXXX");
        if (!scratch->isValid())
            return Fail(console, u"cannot write in " + target.absolutePath());
        folder = scratch->path();
    }

    CliSession session(platform, run.browser);
    const BatchUrlList list =
        ImportUrlList(run.urlListFile, platform.settings, session.Context().prompts);
    if (list.Count() == 0)
        return Fail(console, u"no offer address in " + run.urlListFile);
    session.Start();

    // The workbook is opened, if at all, once it stands where the user asked for it.
    SilentLinkOpener notYet;
    XlsxSpreadsheet sheet(folder, notYet);
    {
        BatchProgressPrinter progress(console, list.Count());
        RunBatch(session.Context(), list, sheet,
                 [&progress](const QString& text) { progress.Show(text); });
    }
    QString written = sheet.WrittenPath();
    if (written.isEmpty())
        return Fail(console, u"the workbook could not be written in " + folder);
    if (scratch) {
        const QString target = QFileInfo(run.outputPath).absoluteFilePath();
        if (!MoveWorkbook(written, target)) {
            scratch->setAutoRemove(false); // the rows fetched are not thrown away
            return Fail(console, u"cannot replace " + target + u"; the workbook is at " +
                                     QDir::toNativeSeparators(written));
        }
        written = target;
    }

    console.Out(QDir::toNativeSeparators(written) + u'\n');
    if (run.open) {
        if (platform.canOpenFiles)
            platform.links.Open(QUrl::fromLocalFile(written));
        else
            console.Error(kProgram + u": no desktop to open the workbook with.\n");
    }
    return exit_code::Success;
}

int RunCliInvocation(const CliInvocation& run, CliPlatform& platform) {
    switch (run.command) {
    case CliCommand::Query:
        return RunQueryCommand(run, platform);
    case CliCommand::Report:
        return RunReportCommand(run, platform);
    case CliCommand::Batch:
        return RunBatchCommand(run, platform);
    }
    return exit_code::Usage;
}

int RunCommandLine(const QStringList& arguments, CliPlatform& platform) {
    const CliParse parse = ParseCliArguments(arguments);
    switch (parse.outcome) {
    case CliParse::Outcome::Help:
    case CliParse::Outcome::Version:
        platform.console.Out(parse.text);
        return exit_code::Success;
    case CliParse::Outcome::UsageError:
        platform.console.Error(parse.text);
        return exit_code::Usage;
    case CliParse::Outcome::Run:
        break;
    }
    return RunCliInvocation(parse.invocation, platform);
}
