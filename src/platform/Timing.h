// The program's time limits in one record, so tests can shorten them.
#pragma once

#include <chrono>

struct Timing {
    std::chrono::milliseconds shortFetch{std::chrono::seconds(5)};  // FetchPage mode 2
    std::chrono::milliseconds normalFetch{std::chrono::minutes(1)}; // FetchPage other modes
    std::chrono::milliseconds handOff{std::chrono::minutes(30)};    // wait for the browser window
    std::chrono::milliseconds resolve{std::chrono::minutes(1)};     // hidden-browser redirect wait
};
