// The hand-off of a restricted page to the browser window, where the user passes the check.
#pragma once

#include "fetch/BrowserWindowHost.h"
#include "platform/Shutdown.h"
#include "platform/Timing.h"
#include "session/HandOff.h"
#include "session/SessionFields.h"

// Talks to the window through the session fields only, as the window does to it.
class BrowserHandOff : public HandOff {
public:
    BrowserHandOff(SessionFields& session, BrowserWindowHost& window, Shutdown& shutdown,
                   const Timing& timing);

    // The page the window showed when the user closed it; empty text when the hand-off is
    // refused, the limit ends the wait or the program is ending.
    HandOffResult HandOffToBrowser(const QString& address) override;

private:
    SessionFields& m_session;
    BrowserWindowHost& m_window;
    Shutdown& m_shutdown;
    const Timing& m_timing;
};
