// The browser window as the hand-off sees it: shown on request, reporting when it closed.
#pragma once

#include "platform/Shutdown.h"
#include "session/HandOff.h"
#include "session/SessionFields.h"

#include <QDeadlineTimer>
#include <QObject>
#include <QString>

class BrowserWindowHost : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Loads a closed window (first navigation, pop-up count); an open one only comes to the
    // front.
    virtual void ShowBrowserWindow() = 0;

    // The hand-off: shows the window for `session`'s BrowserUrl and waits for its closing,
    // which writes the captured page and then the close flag. The page of that closing; empty
    // text at `deadline`, at shutdown or when the window could not be shown, with which of
    // them it was.
    virtual HandOffResult ShowUntilClosed(SessionFields& session, Shutdown& shutdown,
                                          QDeadlineTimer deadline) = 0;

Q_SIGNALS:
    // After the closing has written the close flag and the captured page.
    void browserWindowClosed();
};
