# `format` rewrites the project's C++ files with clang-format and the root .clang-format;
# `format-check` and the test clang_format_test (label format) fail when one of them differs.
# The reference is Debian bookworm's clang-format 14: other versions break some lines
# otherwise, so the test is only added with it.
find_program(CLANG_FORMAT NAMES clang-format-14 clang-format)
if(NOT CLANG_FORMAT)
  message(STATUS "clang-format not found: no format targets (Debian: apt-get install clang-format)")
  return()
endif()
execute_process(COMMAND ${CLANG_FORMAT} --version OUTPUT_VARIABLE clang_format_version)
string(REGEX MATCH "version ([0-9]+)" clang_format_version "${clang_format_version}")
set(clang_format_major "${CMAKE_MATCH_1}")

set(clang_format_fix ${CMAKE_COMMAND} -DCLANG_FORMAT=${CLANG_FORMAT}
  -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DMODE=fix -P ${CMAKE_SOURCE_DIR}/cmake/ClangFormat.cmake)
set(clang_format_check ${CMAKE_COMMAND} -DCLANG_FORMAT=${CLANG_FORMAT}
  -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DMODE=check -P ${CMAKE_SOURCE_DIR}/cmake/ClangFormat.cmake)
add_custom_target(format COMMAND ${clang_format_fix} VERBATIM)
add_custom_target(format-check COMMAND ${clang_format_check} VERBATIM)

if(WITH_TESTS AND NOT CMAKE_CROSSCOMPILING)
  if(clang_format_major STREQUAL "14")
    add_test(NAME clang_format_test COMMAND ${clang_format_check})
    set_tests_properties(clang_format_test PROPERTIES LABELS format TIMEOUT 120)
  else()
    message(STATUS "clang-format ${clang_format_major} is not the reference 14: no clang_format_test")
  endif()
endif()
