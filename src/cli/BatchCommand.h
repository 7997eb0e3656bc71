// batch: every offer address of a URL list looked up into a workbook, as the window's batch.
#pragma once

#include "cli/CliCommand.h"

struct BatchArguments {
    QString urlListFile; // or "-": standard input
    QString outputPath;  // empty for the window's folder and name
    bool open = false;
    bool browser = false;
    // --deadline: the longest one address's whole work may take.
    std::optional<std::chrono::milliseconds> deadline;
};

class BatchCommand : public CliCommand {
public:
    QString Name() const override;
    QString Summary() const override;
    int Run(CommandLine& cli) const override;

    const BatchArguments& Given() const { return m_given; }

protected:
    QString Usage() const override;
    QString Description() const override;
    QString ExitCodes() const override;
    QString AfterInterruption() const override;
    Operands Positional() const override;
    QList<QCommandLineOption> Options() const override;
    std::optional<QString> Read(const QCommandLineParser& parser,
                                const QStringList& operands) override;

private:
    BatchArguments m_given;
};
