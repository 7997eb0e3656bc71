# Builds the Debian package of this build in a folder of its own and checks what is in it:
# both programs (and no stand-in), the desktop entry and icon, the command line's Chinese
# texts, the dependencies, and that the packaged command-line program runs and finds them.
#   cmake -DCPACK=... -DCPACK_CONFIG=.../CPackConfig.cmake -DWORK=<folder> -P PackageContentsTest.cmake
foreach(variable CPACK CPACK_CONFIG WORK)
  if(NOT ${variable})
    message(FATAL_ERROR "${variable} is not set")
  endif()
endforeach()

# The package's dependencies are read off the programs by these two.
foreach(tool dpkg-shlibdeps file)
  find_program(found_${tool} ${tool})
  if(NOT found_${tool})
    message(FATAL_ERROR "${tool} is missing: apt-get install dpkg-dev file")
  endif()
endforeach()

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
execute_process(COMMAND "${CPACK}" --config "${CPACK_CONFIG}" -G DEB -B "${WORK}"
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cpack failed (${result}):\n${output}")
endif()

file(GLOB packages "${WORK}/*.deb")
list(LENGTH packages count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "expected one .deb in ${WORK}, found ${count}: ${packages}")
endif()

execute_process(COMMAND dpkg-deb -c "${packages}" RESULT_VARIABLE result OUTPUT_VARIABLE listing)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "dpkg-deb -c failed on ${packages}")
endif()
foreach(path
    "./usr/bin/vorlena"
    "./usr/bin/vorlena-lookup"
    "./usr/bin/vorlena-browser"
    "./usr/share/applications/vorlena.desktop"
    "./usr/share/icons/hicolor/scalable/apps/vorlena.svg"
    "./usr/share/vorlena/translations/vorlena-lookup_zh_CN.qm")
  string(REGEX MATCH " ${path}\n" found "${listing}")
  if(NOT found)
    message(FATAL_ERROR "${path} is not in the package:\n${listing}")
  endif()
endforeach()
foreach(name vorlena-service vorlena-market vorlena-catalogue _test)
  string(FIND "${listing}" "${name}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "${name} must not be packaged:\n${listing}")
  endif()
endforeach()
string(REGEX MATCH "-rwxr-xr-x [^\n]* \\./usr/bin/vorlena-lookup\n" executable "${listing}")
if(NOT executable)
  message(FATAL_ERROR "vorlena-lookup is not executable in the package:\n${listing}")
endif()

execute_process(COMMAND dpkg-deb -f "${packages}" Package Version Depends
  OUTPUT_VARIABLE fields)
foreach(expected "Package: vorlena" "libqt6core6" "libqt6webenginewidgets6" "libqt6webenginecore6-bin"
    "libxlsxwriter4")
  string(FIND "${fields}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "\"${expected}\" is missing from the control fields:\n${fields}")
  endif()
endforeach()

# The packaged (stripped) program starts on the system's libraries.
set(root "${WORK}/root")
execute_process(COMMAND dpkg-deb -x "${packages}" "${root}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "dpkg-deb -x failed on ${packages}")
endif()
execute_process(COMMAND "${root}/usr/bin/vorlena-lookup" --version
  RESULT_VARIABLE result OUTPUT_VARIABLE version ERROR_VARIABLE errors)
if(NOT result EQUAL 0 OR NOT version MATCHES "^vorlena-lookup [0-9]")
  message(FATAL_ERROR "the packaged vorlena-lookup did not run (${result}): ${version}${errors}")
endif()
# It finds its Chinese texts where the package put them.
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=LANGUAGE --unset=LC_ALL --unset=LC_MESSAGES
    LANG=zh_CN.UTF-8 "${root}/usr/bin/vorlena-lookup" --help
  RESULT_VARIABLE result OUTPUT_VARIABLE help ERROR_VARIABLE errors)
if(NOT result EQUAL 0 OR NOT help MATCHES "^用法：vorlena-lookup ")
  message(FATAL_ERROR "the packaged vorlena-lookup did not speak Chinese (${result}): ${help}${errors}")
endif()
file(STRINGS "${root}/usr/share/applications/vorlena.desktop" desktop)
foreach(line "Exec=vorlena" "Icon=vorlena" "Type=Application")
  list(FIND desktop "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "\"${line}\" is missing from the desktop entry")
  endif()
endforeach()

file(REMOVE_RECURSE "${WORK}")
message(STATUS "package ${packages} holds both programs")
