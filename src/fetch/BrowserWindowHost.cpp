#include "fetch/BrowserWindowHost.h"

#include "platform/Wait.h"

HandOffResult BrowserWindowHost::ShowUntilClosed(SessionFields& session, Shutdown& shutdown,
                                                 QDeadlineTimer deadline) {
    ShowBrowserWindow();
    Wait wait(shutdown);
    wait.WakeOn(this, &BrowserWindowHost::browserWindowClosed);
    const WaitOutcome outcome =
        wait.Until([&session] { return session.BrowserClosed == u"ieok"; }, deadline);
    // At the limit the last capture belongs to another closing, perhaps of another page.
    if (outcome == WaitOutcome::ShuttingDown)
        return {QString(), HandOffEnd::ShuttingDown};
    if (outcome == WaitOutcome::TimedOut)
        return {QString(), HandOffEnd::TimedOut};
    return {session.CapturedPageHtml, HandOffEnd::Closed};
}
