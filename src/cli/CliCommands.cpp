#include "cli/CliCommands.h"
#include "cli/CliText.h"

#include "cli/ExitCodes.h"

namespace {

// The same platform on other limits. Every field is copied: one added to CliPlatform goes here.
CliPlatform WithTiming(const CliPlatform& p, const Timing& timing) {
    return CliPlatform{p.settings,
                       timing,
                       p.http,
                       p.shutdown,
                       p.console,
                       p.links,
                       p.documentsFolder,
                       p.canShowWindows,
                       p.canOpenFiles,
                       p.webProfileFolder,
                       p.browserProgram,
                       p.verbose,
                       p.input,
                       p.windowHandOff};
}

} // namespace

int RunCliInvocation(const CliInvocation& run, CliPlatform& platform) {
    if (run.timeout) {
        const Timing timing = TimingWithFetchLimit(platform.timing, *run.timeout);
        // A wait for the cookie file's or a kept copy's lock is no longer than a fetch.
        platform.http.SetLockLimit(timing.normalFetch);
        CliPlatform bounded = WithTiming(platform, timing);
        return run.command->Run(bounded);
    }
    return run.command->Run(platform);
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

int RunParsed(const CliParse& parse, CliPlatform& platform) {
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

} // namespace

int RunCommandLine(const QStringList& arguments, CliPlatform& platform) {
    int code = RunParsed(ParseCliArguments(arguments), platform);
    // What the run's fetches set is saved while a signal still counts: a save that waits for
    // another process's lock ends on it, and the run is one cut short.
    platform.http.SaveCookies();
    if (platform.shutdown.IsRequested() &&
        code != exit_code::AfterSignal(platform.shutdown.Signal()))
        code = exit_code::AfterSignal(platform.shutdown.Signal());
    return AfterOutput(platform.console, code);
}
