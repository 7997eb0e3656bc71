// The page text the browser window leaves behind when it closes: the markup of its document
// as it stands now, with the class attributes marked the way the collectors expect.
#pragma once

#include "platform/Shutdown.h"

#include <QDeadlineTimer>
#include <QString>
#include <QStringView>

#include <functional>

class QObject;
class QWebEnginePage;

// Every class= gains a double quote after it, then class="" loses one of its two: a
// double-quoted value is unchanged, an unquoted one gains an opening quote, a single-quoted
// one a double quote before its single one. Lower case only.
QString QuoteClassValues(QStringView markup);

// The root element's outer markup after scripts and the user have changed it (no document
// type line), through QuoteClassValues. Empty text when the page has no document, the page
// goes away, the deadline passes or the program is ending.
QString CapturePageText(QWebEnginePage* page, Shutdown& shutdown, QDeadlineTimer deadline);

// The same markup without waiting: `done` runs once with it (empty text when the page has no
// document or goes away), at once when there is nothing to ask, and never after `context` is
// gone. A page that hangs never answers; the caller bounds the wait.
void RequestPageText(QWebEnginePage* page, QObject* context,
                     std::function<void(const QString&)> done);
