# Build-time settings: every address the program talks to. The defaults point at the
# loopback stand-ins in tools/, so a fresh clone runs end to end; a release build sets the
# real hosts. Addresses may overlap (a real DetailSkipHost is often a subdomain of a
# marketplace domain), but none may be empty: an empty text is contained in every address and
# every page, which would switch restriction detection off or mark every page restricted.
set(VORLENA_SERVICE_HOST_A "http://127.0.0.21:18461" CACHE STRING "ServiceHostA: scheme and host of the maker's service")
set(VORLENA_SERVICE_HOST_B "http://127.0.0.22:18462" CACHE STRING "ServiceHostB: the service's mirror")
set(VORLENA_MARKET_DOMAIN_A "127.0.0.31:18471" CACHE STRING "MarketDomainA: first marketplace domain (tested by containment)")
set(VORLENA_MARKET_DOMAIN_B "127.0.0.32:18472" CACHE STRING "MarketDomainB: second marketplace domain (tested by containment)")
set(VORLENA_SECURITY_CHECK_HOST "sec.vorlena.test" CACHE STRING "SecurityCheckHost: its name in a page marks the page as restricted")
set(VORLENA_DETAIL_SKIP_HOST "127.0.0.33:18473" CACHE STRING "DetailSkipHost: addresses containing it are never examined for restriction")
set(VORLENA_USER_AGENT "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0.0.0 Safari/537.36"
  CACHE STRING "User-agent sent by both the HTTP client and the web profile")

# A setting whose default is made from another one follows it on every configure until it is
# set to a value of its own: the cache remembers which value was derived last.
function(vorlena_derived_setting name derived doc)
  set(remembered "_${name}_DERIVED")
  if(NOT DEFINED CACHE{${name}})
    set(${name} "${derived}" CACHE STRING "${doc}")
  elseif(DEFINED CACHE{${remembered}} AND "${${name}}" STREQUAL "$CACHE{${remembered}}")
    set_property(CACHE ${name} PROPERTY VALUE "${derived}")
  endif()
  set(${remembered} "${derived}" CACHE INTERNAL "last derived value of ${name}")
  # A normal variable left over from the caller would hide the cache entry.
  unset(${name} PARENT_SCOPE)
endfunction()

vorlena_derived_setting(VORLENA_LOGIN_PAGE_URL "http://${VORLENA_MARKET_DOMAIN_A}/member/signin.htm"
  "LoginPageUrl: the marketplace's sign-in page (follows VORLENA_MARKET_DOMAIN_A until set)")
vorlena_derived_setting(VORLENA_OFFER_PAGE_BASE "http://${VORLENA_MARKET_DOMAIN_A}"
  "OfferPageBase: scheme and host of offer pages (follows VORLENA_MARKET_DOMAIN_A until set)")
vorlena_derived_setting(VORLENA_COMPANION_TOOL_PAGE_URL "${VORLENA_SERVICE_HOST_B}/soft/kestal/index.htm"
  "CompanionToolPageUrl: page of the companion tool (follows VORLENA_SERVICE_HOST_B until set)")
vorlena_derived_setting(VORLENA_DOWNLOAD_PAGE_URL "${VORLENA_SERVICE_HOST_B}/soft/qomra"
  "DownloadPageUrl: the maker's download page (follows VORLENA_SERVICE_HOST_B until set)")

set(vorlena_settings_errors "")
foreach(name VORLENA_SERVICE_HOST_A VORLENA_SERVICE_HOST_B VORLENA_MARKET_DOMAIN_A
    VORLENA_MARKET_DOMAIN_B VORLENA_SECURITY_CHECK_HOST VORLENA_DETAIL_SKIP_HOST
    VORLENA_LOGIN_PAGE_URL VORLENA_OFFER_PAGE_BASE VORLENA_COMPANION_TOOL_PAGE_URL
    VORLENA_DOWNLOAD_PAGE_URL VORLENA_USER_AGENT)
  set(value "${${name}}")
  string(STRIP "${value}" stripped)
  if(stripped STREQUAL "" AND NOT name STREQUAL "VORLENA_USER_AGENT")
    string(APPEND vorlena_settings_errors "\n  ${name} is empty: it would be found in every address and page.")
  elseif(NOT stripped STREQUAL value)
    string(APPEND vorlena_settings_errors "\n  ${name} has spaces around it: \"${value}\".")
  endif()
  # The values become C++ string literals in the generated header.
  if(value MATCHES "[\"\\\\\n\r]")
    string(APPEND vorlena_settings_errors "\n  ${name} holds a quote, a backslash or a line break.")
  endif()
endforeach()
foreach(name VORLENA_SERVICE_HOST_A VORLENA_SERVICE_HOST_B VORLENA_LOGIN_PAGE_URL
    VORLENA_OFFER_PAGE_BASE VORLENA_COMPANION_TOOL_PAGE_URL VORLENA_DOWNLOAD_PAGE_URL)
  if(NOT "${${name}}" STREQUAL "" AND NOT "${${name}}" MATCHES "^https?://[^/]")
    string(APPEND vorlena_settings_errors "\n  ${name} is not an http or https address: \"${${name}}\".")
  endif()
endforeach()
if(vorlena_settings_errors)
  message(FATAL_ERROR "Settings (cmake -D NAME=value) that cannot be built:${vorlena_settings_errors}")
endif()

configure_file(${CMAKE_CURRENT_LIST_DIR}/BuildSettings.h.in ${CMAKE_BINARY_DIR}/generated/BuildSettings.h @ONLY)
