#include "cli/CliArguments.h"

#include "cli/CliText.h"
#include "cli/Console.h"

#include "platform/Text.h"
#include "report/WrongCategoryReport.h"
#include "shell/VersionCheck.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QRegularExpression>

#include <algorithm>
#include <optional>

namespace {

const QString kProgram = QStringLiteral("vorlena-lookup");

struct CommandInfo {
    CliCommand command;
    QString name;
    QString usage;       // what follows the command name in the usage line
    QString summary;     // its line in the program's help
    QString description; // printed under the usage line
    QString exitCodes;
};

// Made at each call: the texts are in the language of the translators installed by then.
QList<CommandInfo> Commands() {
    return {
        {CliCommand::Query, QStringLiteral("query"), CliText::tr("[options] URL..."),
         CliText::tr("Prints the name and category lines of offer addresses."),
         CliText::tr("Looks up the product name and category path of an offer address and\n"
                     "prints the two result lines of the window, one per line (UTF-8).\n"
                     "With several addresses, or - to read them from standard input (one a\n"
                     "line), each is queried in turn on one rule table and one catalogue,\n"
                     "and its two lines are followed by a blank line."),
         CliText::tr("  0  the catalogue holds the offer's category (every offer's)\n"
                     "  1  the query ran, but no category was found (for one of them)\n"
                     "  2  usage error, or an address failed the input check (message on\n"
                     "     standard error; the other addresses are still queried)\n"
                     "  128+N  interrupted by signal N (130: Ctrl+C): no result printed\n"
                     "  141  standard output was closed (a pipe's reader left): the run ended\n"
                     "     at once, silently\n")},
        {CliCommand::Report, QStringLiteral("report"), CliText::tr("[options] URL"),
         CliText::tr("Reports a wrong or missing category to the service."),
         CliText::tr("Reports a wrong or missing category for an offer address to the service\n"
                     "and prints the outcome message."),
         CliText::tr("  0  the service accepted the report (\"提交网址成功！\")\n"
                     "  1  the report was not accepted, or went without its category (no\n"
                     "     page, or the offer page is gone: 404 or 410)\n"
                     "  2  usage error, or the address failed the input check\n"
                     "  128+N  interrupted by signal N (130: Ctrl+C): no result printed\n"
                     "  141  standard output was closed (a pipe's reader left): the run ended\n"
                     "     at once, silently\n")},
        {CliCommand::Batch, QStringLiteral("batch"), CliText::tr("[options] FILE"),
         CliText::tr("Looks up every offer address of a URL list into a workbook."),
         CliText::tr("Imports the offer addresses of a URL list file (.txt, at most 200),\n"
                     "looks up each one and writes the workbook. Progress goes to standard\n"
                     "error; the path of the written workbook to standard output. The\n"
                     "addresses left undone are listed beside it, in NAME_未完成.txt."),
         CliText::tr("  0  the file was written and every address visited gave its page\n"
                     "  1  written, but an address gave no page or the service no rule table\n"
                     "     or catalogue (named on standard error), or written only to the\n"
                     "     temporary folder, or beside an --output file that was made\n"
                     "     read-only or given another hard link while it ran; or nothing\n"
                     "     written: no offer address in FILE\n"
                     "  2  usage error, FILE is not a readable .txt URL list, or --output is\n"
                     "     not an .xlsx or .csv file, or is the URL list itself\n"
                     "  128+N  interrupted by signal N (130: Ctrl+C): the rows collected are\n"
                     "     kept, beside an existing --output file, never over it\n"
                     "  141  standard output was closed (a pipe's reader left): the run ended\n"
                     "     at once, silently\n")},
        {CliCommand::Category, QStringLiteral("category"), CliText::tr("[options] ID..."),
         CliText::tr("Prints the category path of category identifiers."),
         CliText::tr("Fetches the catalogue as the query does and prints, for each ID, its\n"
                     "path as the window's category line shows it, one line per ID."),
         CliText::tr("  0  the catalogue holds every ID\n"
                     "  1  it lacks at least one (\"没找到该商品类目\" on its line), or the\n"
                     "     service gave no catalogue (nothing printed)\n"
                     "  2  usage error: an ID that is not decimal digits\n"
                     "  128+N  interrupted by signal N (130: Ctrl+C): no result printed\n"
                     "  141  standard output was closed (a pipe's reader left): the run ended\n"
                     "     at once, silently\n")},
        {CliCommand::Search, QStringLiteral("search"), CliText::tr("[options] TEXT..."),
         CliText::tr("Lists the categories whose path holds every TEXT."),
         CliText::tr("Fetches the catalogue and prints every category whose path contains\n"
                     "all the TEXTs (Latin letters in either case): the identifier, a tab\n"
                     "and the path, sorted by path."),
         CliText::tr("  0  at least one category matched\n"
                     "  1  none matched, or the service gave no catalogue\n"
                     "  2  usage error, or an empty TEXT\n"
                     "  128+N  interrupted by signal N (130: Ctrl+C): no result printed\n"
                     "  141  standard output was closed (a pipe's reader left): the run ended\n"
                     "     at once, silently\n")},
    };
}

std::optional<CommandInfo> FindCommand(const QString& name) {
    for (const CommandInfo& info : Commands()) {
        if (info.name == name)
            return info;
    }
    return std::nullopt;
}

QCommandLineOption HelpOption() {
    return QCommandLineOption({QStringLiteral("h"), QStringLiteral("help")},
                              CliText::tr("Shows this help."));
}

// Read by main() before the application exists; accepted wherever an option may stand.
QCommandLineOption VerboseOption() {
    return QCommandLineOption(QStringLiteral("verbose"),
                              CliText::tr("Also prints what Qt and the web engine report."));
}

// The parser's own usage line names whatever program ran it; ours names the command.
QString HelpText(const QCommandLineParser& parser, const QString& usage, const QString& tail) {
    const QString generated = parser.helpText();
    const qsizetype lineEnd = generated.indexOf(u'\n');
    return CliText::tr("Usage: %1").arg(usage) + u'\n' + generated.mid(lineEnd + 1) + tail;
}

CliParse Failure(const QString& message, const QString& helpCommand) {
    CliParse parse;
    parse.outcome = CliParse::Outcome::UsageError;
    const QString hint = helpCommand.isEmpty() ? kProgram : kProgram + u' ' + helpCommand;
    // The message may echo what was typed: escapes in it never reach the terminal.
    parse.text = kProgram + u": " + TerminalSafeText(message) + u'\n' +
                 CliText::tr("Try '%1 --help'.").arg(hint) + u'\n';
    return parse;
}

// The parser's complaint, with an unknown option written as it was typed (Qt drops the
// dashes, and "-b" and "--b" would read alike).
QString ParserError(const QCommandLineParser& parser, const QStringList& arguments) {
    const QStringList unknown = parser.unknownOptionNames();
    if (unknown.isEmpty())
        return parser.errorText();
    const QString& name = unknown.first();
    QString typed = (name.size() == 1 ? u"-" : u"--") + name;
    for (const QString& argument : arguments) {
        if (argument == u"--" + name || argument.startsWith(u"--" + name + u'=')) {
            typed = u"--" + name;
            break;
        }
        if (argument == u'-' + name) {
            typed = u'-' + name;
            break;
        }
    }
    return CliText::tr("unknown option '%1'.").arg(typed);
}

QString ArgumentName(CliCommand command) {
    switch (command) {
    case CliCommand::Batch:
        return QStringLiteral("FILE");
    case CliCommand::Category:
        return QStringLiteral("ID");
    case CliCommand::Search:
        return QStringLiteral("TEXT");
    case CliCommand::Query:
    case CliCommand::Report:
        break;
    }
    return QStringLiteral("URL");
}

// Plain decimal seconds ("30", "0.5"), above 0 and at most a day.
std::optional<std::chrono::milliseconds> ParseTimeout(const QString& value) {
    static const QRegularExpression form(QStringLiteral("^[0-9]{1,6}(\\.[0-9]{1,3})?$"));
    if (!form.match(value).hasMatch())
        return std::nullopt;
    const qsizetype point = value.indexOf(u'.');
    const qint64 whole = value.left(point < 0 ? value.size() : point).toLongLong();
    const QString fraction = point < 0 ? QString() : value.mid(point + 1).leftJustified(3, u'0');
    const std::chrono::milliseconds limit(whole * 1000 + fraction.toLongLong());
    if (limit.count() <= 0 || limit > std::chrono::hours(24))
        return std::nullopt;
    return limit;
}

CliParse Text(CliParse::Outcome outcome, const QString& text) {
    CliParse parse;
    parse.outcome = outcome;
    parse.text = text;
    return parse;
}

} // namespace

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
            .arg(CliText::tr("%1 COMMAND [options] ARGUMENT...").arg(kProgram)) +
        u'\n' +
        CliText::tr("Command-line front end of Vorlena商品类目查询: the window's query, batch and\n"
                    "report on the same settings, and the catalogue's look-up and search.\n") +
        u'\n' + CliText::tr("Commands:") + u'\n';
    for (const CommandInfo& info : Commands()) {
        text += u"  " + info.name.leftJustified(10) + info.summary + u'\n';
    }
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
            .arg(kProgram);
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
    if (!top.parse(arguments))
        return Failure(ParserError(top, arguments), QString());
    if (top.isSet(help))
        return Text(CliParse::Outcome::Help, CliOverviewHelp());
    if (top.isSet(version))
        return Text(CliParse::Outcome::Version,
                    kProgram + u' ' + QString::fromUtf16(ProgramVersion) + u'\n');

    const QStringList words = top.positionalArguments();
    if (words.isEmpty())
        return Failure(CliText::tr("no command given (query, report, batch, category or search)."),
                       QString());
    const std::optional<CommandInfo> info = FindCommand(words.first());
    if (!info)
        return Failure(CliText::tr("unknown command '%1'.").arg(words.first()), QString());

    QCommandLineParser parser;
    parser.setApplicationDescription(info->description);
    const QCommandLineOption json(QStringLiteral("json"),
                                  CliText::tr("Prints the result as one JSON object."));
    const QCommandLineOption browser(
        QStringLiteral("browser"),
        CliText::tr("Opens the browser window when the marketplace asks for a check or a "
                    "login (needs a desktop). Without it such a page is skipped."));
    const QCommandLineOption kind(
        QStringLiteral("kind"),
        CliText::tr("1: no category (没有类目), 2: wrong category (类目有误, the default)."),
        QStringLiteral("1|2"), QStringLiteral("2"));
    const QCommandLineOption output(
        QStringLiteral("output"),
        CliText::tr("Writes the rows to PATH: a workbook (.xlsx) or CSV (.csv), replacing a "
                    "file there, never the URL list. Default: a new, time-stamped workbook "
                    "in the documents folder, as the window does."),
        QStringLiteral("PATH.xlsx|PATH.csv"));
    const QCommandLineOption timeout(
        QStringLiteral("timeout"),
        CliText::tr("Waits at most SECONDS for each answer (and the script redirect), "
                    "instead of the window's limits (5 s at start-up, 60 s otherwise)."),
        QStringLiteral("SECONDS"));
    const QCommandLineOption deadline(
        QStringLiteral("deadline"),
        CliText::tr("Gives each address at most SECONDS in all: its fetches, their retries, "
                    "the browser window and the script redirect. What it has by then is "
                    "its result."),
        QStringLiteral("SECONDS"));
    const QCommandLineOption open(
        QStringLiteral("open"),
        CliText::tr("Opens the written workbook with the desktop's default application."));
    const QCommandLineOption jsonLines(QStringLiteral("json"),
                                       CliText::tr("Prints one JSON object a line instead."));
    const QCommandLineOption all(
        QStringLiteral("all"),
        CliText::tr("Prints every match (without it, the first 50 of them)."));
    parser.addOption(HelpOption());
    parser.addOption(VerboseOption());
    switch (info->command) {
    case CliCommand::Query:
        parser.addOptions({json, browser, timeout, deadline});
        parser.addPositionalArgument(
            QStringLiteral("URL"),
            CliText::tr("Offer addresses, or - for one address a line from standard input."),
            QStringLiteral("URL..."));
        break;
    case CliCommand::Report:
        parser.addOptions({kind, json, browser, timeout, deadline});
        parser.addPositionalArgument(QStringLiteral("URL"),
                                     CliText::tr("The offer address whose category is wrong."));
        break;
    case CliCommand::Batch:
        parser.addOptions({output, open, browser, timeout, deadline});
        parser.addPositionalArgument(
            QStringLiteral("FILE"),
            CliText::tr("URL list: addresses separated by commas or line breaks."));
        break;
    case CliCommand::Category:
        parser.addOptions({jsonLines, timeout});
        parser.addPositionalArgument(QStringLiteral("ID"),
                                     CliText::tr("Category identifiers (decimal digits)."),
                                     QStringLiteral("ID..."));
        break;
    case CliCommand::Search:
        parser.addOptions({all, jsonLines, timeout});
        parser.addPositionalArgument(
            QStringLiteral("TEXT"),
            CliText::tr("Texts that the path must all contain, for example 连衣裙."),
            QStringLiteral("TEXT..."));
        break;
    }

    if (!parser.parse(QStringList{arguments.value(0)} + words.mid(1)))
        return Failure(ParserError(parser, words), info->name);
    if (parser.isSet(QStringLiteral("help"))) {
        return Text(CliParse::Outcome::Help,
                    HelpText(parser, kProgram + u' ' + info->name + u' ' + info->usage,
                             u'\n' + CliText::tr("Exit codes:") + u'\n' + info->exitCodes));
    }
    const QStringList rest = parser.positionalArguments();
    const bool several = info->command == CliCommand::Query ||
                         info->command == CliCommand::Category ||
                         info->command == CliCommand::Search;
    if (several ? rest.isEmpty() : rest.size() != 1) {
        const QString given = QString::number(rest.size());
        return Failure(several ? CliText::tr("%1 takes at least one %2, %3 given.")
                                     .arg(info->name, ArgumentName(info->command), given)
                               : CliText::tr("%1 takes one %2, %3 given.")
                                     .arg(info->name, ArgumentName(info->command), given),
                       info->name);
    }

    CliParse parse;
    parse.outcome = CliParse::Outcome::Run;
    CliInvocation& run = parse.invocation;
    run.command = info->command;
    // category and search fetch the catalogue alone: no page, so no browser.
    run.browser = info->command != CliCommand::Category && info->command != CliCommand::Search &&
                  parser.isSet(browser);
    if (parser.isSet(timeout)) {
        run.timeout = ParseTimeout(parser.value(timeout));
        if (!run.timeout)
            return Failure(CliText::tr("%1 takes a number of seconds above 0, not '%2'.")
                               .arg(u"--timeout"_qs, parser.value(timeout)),
                           info->name);
    }
    if (parser.isSet(deadline)) {
        run.deadline = ParseTimeout(parser.value(deadline));
        if (!run.deadline)
            return Failure(CliText::tr("%1 takes a number of seconds above 0, not '%2'.")
                               .arg(u"--deadline"_qs, parser.value(deadline)),
                           info->name);
    }
    switch (info->command) {
    case CliCommand::Query:
        if (rest.size() > 1 && rest.contains(QStringLiteral("-")))
            return Failure(CliText::tr("- (standard input) stands alone, without addresses."),
                           info->name);
        run.address = rest.first();
        run.words = rest;
        run.json = parser.isSet(json);
        break;
    case CliCommand::Category:
        for (const QString& id : rest) {
            const bool digits =
                !id.isEmpty() && std::all_of(id.begin(), id.end(), text::IsAsciiDigit);
            if (!digits)
                return Failure(CliText::tr("an ID is decimal digits, not '%1'.").arg(id),
                               info->name);
        }
        run.words = rest;
        run.json = parser.isSet(jsonLines);
        break;
    case CliCommand::Search:
        if (rest.contains(QString()))
            return Failure(CliText::tr("an empty TEXT matches nothing."), info->name);
        run.words = rest;
        run.json = parser.isSet(jsonLines);
        run.all = parser.isSet(all);
        break;
    case CliCommand::Report: {
        run.address = rest.first();
        run.json = parser.isSet(json);
        const QString value = parser.value(kind);
        if (value != u"1" && value != u"2")
            return Failure(CliText::tr("--kind takes 1 or 2, not '%1'.").arg(value), info->name);
        run.kind = ReportKind(value == u"1");
        break;
    }
    case CliCommand::Batch:
        run.urlListFile = rest.first();
        run.open = parser.isSet(open);
        if (parser.isSet(output)) {
            run.outputPath = parser.value(output);
            if (run.outputPath.isEmpty())
                return Failure(CliText::tr("--output needs a path."), info->name);
        }
        break;
    }
    return parse;
}
