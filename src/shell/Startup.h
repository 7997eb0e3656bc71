// The start-up steps that need no window: rule table, version check, installation id.
#pragma once

#include "session/Session.h"
#include "shell/RuleTable.h"

// Start-up steps 2 to 4: the start-up exchange (which settles the host order), entries 14
// and 17 into the session, the version check, and the installation identifier.
// The start-up rule table, whether it was valid and whether a host answered at all.
StartupRuleTable RunStartupExchange(Session& session);

// The embedded web engine needs no emulation mode, so this returns at once everywhere.
void SetUpBrowserEmulation();
