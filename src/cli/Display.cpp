/*
 * Picks the cheapest application kind that the raw words and the display allow, and tells from the
 * platform and its environment whether there is a display.
 */
#include "cli/ApplicationKind.h"

#include <QtGlobal>

namespace {

bool Is(const QByteArray& word, std::initializer_list<const char*> names) {
    for (const char* name : names) {
        if (word == name)
            return true;
    }
    return false;
}

} // namespace

// Help or version wins wherever it stands before "--", so "query --browser --help" gives Console.
// Without a display, --browser and --open both fall through to Headless.
ApplicationKind ChooseApplicationKind(const QList<QByteArray>& arguments, bool hasDisplay) {
    bool browser = false;
    bool open = false;
    for (const QByteArray& word : arguments) {
        if (word == "--")
            break; // what follows is an argument, whatever it looks like
        if (Is(word, {"-h", "--help", "-v", "--version"}))
            return ApplicationKind::Console;
        browser = browser || word == "--browser";
        open = open || word == "--open";
    }
    if (arguments.isEmpty())
        return ApplicationKind::Console;
    if (browser && hasDisplay)
        return ApplicationKind::Desktop;
    if (open && hasDisplay)
        return ApplicationKind::Display;
    return ApplicationKind::Headless;
}

bool HeadlessUsesOffscreenPlatform() {
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
    return false;
#else
    return true;
#endif
}

bool HasDisplay() {
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
    return true;
#else
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    // A prefix test, because the platform name may carry options after a colon.
    if (platform.startsWith("offscreen") || platform.startsWith("minimal"))
        return false;
    // A variable that is set but empty counts as no display.
    return !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
#endif
}
