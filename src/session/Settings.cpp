/*
 * Copies the constants fixed at build time into a Settings record, one by one. Each is read as
 * UTF-16 up to its terminating null. A field added to Settings stays empty in the real program
 * until it gets a line here.
 */
#include "session/Settings.h"

#include "BuildSettings.h"

Settings BuildSettings() {
    using namespace build_settings;
    Settings s;
    s.serviceHostA = QString::fromUtf16(ServiceHostA);
    s.serviceHostB = QString::fromUtf16(ServiceHostB);
    s.marketDomainA = QString::fromUtf16(MarketDomainA);
    s.marketDomainB = QString::fromUtf16(MarketDomainB);
    s.securityCheckHost = QString::fromUtf16(SecurityCheckHost);
    s.detailSkipHost = QString::fromUtf16(DetailSkipHost);
    s.loginPageUrl = QString::fromUtf16(LoginPageUrl);
    s.offerPageBase = QString::fromUtf16(OfferPageBase);
    s.companionToolPageUrl = QString::fromUtf16(CompanionToolPageUrl);
    s.downloadPageUrl = QString::fromUtf16(DownloadPageUrl);
    s.userAgent = QString::fromUtf16(UserAgent);
    return s;
}
