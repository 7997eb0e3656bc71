#include "cli/SearchCommand.h"
#include "cli/CliText.h"

#include "cli/CatalogueFetch.h"
#include "cli/CommandLine.h"
#include "cli/CommandOptions.h"
#include "cli/CommandOutcome.h"
#include "cli/ExitCodes.h"
#include "cli/JsonOutput.h"
#include "lookup/CategorySearch.h"

namespace {
constexpr qsizetype kShownMatches = 50;
} // namespace

QString SearchCommand::Name() const {
    return QStringLiteral("search");
}

QString SearchCommand::Summary() const {
    return CliText::tr("Lists the categories whose path holds every TEXT.");
}

QString SearchCommand::Usage() const {
    return CliText::tr("[options] TEXT...");
}

QString SearchCommand::Description() const {
    return CliText::tr("Fetches the catalogue and prints every category whose path contains\n"
                       "all the TEXTs (Latin letters in either case): the identifier, a tab\n"
                       "and the path, sorted by path.");
}

QString SearchCommand::ExitCodes() const {
    return CliText::tr("  0  at least one category matched\n"
                       "  1  none matched, or the service gave no catalogue\n"
                       "  2  usage error, or an empty TEXT\n");
}

CliCommand::Operands SearchCommand::Positional() const {
    return {QStringLiteral("TEXT"),
            CliText::tr("Texts that the path must all contain, for example 连衣裙."), true};
}

QList<QCommandLineOption> SearchCommand::Options() const {
    return {
        QCommandLineOption(QStringLiteral("all"),
                           CliText::tr("Prints every match (without it, the first 50 of them).")),
        JsonLinesOption(), TimeoutOption()};
}

std::optional<QString> SearchCommand::Read(const QCommandLineParser& parser,
                                           const QStringList& operands) {
    if (operands.contains(QString()))
        return CliText::tr("an empty TEXT matches nothing.");
    m_given.texts = operands;
    m_given.json = parser.isSet(QStringLiteral("json"));
    m_given.all = parser.isSet(QStringLiteral("all"));
    return std::nullopt;
}

int SearchCommand::Run(CommandLine& cli) const {
    const SearchArguments& run = m_given;
    const std::optional<CatalogueTexts> catalogue = FetchCatalogueForCommand(cli);
    if (!catalogue) {
        return cli.session.shutdown.IsRequested() ? Interrupted(cli.console, cli.session.shutdown)
                                                  : exit_code::Negative;
    }
    Console& console = cli.console;
    qsizetype shown = 0;
    // Each line printed as it comes: --all on a catalogue of long paths must not hold them all.
    const qsizetype total = ForEachCategoryMatch(
        catalogue->prefixText, catalogue->categoryText, run.texts, run.all ? -1 : kShownMatches,
        [&](const CategoryMatch& match) {
            ++shown;
            if (run.json)
                console.OutBytes(CategoryJson(match.identifier, match.path, true));
            else
                console.Out(TerminalSafeText(match.identifier) + u'\t' +
                            TerminalSafeText(match.path) + u'\n');
        });
    if (total > shown) {
        console.Error(kProgramName + u": " +
                      CliText::tr("%1 of %2 categories shown; --all shows every one.")
                          .arg(QString::number(shown), QString::number(total)) +
                      u'\n');
    }
    if (total == 0)
        return Fail(console, CliText::tr("no category path holds %1.")
                                 .arg(TerminalSafeText(
                                     run.texts.join(CliText::tr(" and ", "between two TEXTs")))));
    return exit_code::Success;
}
