/*
 * Turns the program's arguments into a CliParse in two passes. A top-level parser reads the
 * options in front of the command word; the command of that name then parses the rest itself. The
 * outcome is a text to print (help, version or usage error) or a run that owns its command. The
 * list made by Commands serves both the overview help and the search for the command.
 */
#include "cli/CliArguments.h"

#include "cli/BatchCommand.h"
#include "cli/CategoryCommand.h"
#include "cli/CliText.h"
#include "cli/CommandOutcome.h"
#include "cli/QueryCommand.h"
#include "cli/ReportCommand.h"
#include "cli/SearchCommand.h"
#include "shell/VersionCheck.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Made at each call: the texts are in the language of the translators installed by then.
std::vector<std::unique_ptr<CliCommand>> Commands() {
    std::vector<std::unique_ptr<CliCommand>> commands;
    // The order here is the order in the overview help. A command added here is found by its Name,
    // but the "no command given" message spells the names out by hand.
    commands.push_back(std::make_unique<QueryCommand>());
    commands.push_back(std::make_unique<ReportCommand>());
    commands.push_back(std::make_unique<BatchCommand>());
    commands.push_back(std::make_unique<CategoryCommand>());
    commands.push_back(std::make_unique<SearchCommand>());
    return commands;
}

CliParse Text(CliParse::Outcome outcome, const QString& text) {
    CliParse parse;
    parse.outcome = outcome;
    parse.text = text;
    return parse;
}

CliParse Failure(const QString& message) {
    return Text(CliParse::Outcome::UsageError, UsageFailureText(message, QString()));
}

} // namespace

// Only normalFetch takes the limit as it is, so it can grow as well as shrink; the other times are
// only ever lowered. With a shortFetch of 5 s and a normalFetch of 30 s, a limit of 60 s gives 5
// and 60, and a limit of 2 s gives 2 and 2.
Timing TimingWithFetchLimit(const Timing& base, std::chrono::milliseconds limit) {
    Timing timing = base;
    timing.shortFetch = std::min(timing.shortFetch, limit);
    timing.normalFetch = limit;
    timing.resolve = std::min(timing.resolve, limit);
    // A browser program that never answers costs no more than a fetch that never does.
    timing.browserStart = std::min(timing.browserStart, limit);
    return timing;
}

QString CliOverviewHelp() {
    QString text =
        CliText::tr("Usage: %1")
            .arg(CliText::tr("%1 COMMAND [options] ARGUMENT...").arg(kProgramName)) +
        u'\n' +
        CliText::tr("Command-line front end of Vorlena商品类目查询: the window's query, batch and\n"
                    "report on the same settings, and the catalogue's look-up and search.\n") +
        u'\n' + CliText::tr("Commands:") + u'\n';
    // leftJustified pads but doesn't cut: "category" gets two spaces after it, while a name of ten
    // letters or more would touch its summary.
    for (const std::unique_ptr<CliCommand>& command : Commands())
        text += u"  " + command->Name().leftJustified(10) + command->Summary() + u'\n';
    text +=
        u'\n' +
        CliText::tr("Options:\n"
                    "  -h, --help     Shows this help; after a command, that command's help.\n"
                    "  -v, --version  Shows the program version.\n"
                    "  --verbose      Also prints what Qt and the web engine report.\n") +
        u'\n' +
        CliText::tr("Exit codes: 0 success, 1 not found / not accepted / not written, 2 usage or\n"
                    "input error, 128+N interrupted by signal N, 141 standard output closed.\n"
                    "'%1 COMMAND --help' lists each command's.\n")
            .arg(kProgramName);
    return text;
}

CliParse ParseCliArguments(const QStringList& arguments) {
    QCommandLineParser top;
    // Everything after the command belongs to the command.
    top.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    const QCommandLineOption help = HelpOption();
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     CliText::tr("Shows the program version."));
    top.addOptions({help, version, VerboseOption()});
    // parse reports a bad option through its result, where process would print and end the program
    // itself.
    if (!top.parse(arguments))
        return Failure(ParserError(top, arguments));
    // Help and version win over a command that follows, and help wins over version: "--help query"
    // shows the overview.
    if (top.isSet(help))
        return Text(CliParse::Outcome::Help, CliOverviewHelp());
    if (top.isSet(version))
        return Text(CliParse::Outcome::Version,
                    kProgramName + u' ' + QString::fromUtf16(ProgramVersion) + u'\n');

    // The first word is the command's name; its own options are still among the words, as in
    // "category --json 12".
    const QStringList words = top.positionalArguments();
    if (words.isEmpty())
        return Failure(CliText::tr("no command given (query, report, batch, category or search)."));
    for (std::unique_ptr<CliCommand>& command : Commands()) {
        if (command->Name() != words.first())
            continue;
        CliParse parse = command->Parse(arguments.value(0), words);
        // The command holds the arguments it has read, so the very object that parsed them must be
        // the one that runs. For other outcomes it is destroyed with the list.
        if (parse.outcome == CliParse::Outcome::Run)
            parse.invocation.command = std::move(command);
        return parse;
    }
    return Failure(CliText::tr("unknown command '%1'.").arg(words.first()));
}
