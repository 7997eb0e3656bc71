// The addresses and names fixed when the program is built; tests build their own.
#pragma once

#include <QString>

struct Settings {
    QString serviceHostA;
    QString serviceHostB;
    QString marketDomainA;
    QString marketDomainB;
    QString securityCheckHost;
    QString detailSkipHost;
    QString loginPageUrl;
    QString offerPageBase;
    QString companionToolPageUrl;
    QString downloadPageUrl;
    QString userAgent;
};

// The values this build was configured with.
Settings BuildSettings();
