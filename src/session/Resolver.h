// Loads an address in a browser and tells where it ended up (script redirects and the like).
#pragma once

#include <QString>

#include <optional>

class Resolver {
public:
    virtual ~Resolver() = default;
    // The browser's location afterwards; empty text when nothing was loaded; no value when
    // the browser refused the address (a failed step).
    virtual std::optional<QString> ResolveThroughBrowser(const QString& address) = 0;
};

// Used until a browser is available: it loads nothing, so nothing is fetched after it.
class NoResolver : public Resolver {
public:
    std::optional<QString> ResolveThroughBrowser(const QString&) override { return std::nullopt; }
};
