// One command of vorlena-lookup: its name, texts, options and arguments, how it checks them,
// and its run. The program's top level only finds the command and hands it the words.
#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>
#include <optional>

class CliCommand;
struct CommandLine;

struct CliInvocation {
    std::unique_ptr<CliCommand> command; // holding its arguments
    // --timeout, the longest wait for one answer, which every command takes; none: the window's
    std::optional<std::chrono::milliseconds> timeout;
};

struct CliParse {
    enum class Outcome { Run, Help, Version, UsageError };
    Outcome outcome = Outcome::UsageError;
    CliInvocation invocation; // when Run
    QString text;             // help or version text (standard output), or the error
};

class CliCommand {
public:
    virtual ~CliCommand();

    virtual QString Name() const = 0;
    // Its line in the program's help.
    virtual QString Summary() const = 0;

    // Reads `words` (the command's name first; the program's path is `program`): help, a
    // usage error, or Run with the arguments kept in this command (the invocation is left
    // for the caller to fill).
    CliParse Parse(const QString& program, const QStringList& words);

    // The exit code (cli/ExitCodes.h).
    virtual int Run(CommandLine& cli) const = 0;

protected:
    // The positional arguments: their name in the usage and messages, and whether several.
    struct Operands {
        QString name;
        QString description;
        bool several = false;
    };

    // What follows the command's name in its usage line.
    virtual QString Usage() const = 0;
    // Printed under the usage line.
    virtual QString Description() const = 0;
    // Its own exit codes, 0 to 2, each line indented as the help lists them.
    virtual QString ExitCodes() const = 0;
    // What a run that a signal ended leaves, after "128+N  interrupted by signal N: ".
    virtual QString AfterInterruption() const;
    virtual Operands Positional() const = 0;
    // In the order its help lists them; --timeout among them (every command takes it).
    virtual QList<QCommandLineOption> Options() const = 0;
    // Takes what `parser` read (`operands` of the count Positional() asks for); the usage
    // error's message when something is not fit.
    virtual std::optional<QString> Read(const QCommandLineParser& parser,
                                        const QStringList& operands) = 0;

private:
    QString Help(const QCommandLineParser& parser) const;
};

// A usage error's text for standard error: the message and the hint to the help of
// `helpCommand` (none: the program's).
QString UsageFailureText(const QString& message, const QString& helpCommand);

// The parser's complaint, with an unknown option written as it was typed in `words` (Qt drops
// the dashes, and "-b" and "--b" would read alike).
QString ParserError(const QCommandLineParser& parser, const QStringList& words);

QCommandLineOption HelpOption();
// Read by main() before the application exists; accepted wherever an option may stand.
QCommandLineOption VerboseOption();
