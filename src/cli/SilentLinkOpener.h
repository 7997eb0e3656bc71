// A link opener for runs without a desktop or without --open: nothing is opened, the
// program prints what it would have shown instead.
#pragma once

#include "platform/LinkOpener.h"

class SilentLinkOpener : public LinkOpener {
public:
    void Open(const QUrl&) override {}
};
