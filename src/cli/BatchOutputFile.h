// Where a batch's rows go and how they get there: the documents folder, or the file that
// --output names, checked before any fetch, written beside it in a scratch folder and put in
// its place in one step at the end, or kept beside it when that must not or cannot be.
#pragma once

#include <QString>

#include <memory>
#include <optional>

class QTemporaryDir;

class BatchOutputFile {
public:
    // `outputPath`: what --output gave; empty for a new file in `documentsFolder`.
    BatchOutputFile(const QString& documentsFolder, const QString& outputPath);
    ~BatchOutputFile();
    BatchOutputFile(const BatchOutputFile&) = delete;
    BatchOutputFile& operator=(const BatchOutputFile&) = delete;

    struct Refusal {
        QString message;
        bool usage = true; // the request is at fault (exit 2), not the system (exit 1)
    };
    // Checks --output against what it must be and must not replace (`urlListFile`, empty for
    // standard input, is never replaced) and makes the scratch folder beside it. Nothing
    // to check without --output.
    std::optional<Refusal> Prepare(const QString& urlListFile);

    // The rows are CSV (--output names a .csv file), not a workbook.
    bool Csv() const { return m_csv; }
    // Where the spreadsheet writes: the documents folder, or the scratch folder.
    QString WriteFolder() const { return m_folder; }
    // The folder the user meant: the documents folder, or the one --output names.
    QString IntendedFolder() const;

    // Where the rows written at `written` ended up once placed (`inFallback`: the spreadsheet
    // wrote them to the temporary folder, since the write folder took no file).
    struct Placed {
        QString path;  // the file that holds them now, links followed
        QString shown; // the same as the user named it, for the output and the messages
        // Why they are not where they were meant to go; none when they are.
        std::optional<QString> trouble;
        QString listBeside; // where the addresses left undone are listed; empty for nowhere
    };
    // After a finished run: the file put in place of --output's, or kept beside it.
    Placed Place(const QString& written, bool inFallback);
    // After a run cut short: rows never take the place of a finished file; beside
    // --output's, named unfinished ("NAME_未完成.xlsx"). Where they are now.
    QString PlaceUnfinished(const QString& written, bool inFallback);

private:
    // The new file may be read by whoever could read the old one, and by nobody else.
    bool TakeAccessRights(const QString& written) const;

    QString m_outputPath;
    QString m_folder;
    QString m_named;  // the file the user named, absolute
    QString m_target; // the file that is replaced: `m_named` with its links followed
    bool m_csv = false;
    std::unique_ptr<QTemporaryDir> m_scratch;
};
