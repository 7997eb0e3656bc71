// The program's limits in one record, so tests can shorten them: time limits, and how much of
// one answer a fetch reads.
#pragma once

#include <QtGlobal>

#include <chrono>

struct Timing {
    std::chrono::milliseconds shortFetch{std::chrono::seconds(5)};  // FetchMode::ShortWait
    std::chrono::milliseconds normalFetch{std::chrono::minutes(1)}; // FetchMode::NormalWait
    std::chrono::milliseconds handOff{std::chrono::minutes(30)};    // wait for the browser window
    std::chrono::milliseconds resolve{std::chrono::minutes(1)};     // hidden-browser redirect wait
    // The browser program's first start (its web engine, on a cold machine), on top of the
    // limit of the request that started it.
    std::chrono::milliseconds browserStart{std::chrono::minutes(1)};
    // The browser window's page capture when it closes; a page that hangs never answers.
    std::chrono::milliseconds capture{std::chrono::seconds(10)};
    // The same capture when the main window closes: a part of the two seconds a quit may take.
    std::chrono::milliseconds quitCapture{std::chrono::seconds(1)};
    // How long an address's first request waits for the system's proxy answer before it goes
    // direct: enough for proxy settings or a script on the local network, short beside the
    // seconds an automatic detection that finds nothing can take.
    std::chrono::milliseconds proxyAnswer{300};
    // Far above any real page or service file; an endless answer stops here, not at the
    // system's memory.
    qint64 maxAnswerBytes = qint64(64) * 1024 * 1024;
};
