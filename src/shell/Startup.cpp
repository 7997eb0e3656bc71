#include "shell/Startup.h"

#include "shell/InstallationId.h"
#include "shell/RuleTable.h"
#include "shell/VersionCheck.h"

StartupRuleTable RunStartupExchange(Session& session) {
    const StartupRuleTable startup = FetchStartupRuleTable(session);
    if (startup.valid) {
        session.fields.TutorialUrl = startup.table[kTutorialUrlEntry];
        session.fields.BrowserUrl = startup.table[kBrowserUrlEntry];
        CheckForNewerVersion(session);
    }
    session.fields.InstallationId = InstallationId();
    return startup;
}

void SetUpBrowserEmulation() {}
