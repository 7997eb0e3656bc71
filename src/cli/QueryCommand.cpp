#include "cli/CliCommands.h"

#include "cli/CliSession.h"
#include "cli/CommandOutcome.h"
#include "cli/ExitCodes.h"
#include "cli/JsonOutput.h"
#include "lookup/SingleQuery.h"

int RunQueryCommand(const CliInvocation& run, CliPlatform& platform) {
    if (const auto message = CheckSingleQueryInput(run.address))
        return Refuse(platform.console, *message);
    CliSession session(platform, run.browser);
    session.Start();
    const SingleQueryResult result = RunSingleQuery(session.Context(), run.address);
    if (run.json)
        platform.console.OutBytes(QueryResultJson(result));
    else
        platform.console.Out(result.nameLine + u'\n' + result.categoryLine + u'\n');
    return result.found ? exit_code::Success : exit_code::Negative;
}
