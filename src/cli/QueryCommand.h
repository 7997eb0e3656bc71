// query: the name and category lines of offer addresses, as the window's single query.
#pragma once

#include "cli/CliCommand.h"

struct QueryArguments {
    QStringList addresses; // or "-" alone: one address a line from standard input
    bool json = false;
    bool browser = false;
    // --deadline: the longest one address's whole work may take.
    std::optional<std::chrono::milliseconds> deadline;
};

class QueryCommand : public CliCommand {
public:
    QString Name() const override;
    QString Summary() const override;
    int Run(CommandLine& cli) const override;

    const QueryArguments& Given() const { return m_given; }

protected:
    QString Usage() const override;
    QString Description() const override;
    QString ExitCodes() const override;
    Operands Positional() const override;
    QList<QCommandLineOption> Options() const override;
    std::optional<QString> Read(const QCommandLineParser& parser,
                                const QStringList& operands) override;

private:
    QueryArguments m_given;
};
