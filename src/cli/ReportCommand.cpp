/*
 * Checks the address, sends one wrong-category report through a session, and turns the outcome
 * into messages and an exit code. Both checks come first, so a refused address reaches neither the
 * early requests nor the session. The deadline is set before the session starts and ended before
 * the outcome is printed.
 */
#include "cli/CliCommands.h"

#include "cli/CliSession.h"
#include "cli/CommandOutcome.h"
#include "cli/EarlyRequests.h"
#include "cli/ExitCodes.h"
#include "cli/JsonOutput.h"
#include "report/WrongCategoryReport.h"

int RunReportCommand(const CliInvocation& run, CliPlatform& platform) {
    if (const auto message = CheckReportAddress(run.address))
        return Refuse(platform.console, *message);
    if (const auto message = CheckReportOfferId(run.address))
        return Refuse(platform.console, *message);
    CliSession session(platform, run.browser);
    session.SetDeadline(run.deadline);
    SendEarlyRequests(platform.http, platform.settings, {kReportStamps, false, {run.address}});
    session.Start();
    session.BeginAddress(run.address);
    const ReportOutcome outcome = RunWrongCategoryReport(session.Context(), run.address, run.kind);
    // Tested before anything about the outcome is printed, so an interrupted run leaves no result
    // on standard output.
    if (platform.shutdown.IsRequested())
        return Interrupted(platform.console, platform.shutdown);
    if (session.ServiceSilent() && !outcome.accepted)
        session.SayServiceSilent();
    // A report without the category the page holds now tells the service nothing it can use.
    const bool withoutCategory = !outcome.pageObtained;
    if (withoutCategory)
        Say(platform.console, u"no page for " + run.address + u" (" + session.NoPageReason() +
                                  u"); the report went without its category.");
    session.EndDeadline();
    if (run.json)
        platform.console.OutBytes(ReportOutcomeJson(outcome));
    else
        platform.console.Out(outcome.message + u'\n');
    // An accepted report still gives Negative when no page was obtained, because it went out
    // without its category.
    return outcome.accepted && !withoutCategory ? exit_code::Success : exit_code::Negative;
}
