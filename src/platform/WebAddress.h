// Web addresses read the way a browser reads them, and the only kind handed to a browser.
#pragma once

#include <QString>
#include <QUrl>

// Spaces and control characters around the text are dropped and tabs and line breaks inside it
// removed, as the URL standard does before parsing; the rest is parsed tolerantly, so a space
// or "|" in it becomes its percent escape instead of spoiling the address.
QUrl ParseWebAddress(QStringView text);

// An http or https address with a host: nothing else may reach a browser or the shell.
bool IsWebAddress(const QUrl& url);
