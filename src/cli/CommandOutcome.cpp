#include "cli/CommandOutcome.h"

#include "cli/ExitCodes.h"

int Refuse(Console& console, const QString& message) {
    console.Error(message + u'\n');
    return exit_code::Usage;
}

int Fail(Console& console, const QString& message) {
    console.Error(kProgramName + u": " + message + u'\n');
    return exit_code::Negative;
}

int Interrupted(Console& console, const Shutdown& shutdown) {
    // A closed pipe (`| head`) is how a reader says it has enough: no message, as with SIGPIPE.
    if (shutdown.Signal() != exit_code::kBrokenPipeSignal)
        console.Error(kProgramName + u": interrupted; no result.\n");
    return exit_code::AfterSignal(shutdown.Signal());
}
