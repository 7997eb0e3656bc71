#include "shell/Startup.h"

#include "shell/InstallationId.h"
#include "shell/RuleTable.h"
#include "shell/VersionCheck.h"

StartupRuleTable RunStartupExchange(AppContext& context) {
    const StartupRuleTable startup = FetchStartupRuleTable(context);
    if (startup.valid) {
        context.session.TutorialUrl = startup.table[kTutorialUrlEntry];
        context.session.BrowserUrl = startup.table[kBrowserUrlEntry];
        CheckForNewerVersion(context);
    }
    context.session.InstallationId = InstallationId();
    return startup;
}

void SetUpBrowserEmulation() {}
