// What the main window shares with the commands and the browser window, all text.
#pragma once

#include <QString>

struct SessionFields {
    QString InstallationId;
    QString TutorialUrl = QStringLiteral("Text14");
    QString BrowserUrl;
    QString PopupCount = QStringLiteral("1");
    QString BrowserClosed;
    QString CapturedPageHtml;
};
