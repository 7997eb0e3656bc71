#include "cli/BatchOutputFile.h"

#include "cli/CliText.h"

#include "batch/FileSpreadsheet.h"
#include "platform/ReplaceFile.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

bool HasSuffix(const QString& path, QStringView suffix) {
    return path.endsWith(suffix, Qt::CaseInsensitive);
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

// `path` with the mark of a run cut short before its extension: "out.xlsx" -> "out_未完成.xlsx".
QString UnfinishedName(const QString& path) {
    const QFileInfo info(path);
    const QString suffix = info.suffix().isEmpty() ? QString() : u'.' + info.suffix();
    return info.absoluteDir().absoluteFilePath(info.completeBaseName() +
                                               QString::fromUtf16(kUnfinishedMark) + suffix);
}

} // namespace

BatchOutputFile::BatchOutputFile(const QString& documentsFolder, const QString& outputPath)
    : m_outputPath(outputPath)
    , m_folder(documentsFolder)
    , m_csv(!outputPath.isEmpty() && HasSuffix(outputPath, u".csv")) {}

BatchOutputFile::~BatchOutputFile() = default;

std::optional<BatchOutputFile::Refusal> BatchOutputFile::Prepare(const QString& urlListFile) {
    if (m_outputPath.isEmpty())
        return std::nullopt;
    const QFileInfo output(m_outputPath);
    if (!HasSuffix(output.fileName(), u".xlsx") && !m_csv)
        return Refusal{CliText::tr("--output must name an .xlsx or a .csv file.")};
    if (output.isDir())
        return Refusal{CliText::tr("--output names a folder: %1").arg(m_outputPath)};
    if (!urlListFile.isEmpty() && IsSameExistingFile(urlListFile, m_outputPath))
        return Refusal{CliText::tr("--output names the URL list %1, which is never replaced.")
                           .arg(urlListFile)};
    const QString named = output.absoluteFilePath();
    // Through a link the file it names is replaced, and the link stays as it was.
    const QString target = FollowSymbolicLinks(named);
    if (target.isEmpty())
        return Refusal{CliText::tr("--output leads into a circle of links: %1").arg(m_outputPath)};
    if (const auto refusal = RefuseToReplace(target))
        return Refusal{*refusal};
    const QString targetFolder = QFileInfo(target).absolutePath();
    // As curl without --create-dirs: a mistyped folder is said, not made.
    if (!QFileInfo(targetFolder).isDir())
        return Refusal{CliText::tr("--output names a folder that does not exist: %1")
                           .arg(Native(targetFolder))};
    // Written next to the target and then renamed onto it in one step, so a failed run never
    // leaves half a file where the old one was.
    auto scratch = std::make_unique<QTemporaryDir>(targetFolder + u"/.vorlena-lookup-XXXXXX");
    if (!scratch->isValid())
        return Refusal{CliText::tr("cannot write in %1").arg(targetFolder), false};
    m_named = named;
    m_target = target;
    m_folder = scratch->path();
    m_scratch = std::move(scratch);
    return std::nullopt;
}

QString BatchOutputFile::IntendedFolder() const {
    return m_target.isEmpty() ? m_folder : QFileInfo(m_target).absolutePath();
}

bool BatchOutputFile::TakeAccessRights(const QString& written) const {
    return m_target.isEmpty() || !QFileInfo::exists(m_target) ||
           CopyAccessRights(m_target, written);
}

BatchOutputFile::Placed BatchOutputFile::Place(const QString& written, bool inFallback) {
    const bool rightsKept = TakeAccessRights(written);
    // Refused before the fetches, refused here too: the file may have been made read-only or
    // been given another name while the batch ran.
    QString refusedNow;
    if (!m_target.isEmpty()) {
        if (const auto refusal = RefuseToReplace(m_target)) {
            refusedNow = *refusal;
            if (refusedNow.endsWith(u'.') || refusedNow.endsWith(u'。'))
                refusedNow.chop(1);
        }
    }
    const auto kept = [](const QString& path, const QString& trouble, const QString& list) {
        return Placed{path, path, trouble, list};
    };
    if (inFallback) {
        // The folder took no file; the rows are where the system keeps temporary files.
        if (!refusedNow.isEmpty())
            return kept(written,
                        CliText::tr("%1; the rows are in %2").arg(refusedNow, Native(written)),
                        written);
        if (m_target.isEmpty() || !rightsKept || !ReplaceFileAtomically(written, m_target))
            return kept(written,
                        CliText::tr("cannot write in %1; the rows are in %2")
                            .arg(Native(IntendedFolder()), Native(written)),
                        written);
    } else if (!m_target.isEmpty()) {
        if (!refusedNow.isEmpty() || !rightsKept || !ReplaceFileAtomically(written, m_target)) {
            const QString beside = KeepBeside(written, m_target, u"new"_qs);
            if (beside.isEmpty())
                m_scratch->setAutoRemove(false); // the rows fetched are not thrown away
            const QString why = refusedNow.isEmpty()
                                    ? CliText::tr("cannot replace %1").arg(Native(m_target))
                                    : refusedNow;
            const QString now = beside.isEmpty() ? written : beside;
            return kept(now, CliText::tr("%1; the rows are in %2").arg(why, Native(now)), beside);
        }
    } else {
        return Placed{written, written, std::nullopt, written};
    }
    return Placed{m_target, m_named, std::nullopt, m_named};
}

QString BatchOutputFile::PlaceUnfinished(const QString& written, bool inFallback) {
    TakeAccessRights(written);
    if (m_target.isEmpty())
        return written;
    const QString unfinished = UnfinishedName(m_target);
    if (MoveFileWithoutReplacing(written, unfinished))
        return unfinished;
    if (const QString beside = KeepBeside(written, unfinished, u"interrupted"_qs);
        !beside.isEmpty())
        return beside;
    if (!inFallback)
        m_scratch->setAutoRemove(false); // the rows collected are not thrown away
    return written;
}
