// What every fetch needs: the settings, the limits, the client, the hand-off, shutdown.
#pragma once

#include "fetch/HandOff.h"
#include "platform/HttpClient.h"
#include "platform/Shutdown.h"
#include "platform/Timing.h"
#include "session/Settings.h"

struct FetchContext {
    const Settings& settings;
    const Timing& timing;
    HttpClient& http;
    Shutdown& shutdown;
    HandOff& handOff;
};
