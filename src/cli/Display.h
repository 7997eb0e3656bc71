// Which Qt application object a run of vorlena-lookup needs. It is chosen before the object
// exists, from the raw arguments: the cheaper the object, the sooner the answer.
#pragma once

#include <QByteArray>
#include <QList>

enum class ApplicationKind {
    Console,  // help and version: nothing is fetched (QCoreApplication)
    Headless, // a command without the desktop: the hidden page needs a GUI application, on
              // the offscreen platform where one is chosen by name (QGuiApplication)
    Display,  // --open on a desktop: the default application opens the workbook
    Desktop,  // --browser on a desktop: the browser window (QApplication)
};

// `arguments` without the program name.
ApplicationKind ChooseApplicationKind(const QList<QByteArray>& arguments, bool hasDisplay);

// A display the user sees: always on Windows and macOS; elsewhere an X11 or Wayland session,
// unless the platform is set to one that draws nowhere.
bool HasDisplay();

// Whether Headless runs ask for the offscreen platform (X11 and Wayland systems, where the
// default platform fails without a display).
bool HeadlessUsesOffscreenPlatform();
