// The product-page acquisition that the query, the batch and the report share.
#pragma once

#include "session/Session.h"

#include <QString>

#include <optional>

enum class SecondFetch {
    AfterHandOffOnly, // single query: the page is fetched again only after a hand-off
    Always,           // batch run and report: fetched again in every case
};

// Why the acquisition's page lacks the product marker.
enum class NoPageReason {
    None,             // the page holds the marker
    NoConnection,     // the marketplace gave no answer: refused, no such host, reset
    TimedOut,         // nor within the time limits
    Unfetchable,      // nothing could be asked: an address the client refuses, an answer too large
    Gone,             // the marketplace answered 404 or 410
    HandOffDeclined,  // a login or check was needed, and the front end takes no hand-offs
    PopupsSpent,      // ... and the pop-up counter was spent ("不再弹窗")
    WindowClosed,     // ... and the browser window was closed before the product showed
    HandOffTimedOut,  // ... and the wait for the user reached its limit
    NoBrowserProgram, // ... and the installation has no browser program
    BrowserFailed,    // ... and the browser program failed
    NoProduct,        // pages came, but none held the product
    CutShort,         // the program is ending
};

// What the acquisition tells beside its page.
struct PageOutcome {
    NoPageReason reason = NoPageReason::None;
    int status = 0;       // the HTTP status of the address's last answer; 0 when none came
    bool reached = false; // a fetch of the address got an answer (the marketplace is up)
    // How the last hand-off ended, and whether it gave page text, when one was made.
    std::optional<HandOffEnd> handOff;
    bool handOffGavePage = false;

    // No fetch of the address got an answer at all: an outage.
    bool Unanswered() const {
        return reason == NoPageReason::NoConnection || reason == NoPageReason::TimedOut;
    }
};

struct AcquiredPage {
    QString page;
    PageOutcome outcome;
};

// Fetches `address`; without `marker` it hands the address to the browser window and fetches
// again, and when the page still lacks it, fetches where the hidden browser ends up.
// Failed steps leave the page as it was, as every step of a command does. An answer that never
// came, and a page answered 404 or 410, go to neither browser.
AcquiredPage AcquireProductPage(const Session& session, const QString& address,
                                const QString& marker, SecondFetch second);
