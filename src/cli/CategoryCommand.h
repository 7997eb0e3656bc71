// category: the category path of category identifiers, from the catalogue.
#pragma once

#include "cli/CliCommand.h"

// Filled by Read once every operand has passed its check, and only read by Run.
struct CategoryArguments {
    QStringList ids; // decimal digits each
    // Set by --json: each result then goes out as the bytes of CategoryJson, without the
    // TerminalSafeText step that the plain line takes.
    bool json = false;
};

class CategoryCommand : public CliCommand {
public:
    QString Name() const override;
    QString Summary() const override;
    int Run(CommandLine& cli) const override;

    const CategoryArguments& Given() const { return m_given; }

protected:
    QString Usage() const override;
    QString Description() const override;
    QString ExitCodes() const override;
    Operands Positional() const override;
    QList<QCommandLineOption> Options() const override;
    std::optional<QString> Read(const QCommandLineParser& parser,
                                const QStringList& operands) override;

private:
    CategoryArguments m_given;
};
