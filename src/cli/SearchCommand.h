// search: the categories whose path holds every text given.
#pragma once

#include "cli/CliCommand.h"

struct SearchArguments {
    QStringList texts; // none empty
    bool json = false;
    bool all = false; // every match, not the first 50
};

class SearchCommand : public CliCommand {
public:
    QString Name() const override;
    QString Summary() const override;
    int Run(CommandLine& cli) const override;

    const SearchArguments& Given() const { return m_given; }

protected:
    QString Usage() const override;
    QString Description() const override;
    QString ExitCodes() const override;
    Operands Positional() const override;
    QList<QCommandLineOption> Options() const override;
    std::optional<QString> Read(const QCommandLineParser& parser,
                                const QStringList& operands) override;

private:
    SearchArguments m_given;
};
