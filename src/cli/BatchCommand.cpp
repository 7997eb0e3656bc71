#include "cli/CliCommands.h"

#include "batch/BatchRun.h"
#include "batch/UrlListImport.h"
#include "batch/XlsxSpreadsheet.h"
#include "cli/BatchProgressPrinter.h"
#include "cli/CliSession.h"
#include "cli/CommandOutcome.h"
#include "cli/ExitCodes.h"
#include "cli/SilentLinkOpener.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>

namespace {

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

int RunBatchCommand(const CliInvocation& run, CliPlatform& platform) {
    Console& console = platform.console;
    if (!IsUrlListFileName(run.urlListFile))
        return Refuse(console, kProgramName + u": " + run.urlListFile +
                                   u" is not a URL list: its name must hold \".txt\".");
    const QFileInfo listFile(run.urlListFile);
    if (!listFile.isFile() || !listFile.isReadable())
        return Refuse(console, kProgramName + u": cannot read " + run.urlListFile + u'.');

    // With --output the workbook is written next to the target and then moved onto it, so a
    // failed run never leaves half a file where the old one was.
    std::unique_ptr<QTemporaryDir> scratch;
    QString folder = platform.documentsFolder;
    if (!run.outputPath.isEmpty()) {
        const QFileInfo target(run.outputPath);
        if (!HasXlsxSuffix(target.fileName()))
            return Refuse(console, kProgramName + u": --output must name an .xlsx file.");
        if (target.isDir())
            return Refuse(console, kProgramName + u": --output names a folder: " + run.outputPath);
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
            console.Error(kProgramName + u": no desktop to open the workbook with.\n");
    }
    return exit_code::Success;
}
