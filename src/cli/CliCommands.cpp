#include "cli/CliCommands.h"
#include "cli/CliText.h"

#include "cli/ExitCodes.h"

int RunCliInvocation(const CliInvocation& run, CommandLine& cli) {
    if (!run.timeout)
        return run.command->Run(cli);
    const Timing& before = cli.session.Limits();
    const Timing timing = TimingWithFetchLimit(before, *run.timeout);
    // A wait for the cookie file's or a kept copy's lock is no longer than a fetch.
    cli.session.UseLimits(timing);
    cli.session.http.SetLockLimit(timing.normalFetch);
    const int code = run.command->Run(cli);
    cli.session.UseLimits(before);
    cli.session.http.SetLockLimit(before.normalFetch);
    return code;
}

namespace {

// Results that did not all reach standard output are no success.
int AfterOutput(Console& console, int code) {
    if (console.OutputClosed())
        return exit_code::AfterSignal(exit_code::kBrokenPipeSignal);
    if (!console.OutputFailed())
        return code;
    console.Error(u"vorlena-lookup: " +
                  CliText::tr("standard output could not be written (%1); the results are "
                              "incomplete.")
                      .arg(TerminalSafeText(console.OutputFailure())) +
                  u'\n');
    return code == exit_code::Success ? exit_code::Negative : code;
}

int RunParsed(const CliParse& parse, CommandLine& cli) {
    switch (parse.outcome) {
    case CliParse::Outcome::Help:
    case CliParse::Outcome::Version:
        cli.console.Out(parse.text);
        return exit_code::Success;
    case CliParse::Outcome::UsageError:
        cli.console.Error(parse.text);
        return exit_code::Usage;
    case CliParse::Outcome::Run:
        break;
    }
    return RunCliInvocation(parse.invocation, cli);
}

} // namespace

int RunCommandLine(const QStringList& arguments, CommandLine& cli) {
    int code = RunParsed(ParseCliArguments(arguments), cli);
    // What the run's fetches set is saved while a signal still counts: a save that waits for
    // another process's lock ends on it, and the run is one cut short.
    cli.session.http.SaveCookies();
    if (cli.session.shutdown.IsRequested() &&
        code != exit_code::AfterSignal(cli.session.shutdown.Signal()))
        code = exit_code::AfterSignal(cli.session.shutdown.Signal());
    return AfterOutput(cli.console, code);
}
