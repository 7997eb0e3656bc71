// Gives a restricted page to the user in the browser window and takes back what it showed.
#pragma once

#include <QString>

// How a hand-off ended, so that a caller can say why no page came.
enum class HandOffEnd {
    Closed,           // the user closed the browser window (the capture may still be empty)
    Declined,         // the front end takes no hand-offs (the command line without a window)
    PopupsSpent,      // the pop-up counter at 99 or more: "不再弹窗", or too many openings
    NotHttp,          // the address does not begin with "http"
    NoBrowserProgram, // the installation has no browser program
    BrowserFailed,    // the browser program did not start, broke off or stopped answering
    TimedOut,         // the wait for the user reached its limit
    ShuttingDown,
};

struct HandOffResult {
    QString page; // the captured page; empty text when nothing was taken
    HandOffEnd end = HandOffEnd::Declined;
};

class HandOff {
public:
    virtual ~HandOff() = default;
    virtual HandOffResult HandOffToBrowser(const QString& address) = 0;
};

// Used until a browser window is available (and by front ends without one).
class DecliningHandOff : public HandOff {
public:
    HandOffResult HandOffToBrowser(const QString&) override { return {}; }
};
