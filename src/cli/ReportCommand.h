// report: a wrong or missing category of an offer address, reported to the service.
#pragma once

#include "cli/CliCommand.h"

struct ReportArguments {
    QString address;
    QString kind; // "1" no category, "2" wrong category
    bool json = false;
    bool browser = false;
    // --deadline: the longest the address's whole work may take.
    std::optional<std::chrono::milliseconds> deadline;
};

class ReportCommand : public CliCommand {
public:
    QString Name() const override;
    QString Summary() const override;
    int Run(CommandLine& cli) const override;

    const ReportArguments& Given() const { return m_given; }

protected:
    QString Usage() const override;
    QString Description() const override;
    QString ExitCodes() const override;
    Operands Positional() const override;
    QList<QCommandLineOption> Options() const override;
    std::optional<QString> Read(const QCommandLineParser& parser,
                                const QStringList& operands) override;

private:
    ReportArguments m_given;
};
