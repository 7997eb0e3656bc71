# cmake -DSOURCE_DIR=… -DWORK_DIR=… -DGENERATOR=… -P SettingsConfigureTest.cmake
# Runs configures on a small project that takes the settings as the program's build does,
# and one on the program itself.
file(REMOVE_RECURSE "${WORK_DIR}")
set(project "${WORK_DIR}/project")
file(WRITE "${project}/CMakeLists.txt"
  "cmake_minimum_required(VERSION 3.25)\nproject(SettingsOnly NONE)\n"
  "include(\"${SOURCE_DIR}/cmake/Settings.cmake\")\n")

set(failures 0)
macro(fail text)
  message(SEND_ERROR "${text}")
  math(EXPR failures "${failures} + 1")
endmacro()

# Configures `source` into `build` with the arguments; sets `rc` and `out` (both channels).
function(configure source build)
  execute_process(COMMAND ${CMAKE_COMMAND} -S "${source}" -B "${build}" -G "${GENERATOR}" ${ARGN}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  set(rc "${result}" PARENT_SCOPE)
  set(out "${output}" PARENT_SCOPE)
endfunction()

function(header_value build name var)
  file(READ "${build}/generated/BuildSettings.h" header)
  string(REGEX MATCH " ${name}\\[\\] = u\"([^\"]*)\"" found "${header}")
  set(${var} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()

# Settings that cannot work: the configure fails and its message names the setting.
set(run 0)
foreach(case
    "VORLENA_DETAIL_SKIP_HOST=|VORLENA_DETAIL_SKIP_HOST is empty"
    "VORLENA_SECURITY_CHECK_HOST=|VORLENA_SECURITY_CHECK_HOST is empty"
    "VORLENA_MARKET_DOMAIN_B=   |VORLENA_MARKET_DOMAIN_B is empty"
    "VORLENA_SERVICE_HOST_A=|VORLENA_SERVICE_HOST_A is empty"
    "VORLENA_LOGIN_PAGE_URL=|VORLENA_LOGIN_PAGE_URL is empty"
    "VORLENA_SERVICE_HOST_B=127.0.0.22:18462|VORLENA_SERVICE_HOST_B is not an http or https address"
    "VORLENA_USER_AGENT=Mozilla/5.0 \"quoted\"|VORLENA_USER_AGENT holds a quote")
  string(FIND "${case}" "|" bar)
  string(SUBSTRING "${case}" 0 ${bar} setting)
  math(EXPR after "${bar} + 1")
  string(SUBSTRING "${case}" ${after} -1 expected)
  math(EXPR run "${run} + 1")
  configure("${project}" "${WORK_DIR}/refused-${run}" "-D${setting}")
  if(rc EQUAL 0)
    fail("-D${setting}: the configure passed")
  elseif(NOT out MATCHES "${expected}")
    fail("-D${setting}: the message does not say \"${expected}\":\n${out}")
  endif()
endforeach()

# The defaults configure, and the derived pages follow their hosts.
set(build "${WORK_DIR}/follows")
configure("${project}" "${build}")
if(NOT rc EQUAL 0)
  fail("the defaults do not configure:\n${out}")
endif()
configure("${project}" "${build}" -DVORLENA_SERVICE_HOST_B=http://127.0.0.41:1
  -DVORLENA_MARKET_DOMAIN_A=127.0.0.42:2)
foreach(pair "DownloadPageUrl|http://127.0.0.41:1/soft/qomra"
    "CompanionToolPageUrl|http://127.0.0.41:1/soft/kestal/index.htm"
    "LoginPageUrl|http://127.0.0.42:2/member/signin.htm" "OfferPageBase|http://127.0.0.42:2")
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 name)
  list(GET pair 1 expected)
  header_value("${build}" ${name} value)
  if(NOT value STREQUAL expected)
    fail("after the host changed, ${name} is \"${value}\", not \"${expected}\"")
  endif()
endforeach()
# A value set on its own stays when its host changes again.
configure("${project}" "${build}" -DVORLENA_DOWNLOAD_PAGE_URL=http://download.vorlena.test/get)
configure("${project}" "${build}" -DVORLENA_SERVICE_HOST_B=http://127.0.0.43:3)
header_value("${build}" DownloadPageUrl value)
if(NOT value STREQUAL "http://download.vorlena.test/get")
  fail("a download page set on its own became \"${value}\"")
endif()
header_value("${build}" CompanionToolPageUrl value)
if(NOT value STREQUAL "http://127.0.0.43:3/soft/kestal/index.htm")
  fail("the companion tool page did not follow the host: \"${value}\"")
endif()

# The program's own configure refuses an empty setting too.
configure("${SOURCE_DIR}" "${WORK_DIR}/program" -DWITH_TESTS=OFF -DWITH_TOOLS=OFF
  -DWITH_DESKTOP=OFF -DVORLENA_DETAIL_SKIP_HOST=)
if(rc EQUAL 0 OR NOT out MATCHES "VORLENA_DETAIL_SKIP_HOST is empty")
  fail("the program configured with an empty VORLENA_DETAIL_SKIP_HOST:\n${out}")
endif()

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} settings case(s) failed")
endif()
