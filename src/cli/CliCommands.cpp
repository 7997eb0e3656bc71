#include "cli/CliCommands.h"

#include "cli/ExitCodes.h"

int RunCliInvocation(const CliInvocation& run, CliPlatform& platform) {
    switch (run.command) {
    case CliCommand::Query:
        return RunQueryCommand(run, platform);
    case CliCommand::Report:
        return RunReportCommand(run, platform);
    case CliCommand::Batch:
        return RunBatchCommand(run, platform);
    case CliCommand::Category:
        return RunCategoryCommand(run, platform);
    case CliCommand::Search:
        return RunSearchCommand(run, platform);
    }
    return exit_code::Usage;
}

int RunCommandLine(const QStringList& arguments, CliPlatform& platform) {
    const CliParse parse = ParseCliArguments(arguments);
    switch (parse.outcome) {
    case CliParse::Outcome::Help:
    case CliParse::Outcome::Version:
        platform.console.Out(parse.text);
        return exit_code::Success;
    case CliParse::Outcome::UsageError:
        platform.console.Error(parse.text);
        return exit_code::Usage;
    case CliParse::Outcome::Run:
        break;
    }
    return RunCliInvocation(parse.invocation, platform);
}
