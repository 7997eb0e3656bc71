#include "cli/CliCommands.h"
#include "cli/CliText.h"

#include "cli/CliSession.h"
#include "cli/CommandOutcome.h"
#include "cli/EarlyRequests.h"
#include "cli/ExitCodes.h"
#include "cli/JsonOutput.h"
#include "platform/Text.h"
#include "report/WrongCategoryReport.h"

int RunReportCommand(const CliInvocation& run, CliPlatform& platform) {
    // Blanks that a pasted address brings along are no part of it.
    const QString address = text::TrimBlanks(run.address);
    if (const auto message = CheckReportAddress(address))
        return Refuse(platform.console, *message);
    if (const auto message = CheckReportOfferId(address))
        return Refuse(platform.console, *message);
    CliSession session(platform, run.browser);
    session.SetDeadline(run.deadline);
    SendEarlyRequests(platform.http, platform.settings, {kReportStamps, false, {address}});
    session.Start();
    session.BeginAddress();
    const ReportOutcome outcome = RunWrongCategoryReport(session.Context(), address, run.kind);
    if (platform.shutdown.IsRequested())
        return Interrupted(platform.console, platform.shutdown);
    if (session.ServiceSilent() && !outcome.accepted)
        session.SayServiceSilent();
    // A report without the category the page holds now tells the service nothing it can use.
    // A gone offer's page holds no category either, whatever its body says.
    const bool withoutCategory = !outcome.pageObtained || outcome.page.reason == NoPageReason::Gone;
    if (withoutCategory)
        Say(platform.console,
            CliText::tr("no page for %1 (%2); the report went without its category.")
                .arg(address, session.NoPageReason(outcome.page).Said()));
    session.EndDeadline();
    if (run.json)
        platform.console.OutBytes(ReportOutcomeJson(outcome));
    else
        platform.console.Out(outcome.message + u'\n');
    return outcome.accepted && !withoutCategory ? exit_code::Success : exit_code::Negative;
}
