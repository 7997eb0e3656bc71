/*
 * Checks the identifiers given on the command line, fetches the catalogue once and prints one line
 * for each identifier, in the order given. Read refuses bad operands and stores the good ones in
 * m_given; Run is const and takes its whole request from there. The exit code sums up all the
 * lines: a single identifier without a usable path makes it Negative.
 */
#include "cli/CategoryCommand.h"
#include "cli/CliText.h"

#include "cli/CatalogueFetch.h"
#include "cli/CommandLine.h"
#include "cli/CommandOptions.h"
#include "cli/CommandOutcome.h"
#include "cli/ExitCodes.h"
#include "cli/JsonOutput.h"
#include "lookup/CatalogueIndex.h"
#include "lookup/SingleQuery.h"
#include "platform/Text.h"

#include <algorithm>

QString CategoryCommand::Name() const {
    return QStringLiteral("category");
}

QString CategoryCommand::Summary() const {
    return CliText::tr("Prints the category path of category identifiers.");
}

QString CategoryCommand::Usage() const {
    return CliText::tr("[options] ID...");
}

QString CategoryCommand::Description() const {
    return CliText::tr("Fetches the catalogue as the query does and prints, for each ID, its\n"
                       "path as the window's category line shows it, one line per ID.");
}

QString CategoryCommand::ExitCodes() const {
    return CliText::tr("  0  the catalogue holds every ID\n"
                       "  1  it lacks at least one (\"没找到该商品类目\" on its line), or the\n"
                       "     service gave no catalogue (nothing printed)\n"
                       "  2  usage error: an ID that is not decimal digits\n");
}

CliCommand::Operands CategoryCommand::Positional() const {
    return {QStringLiteral("ID"), CliText::tr("Category identifiers (decimal digits)."), true};
}

QList<QCommandLineOption> CategoryCommand::Options() const {
    return {JsonLinesOption(), TimeoutOption()};
}

// m_given is written only after every operand has passed, so a refusal leaves it as it was. The
// identifiers stay text: leading zeros are kept and no length can overflow.
std::optional<QString> CategoryCommand::Read(const QCommandLineParser& parser,
                                             const QStringList& operands) {
    for (const QString& id : operands) {
        // all_of is true for an empty range, so an empty operand needs its own test.
        const bool digits = !id.isEmpty() && std::all_of(id.begin(), id.end(), text::IsAsciiDigit);
        if (!digits)
            return CliText::tr("an ID is decimal digits, not '%1'.").arg(id);
    }
    m_given.ids = operands;
    m_given.json = parser.isSet(QStringLiteral("json"));
    return std::nullopt;
}

int CategoryCommand::Run(CommandLine& cli) const {
    const CategoryArguments& run = m_given;
    const std::optional<CatalogueTexts> catalogue = FetchCatalogueForCommand(cli);
    if (!catalogue) {
        // Two causes share the missing value, and only the shutdown flag tells them apart.
        // FetchCatalogueForCommand has already reported an empty category file.
        return cli.session.shutdown.IsRequested() ? Interrupted(cli.console, cli.session.shutdown)
                                                  : exit_code::Negative;
    }
    // Read once for all the identifiers, as LookupCategoryPath reads it for each.
    CatalogueIndex index(catalogue->prefixText, catalogue->categoryText);
    bool allFound = true;
    for (const QString& id : run.ids) {
        const CategoryLookup lookup = index.Lookup(id);
        // The line as the window's Label3 shows it after "商品类目：", and found as the query
        // counts it: a record whose path the line would not show is no category.
        const QString shown = CategoryLineText(lookup.found ? lookup.path : QString());
        const bool found = lookup.found && shown == lookup.path;
        // A miss doesn't end the loop: found, missing, found prints three lines and still returns
        // Negative.
        allFound = allFound && found;
        if (run.json)
            cli.console.OutBytes(CategoryJson(id, shown, found));
        else
            cli.console.Out(TerminalSafeText(shown) + u'\n');
    }
    return allFound ? exit_code::Success : exit_code::Negative;
}
