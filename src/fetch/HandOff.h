// Gives a restricted page to the user in the browser window and takes back what it showed.
#pragma once

#include <QString>

class HandOff {
public:
    virtual ~HandOff() = default;
    // Page text captured from the browser window; empty text when nothing was taken.
    virtual QString HandOffToBrowser(const QString& address) = 0;
};

// Used until a browser window is available (and by front ends without one).
class DecliningHandOff : public HandOff {
public:
    QString HandOffToBrowser(const QString&) override { return {}; }
};
