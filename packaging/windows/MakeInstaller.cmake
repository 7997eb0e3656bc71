# Makes the Windows installer from an install folder (cmake -P, on Linux or on Windows):
#   cmake -DDIST=<install folder> -DVERSION=2.0 -DOUTPUT=<folder> [-DBROWSER_DIR=<folder>]
#         [-DSTRIP=<strip program>] [-DMAKENSIS=<makensis>] -P MakeInstaller.cmake
# BROWSER_DIR holds the browser program and the web engine's files (an MSVC build); they go
# into the install folder beside the window. The files are copied into OUTPUT/installer-files and
# stripped there, and the installer is OUTPUT/Vorlena-VERSION-win64.exe.
cmake_minimum_required(VERSION 3.25)
foreach(name DIST VERSION OUTPUT)
  if(NOT DEFINED ${name})
    message(FATAL_ERROR "${name} is not set")
  endif()
endforeach()
if(NOT VERSION MATCHES "^[0-9]+[.][0-9]+$")
  message(FATAL_ERROR "VERSION must be MAJOR.MINOR, not \"${VERSION}\"")
endif()
if(NOT MAKENSIS)
  find_program(MAKENSIS NAMES makensis PATHS "$ENV{ProgramFiles\(x86\)}/NSIS" "$ENV{ProgramFiles}/NSIS")
  if(NOT MAKENSIS)
    message(FATAL_ERROR "makensis not found (Debian: apt-get install nsis)")
  endif()
endif()

set(staging "${OUTPUT}/installer-files")
file(REMOVE_RECURSE "${staging}")
file(MAKE_DIRECTORY "${staging}")
set(sources "${DIST}")
if(BROWSER_DIR)
  list(APPEND sources "${BROWSER_DIR}")
endif()
foreach(source IN LISTS sources)
  if(NOT IS_DIRECTORY "${source}")
    message(FATAL_ERROR "${source} is not a folder")
  endif()
  file(GLOB children LIST_DIRECTORIES true "${source}/*")
  file(COPY ${children} DESTINATION "${staging}")
endforeach()

file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${staging}" "${staging}/*")
list(SORT files)
if(STRIP)
  foreach(file IN LISTS files)
    if(file MATCHES "[.]([Ee][Xx][Ee]|[Dd][Ll][Ll])$")
      execute_process(COMMAND "${STRIP}" --strip-unneeded "${staging}/${file}"
        COMMAND_ERROR_IS_FATAL ANY)
    endif()
  endforeach()
endif()

# The install lines and, in reverse, the uninstall lines: the uninstaller removes these files
# and no others.
set(install_lines "")
set(uninstall_lines "")
set(folders "")
foreach(file IN LISTS files)
  get_filename_component(folder "${file}" DIRECTORY)
  get_filename_component(name "${file}" NAME)
  string(REPLACE "/" "\\" windows_folder "${folder}")
  string(REPLACE "/" "\\" windows_file "${file}")
  if(folder STREQUAL "")
    set(out "$INSTDIR")
  else()
    set(out "$INSTDIR\\${windows_folder}")
    set(parent "${folder}")
    while(NOT parent STREQUAL "")
      list(APPEND folders "${parent}")
      get_filename_component(parent "${parent}" DIRECTORY)
    endwhile()
  endif()
  string(APPEND install_lines "  SetOutPath \"${out}\"\n  File \"/oname=${name}\" \"${staging}/${file}\"\n")
  string(APPEND uninstall_lines "  Delete \"$INSTDIR\\${windows_file}\"\n")
endforeach()
list(REMOVE_DUPLICATES folders)
# Deepest first, so that a folder is empty when it is removed.
list(SORT folders)
list(REVERSE folders)
foreach(folder IN LISTS folders)
  string(REPLACE "/" "\\" windows_folder "${folder}")
  string(APPEND uninstall_lines "  RMDir \"$INSTDIR\\${windows_folder}\"\n")
endforeach()

set(list_file "${OUTPUT}/installer-files.nsh")
file(WRITE "${list_file}" "; Made by MakeInstaller.cmake from ${DIST}\n!ifdef INSTALL_FILES\n${install_lines}  SetOutPath \"$INSTDIR\"\n!endif\n!ifdef UNINSTALL_FILES\n${uninstall_lines}!endif\n")

set(defines "-DVERSION=${VERSION}" "-DFILES=${list_file}"
  "-DICON=${CMAKE_CURRENT_LIST_DIR}/vorlena.ico"
  "-DOUTFILE=${OUTPUT}/Vorlena-${VERSION}-win64.exe")
if("Vorlena商品类目查询.exe" IN_LIST files)
  list(APPEND defines "-DHAVE_WINDOW")
endif()
file(REMOVE "${OUTPUT}/Vorlena-${VERSION}-win64.exe")
execute_process(COMMAND "${MAKENSIS}" -V2 -INPUTCHARSET UTF8 ${defines}
  "${CMAKE_CURRENT_LIST_DIR}/installer.nsi" COMMAND_ERROR_IS_FATAL ANY)
message(STATUS "${OUTPUT}/Vorlena-${VERSION}-win64.exe")
