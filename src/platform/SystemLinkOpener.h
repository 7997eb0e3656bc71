// Opens an address or a file with the desktop's default application without Qt Gui, for
// programs that run on the core alone.
#pragma once

#include "platform/LinkOpener.h"

class SystemLinkOpener : public LinkOpener {
public:
    void Open(const QUrl& url) override;
};
