// The browser window as the hand-off sees it: shown on request, reporting when it closed.
#pragma once

#include <QObject>

class BrowserWindowHost : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Loads a closed window (first navigation, pop-up count); an open one only comes to the
    // front.
    virtual void ShowBrowserWindow() = 0;

Q_SIGNALS:
    // After the closing has written the close flag and the captured page.
    void browserWindowClosed();
};
