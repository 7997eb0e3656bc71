// Hands a web address to the user's default browser.
#pragma once

#include <QUrl>

class LinkOpener {
public:
    virtual ~LinkOpener() = default;
    virtual void Open(const QUrl& url) = 0;
};
