// The one HTTP GET of the program, with its limits, retry and restriction test.
#pragma once

#include "session/Session.h"

#include <QString>
#include <QUrl>

#include <optional>

// Page text (empty when nothing was obtained), or no value when the client refused the
// address: a failed step, after which the caller's value keeps what it had.
using FetchResult = std::optional<QString>;

// How long each attempt of a fetch may wait. Any other value waits like NormalWait.
enum class FetchMode {
    NormalWait = 1, // mode 1: the normal limit, for every request but the start-up rule table
    ShortWait = 2,  // mode 2: the short limit, for the start-up rule-table requests
};

// What became of one fetch's request.
enum class FetchAnswer {
    NotSent,      // the address holds no "http" or is blank: nothing was asked
    Refused,      // the client refused the address, or the address's time was up
    Answered,     // the server answered, with any status
    NoConnection, // refused, no such host, broken before any status line: no answer at all
    TimedOut,     // no answer within either attempt's limit
    TooLarge,     // the answer passed the cap
    ShuttingDown,
};

// A fetch as its caller may want to know it: the page, and why none came.
struct FetchedPage {
    FetchResult text;
    FetchAnswer answer = FetchAnswer::NotSent;
    int status = 0; // the answer's HTTP status; 0 without an answer
    // How the hand-off of a restricted page ended, when the page was one.
    std::optional<HandOffEnd> handOff;

    // Nothing at all came back: the server or the way to it is down.
    bool Unanswered() const {
        return answer == FetchAnswer::NoConnection || answer == FetchAnswer::TimedOut;
    }
    // The server said the page does not exist (any more).
    bool Gone() const { return answer == FetchAnswer::Answered && IsGoneStatus(status); }
    static bool IsGoneStatus(int status) { return status == 404 || status == 410; }
};

// The address FetchPage sends for `address`; no value when it sends nothing.
std::optional<QUrl> FetchPageRequestUrl(const QString& address);

// A page whose answer was 404 or 410 is never handed to the browser: a gone offer is no login.
FetchedPage FetchPageTold(const Session& session, const QString& address, FetchMode mode);
inline FetchResult FetchPage(const Session& session, const QString& address, FetchMode mode) {
    return FetchPageTold(session, address, mode).text;
}

// The page as the caller goes on with it: a refused address leaves `previous`.
inline QString FetchPageOr(const Session& session, const QString& address, FetchMode mode,
                           const QString& previous) {
    return FetchPage(session, address, mode).value_or(previous);
}
