# Windows: the install folder holds every DLL its programs need, beside them, and Qt's TLS
# plugins in tls/ (without them Qt has no TLS backend). System DLLs stay out.
if(NOT WIN32)
  return()
endif()

set(VORLENA_RUNTIME_DIRS "" CACHE STRING
  "More folders holding DLLs that the Windows programs need (for example vcpkg's installed/x64-windows/bin)")

set(_vorlena_programs)
foreach(target vorlena_cli vorlena_gui vorlena_browser_program)
  if(TARGET ${target})
    list(APPEND _vorlena_programs "$<TARGET_FILE:${target}>")
  endif()
endforeach()
if(NOT _vorlena_programs)
  return()
endif()

set(_vorlena_dll_dirs "$<TARGET_FILE_DIR:Qt6::Core>" ${VORLENA_RUNTIME_DIRS})
set(_vorlena_import_lib_dir "")
if(MINGW)
  include(${CMAKE_CURRENT_LIST_DIR}/MinGWRuntimeDirs.cmake)
  vorlena_mingw_runtime_dirs(_vorlena_dll_dirs)
  # A DLL that has an import library in the compiler's own library folder is the system's.
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libkernel32.a
    OUTPUT_VARIABLE _path OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(IS_ABSOLUTE "${_path}")
    get_filename_component(_vorlena_import_lib_dir "${_path}" DIRECTORY)
  endif()
endif()
list(REMOVE_DUPLICATES _vorlena_dll_dirs)

# Plugins, by the folder they go into beside the programs: TLS for both; the window's
# platform (it draws in Fusion, which Qt Widgets holds, so no style plugin).
set(_vorlena_plugin_folders tls)
set(_vorlena_plugins_tls QSchannelBackendPlugin QCertonlyBackendPlugin)
if(TARGET vorlena_gui)
  list(APPEND _vorlena_plugin_folders platforms)
  set(_vorlena_plugins_platforms QWindowsIntegrationPlugin)
endif()
set(_vorlena_plugins)
foreach(folder IN LISTS _vorlena_plugin_folders)
  foreach(plugin IN LISTS _vorlena_plugins_${folder})
    if(TARGET Qt6::${plugin})
      list(APPEND _vorlena_plugins "$<TARGET_FILE:Qt6::${plugin}>")
    endif()
  endforeach()
endforeach()

if(MINGW)
  install(CODE "execute_process(COMMAND \"${CMAKE_COMMAND}\"
      \"-DFILES=${_vorlena_programs};${_vorlena_plugins}\"
      \"-DDLL_DIRS=${_vorlena_dll_dirs}\"
      \"-DOBJDUMP=${CMAKE_OBJDUMP}\"
      \"-DIMPORT_LIB_DIR=${_vorlena_import_lib_dir}\"
      \"-DDESTINATION=\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\"
      -P \"${CMAKE_CURRENT_LIST_DIR}/CopyWindowsDlls.cmake\"
    COMMAND_ERROR_IS_FATAL ANY)" COMPONENT vorlena)
else()
  install(CODE "
    file(GET_RUNTIME_DEPENDENCIES
      EXECUTABLES ${_vorlena_programs}
      MODULES ${_vorlena_plugins}
      RESOLVED_DEPENDENCIES_VAR found
      UNRESOLVED_DEPENDENCIES_VAR missing
      DIRECTORIES ${_vorlena_dll_dirs}
      PRE_EXCLUDE_REGEXES \"^[Aa][Pp][Ii]-[Mm][Ss]-\" \"^[Ee][Xx][Tt]-[Mm][Ss]-\"
      POST_EXCLUDE_REGEXES \"[Ss][Yy][Ss][Tt][Ee][Mm]32\")
    if(missing)
      message(FATAL_ERROR \"not found in ${_vorlena_dll_dirs}: \${missing}\")
    endif()
    file(INSTALL \${found} DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")"
    COMPONENT vorlena)
endif()

foreach(folder IN LISTS _vorlena_plugin_folders)
  foreach(plugin IN LISTS _vorlena_plugins_${folder})
    if(TARGET Qt6::${plugin})
      install(FILES "$<TARGET_FILE:Qt6::${plugin}>" DESTINATION ${CMAKE_INSTALL_BINDIR}/${folder}
        COMPONENT vorlena)
    endif()
  endforeach()
endforeach()

# Qt's own texts in Chinese ("确定", "取消", the file dialog, the command line's option parser):
# the window and the command line load them from translations\ beside them. A .qm file is the same on every platform, so a cross build may take
# the build machine's (Debian: qt6-translations-l10n).
set(VORLENA_QT_TRANSLATIONS_DIR "" CACHE PATH
  "Folder holding qtbase_zh_CN.qm for the Windows install folder (default: the Qt kit's, then /usr/share/qt6/translations)")
if(TARGET vorlena_gui OR TARGET vorlena_browser_program OR TARGET vorlena_cli)
  set(_vorlena_translation_dirs ${VORLENA_QT_TRANSLATIONS_DIR})
  if(QT6_INSTALL_PREFIX AND QT6_INSTALL_TRANSLATIONS)
    list(APPEND _vorlena_translation_dirs "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_TRANSLATIONS}")
  endif()
  list(APPEND _vorlena_translation_dirs /usr/share/qt6/translations)
  find_file(VORLENA_QTBASE_ZH_CN_QM qtbase_zh_CN.qm PATHS ${_vorlena_translation_dirs}
    NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  if(VORLENA_QTBASE_ZH_CN_QM)
    install(FILES "${VORLENA_QTBASE_ZH_CN_QM}" DESTINATION ${CMAKE_INSTALL_BINDIR}/translations
      COMPONENT vorlena)
  else()
    message(WARNING "qtbase_zh_CN.qm not found in ${_vorlena_translation_dirs}: the Windows "
      "window would show Qt's own texts in English (set VORLENA_QT_TRANSLATIONS_DIR)")
  endif()
endif()
