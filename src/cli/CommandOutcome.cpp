#include "cli/CommandOutcome.h"
#include "cli/CliText.h"

#include "cli/ExitCodes.h"

void Say(Console& console, const QString& message) {
    console.Error(kProgramName + u": " + TerminalSafeText(message) + u'\n');
}

int Refuse(Console& console, const QString& message) {
    Say(console, message);
    return exit_code::Usage;
}

int Fail(Console& console, const QString& message) {
    Say(console, message);
    return exit_code::Negative;
}

int Interrupted(Console& console, const Shutdown& shutdown) {
    // A closed pipe (`| head`) is how a reader says it has enough: no message, as with SIGPIPE.
    if (shutdown.Signal() != exit_code::kBrokenPipeSignal)
        console.Error(kProgramName + u": " + CliText::tr("interrupted; no result.") + u'\n');
    return exit_code::AfterSignal(shutdown.Signal());
}
