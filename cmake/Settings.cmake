# Build-time settings: every address the program talks to. The defaults point at the
# loopback stand-ins in tools/, so a fresh clone runs end to end; a release build sets the
# real hosts. Host and domain values must stay distinct and none a substring of another.
set(VORLENA_SERVICE_HOST_A "http://127.0.0.21:18461" CACHE STRING "ServiceHostA: scheme and host of the maker's service")
set(VORLENA_SERVICE_HOST_B "http://127.0.0.22:18462" CACHE STRING "ServiceHostB: the service's mirror")
set(VORLENA_MARKET_DOMAIN_A "127.0.0.31:18471" CACHE STRING "MarketDomainA: first marketplace domain (tested by containment)")
set(VORLENA_MARKET_DOMAIN_B "127.0.0.32:18472" CACHE STRING "MarketDomainB: second marketplace domain (tested by containment)")
set(VORLENA_SECURITY_CHECK_HOST "sec.vorlena.test" CACHE STRING "SecurityCheckHost: its name in a page marks the page as restricted")
set(VORLENA_DETAIL_SKIP_HOST "127.0.0.33:18473" CACHE STRING "DetailSkipHost: addresses containing it are never examined for restriction")
set(VORLENA_LOGIN_PAGE_URL "http://127.0.0.31:18471/member/signin.htm" CACHE STRING "LoginPageUrl: the marketplace's sign-in page")
set(VORLENA_OFFER_PAGE_BASE "http://127.0.0.31:18471" CACHE STRING "OfferPageBase: scheme and host of offer pages")
set(VORLENA_COMPANION_TOOL_PAGE_URL "http://127.0.0.22:18462/soft/kestal/index.htm" CACHE STRING "CompanionToolPageUrl: page of the companion tool")
set(VORLENA_DOWNLOAD_PAGE_URL "${VORLENA_SERVICE_HOST_B}/soft/qomra" CACHE STRING "DownloadPageUrl: the maker's download page")
set(VORLENA_USER_AGENT "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0.0.0 Safari/537.36"
  CACHE STRING "User-agent sent by both the HTTP client and the web profile")

configure_file(${CMAKE_CURRENT_LIST_DIR}/BuildSettings.h.in ${CMAKE_BINARY_DIR}/generated/BuildSettings.h @ONLY)
