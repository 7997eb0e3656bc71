// The hand-off of the command-line program with --browser on a desktop: the window's own
// browser window, with real message boxes, since the user is at it.
#pragma once

#include "browser/BrowserWindow.h"
#include "cli/CliPlatform.h"
#include "desktop/QtPrompts.h"
#include "fetch/HandOff.h"
#include "fetch/HandOffToBrowser.h"
#include "session/SessionFields.h"

class DesktopHandOff : public HandOff {
public:
    DesktopHandOff(SessionFields& session, CliPlatform& platform);
    ~DesktopHandOff() override;

    QString HandOffToBrowser(const QString& address) override;

private:
    QtPrompts m_prompts;
    BrowserWindow m_window;
    BrowserHandOff m_handOff;
};
