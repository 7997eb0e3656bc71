// Opens web addresses with the desktop's default browser.
#pragma once

#include "platform/LinkOpener.h"

class QtLinkOpener : public LinkOpener {
public:
    void Open(const QUrl& url) override;
};
