// The redirect resolution on the browser program's hidden page.
#pragma once

#include "browserline/BrowserProgramClient.h"
#include "platform/Timing.h"
#include "session/Resolver.h"

class RemoteResolver : public Resolver {
public:
    RemoteResolver(BrowserProgramClient& program, const Timing& timing)
        : m_program(program)
        , m_timing(timing) {}

    // No value when the browser refused the address or the program gave no answer within the
    // resolution's limit (then it is ended).
    std::optional<QString> ResolveThroughBrowser(const QString& address) override;

private:
    BrowserProgramClient& m_program;
    const Timing& m_timing;
};
