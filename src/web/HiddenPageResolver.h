// The redirect resolution on the main window's hidden page, which nobody sees.
#pragma once

#include "fetch/Resolver.h"
#include "platform/Shutdown.h"
#include "platform/Timing.h"
#include "web/WebProfile.h"

#include <memory>

class QWebEnginePage;

class HiddenPageResolver : public Resolver {
public:
    HiddenPageResolver(WebProfile& profile, Shutdown& shutdown, const Timing& timing);
    ~HiddenPageResolver() override;

    // Waits for the load this call starts (not for a previous document's completed state),
    // at most the resolve limit, after which loading is stopped; a move within the document
    // shown (only the part after "#" differs) ends as soon as it is made. An address that is
    // no web address with a host is refused.
    std::optional<QString> ResolveThroughBrowser(const QString& address) override;

private:
    QWebEnginePage* Page(); // made on first use

    WebProfile& m_profile;
    Shutdown& m_shutdown;
    const Timing& m_timing;
    std::unique_ptr<QWebEnginePage> m_page;
};
