/*
 * Overrides the script dialog hooks of QWebEnginePage with bodies that return at once, so a script
 * goes on without waiting.
 */
#include "web/SilentWebPage.h"

SilentWebPage::SilentWebPage(QWebEngineProfile* profile, QObject* parent)
    : QWebEnginePage(profile, parent) {}

void SilentWebPage::javaScriptAlert(const QUrl&, const QString&) {}

// A confirmation nobody was asked for is not given.
bool SilentWebPage::javaScriptConfirm(const QUrl&, const QString&) {
    return false;
}

// Script sees a cancelled prompt, and the result string stays untouched.
bool SilentWebPage::javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*) {
    return false;
}

void SilentWebPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int,
                                             const QString&) {}
