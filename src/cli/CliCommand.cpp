#include "cli/CliCommand.h"

#include "cli/CliText.h"
#include "cli/CommandOptions.h"
#include "cli/CommandOutcome.h"
#include "cli/Console.h"

#include <algorithm>

namespace {

// The exit codes that every command shares, after its own; `interrupted` says what a run
// that a signal ended leaves.
QString SharedExitCodes(const QString& interrupted) {
    return CliText::tr("  128+N  interrupted by signal N (130: Ctrl+C): %1\n"
                       "  141  standard output was closed (a pipe's reader left): the run ended\n"
                       "     at once, silently\n")
        .arg(interrupted);
}

CliParse Text(CliParse::Outcome outcome, const QString& text) {
    CliParse parse;
    parse.outcome = outcome;
    parse.text = text;
    return parse;
}

CliParse Failure(const QString& message, const QString& helpCommand) {
    return Text(CliParse::Outcome::UsageError, UsageFailureText(message, helpCommand));
}

} // namespace

CliCommand::~CliCommand() = default;

QString CliCommand::AfterInterruption() const {
    return CliText::tr("no result printed", "what a command that a signal ended leaves");
}

// The parser's own usage line names whatever program ran it; ours names the command.
QString CliCommand::Help(const QCommandLineParser& parser) const {
    const QString generated = parser.helpText();
    const qsizetype lineEnd = generated.indexOf(u'\n');
    return CliText::tr("Usage: %1").arg(kProgramName + u' ' + Name() + u' ' + Usage()) + u'\n' +
           generated.mid(lineEnd + 1) + u'\n' + CliText::tr("Exit codes:") + u'\n' + ExitCodes() +
           SharedExitCodes(AfterInterruption());
}

CliParse CliCommand::Parse(const QString& program, const QStringList& words) {
    QCommandLineParser parser;
    parser.setApplicationDescription(Description());
    parser.addOption(HelpOption());
    parser.addOption(VerboseOption());
    const QList<QCommandLineOption> options = Options();
    parser.addOptions(options);
    const Operands operands = Positional();
    parser.addPositionalArgument(operands.name, operands.description,
                                 operands.several ? operands.name + u"..." : QString());

    if (!parser.parse(QStringList{program} + words.mid(1)))
        return Failure(ParserError(parser, words), Name());
    if (parser.isSet(QStringLiteral("help")))
        return Text(CliParse::Outcome::Help, Help(parser));
    const QStringList rest = parser.positionalArguments();
    if (operands.several ? rest.isEmpty() : rest.size() != 1) {
        const QString given = QString::number(rest.size());
        return Failure(
            operands.several
                ? CliText::tr("%1 takes at least one %2, %3 given.")
                      .arg(Name(), operands.name, given)
                : CliText::tr("%1 takes one %2, %3 given.").arg(Name(), operands.name, given),
            Name());
    }

    CliParse parse;
    parse.outcome = CliParse::Outcome::Run;
    const QCommandLineOption timeout = TimeoutOption();
    const bool takesTimeout = std::any_of(options.begin(), options.end(), [&](const auto& option) {
        return option.names() == timeout.names();
    });
    if (takesTimeout) {
        if (const auto message = ReadSeconds(parser, timeout, parse.invocation.timeout))
            return Failure(*message, Name());
    }
    if (const auto message = Read(parser, rest))
        return Failure(*message, Name());
    return parse;
}

QString UsageFailureText(const QString& message, const QString& helpCommand) {
    const QString hint = helpCommand.isEmpty() ? kProgramName : kProgramName + u' ' + helpCommand;
    // The message may echo what was typed: escapes in it never reach the terminal.
    return kProgramName + u": " + TerminalSafeText(message) + u'\n' +
           CliText::tr("Try '%1 --help'.").arg(hint) + u'\n';
}

QString ParserError(const QCommandLineParser& parser, const QStringList& words) {
    const QStringList unknown = parser.unknownOptionNames();
    if (unknown.isEmpty())
        return parser.errorText();
    const QString& name = unknown.first();
    QString typed = (name.size() == 1 ? u"-" : u"--") + name;
    for (const QString& word : words) {
        if (word == u"--" + name || word.startsWith(u"--" + name + u'=')) {
            typed = u"--" + name;
            break;
        }
        if (word == u'-' + name) {
            typed = u'-' + name;
            break;
        }
    }
    return CliText::tr("unknown option '%1'.").arg(typed);
}

QCommandLineOption HelpOption() {
    return QCommandLineOption({QStringLiteral("h"), QStringLiteral("help")},
                              CliText::tr("Shows this help."));
}

QCommandLineOption VerboseOption() {
    return QCommandLineOption(QStringLiteral("verbose"),
                              CliText::tr("Also prints what Qt and the web engine report."));
}
