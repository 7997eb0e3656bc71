// A test main for tests that may start the web engine.
#pragma once

#include "web/WebSandbox.h"

#include <QApplication>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// The hidden page needs a GUI application, the browser window widgets; a widget application
// is both. The test object goes before the application object, and with it every profile.
// The engine still writes into a profile's folder after the profile is gone, so every
// temporary folder lies in one that is removed only after the application object.
#define VORLENA_WEB_TEST_MAIN(TestObject)                                                          \
    int main(int argc, char** argv) {                                                              \
        QTemporaryDir scratch;                                                                     \
        qputenv("TMPDIR", QFile::encodeName(scratch.path()));                                      \
        DisableWebSandboxWhenRoot();                                                               \
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);                                \
        QStandardPaths::setTestModeEnabled(true);                                                  \
        QApplication app(argc, argv);                                                              \
        int result = 0;                                                                            \
        {                                                                                          \
            TestObject test;                                                                       \
            result = QTest::qExec(&test, argc, argv);                                              \
        }                                                                                          \
        return result;                                                                             \
    }
