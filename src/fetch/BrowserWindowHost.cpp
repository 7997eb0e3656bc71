#include "fetch/BrowserWindowHost.h"

#include "platform/Wait.h"

QString BrowserWindowHost::ShowUntilClosed(SessionFields& session, Shutdown& shutdown,
                                           QDeadlineTimer deadline) {
    ShowBrowserWindow();
    Wait wait(shutdown);
    wait.WakeOn(this, &BrowserWindowHost::browserWindowClosed);
    const WaitOutcome outcome =
        wait.Until([&session] { return session.BrowserClosed == u"ieok"; }, deadline);
    // At the limit the last capture belongs to another closing, perhaps of another page.
    if (outcome != WaitOutcome::Done)
        return QString();
    return session.CapturedPageHtml;
}
