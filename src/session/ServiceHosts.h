// The run's order of the two service hosts, settled by the start-up exchange.
#pragma once

#include "session/Settings.h"

#include <QString>

struct ServiceHosts {
    QString PrimaryServiceBase;
    QString SecondaryServiceBase;

    // Host A first, as at the beginning of every run.
    static ServiceHosts Initial(const Settings& settings) {
        return {settings.serviceHostA + u"/soft/", settings.serviceHostB + u"/soft/"};
    }
};
