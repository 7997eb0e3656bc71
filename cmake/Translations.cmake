# A program's own texts in other languages: .ts files in the tree, made into .qm files at build
# time by Qt's lrelease (Debian: qt6-l10n-tools). A cross build runs the build machine's.
# The .qm files lie in translations/ beside the program in the build folder, and are installed
# there on Windows (the install folder, the installer) and under share/vorlena/translations
# elsewhere; the program looks in both places (platform/Translations.h).
include(GNUInstallDirs)

set(_vorlena_lrelease_hints /usr/lib/qt6/bin)
if(QT_HOST_PATH AND QT6_HOST_INFO_BINDIR)
  list(PREPEND _vorlena_lrelease_hints "${QT_HOST_PATH}/${QT6_HOST_INFO_BINDIR}")
endif()
if(QT6_INSTALL_PREFIX AND QT6_INSTALL_BINS AND NOT CMAKE_CROSSCOMPILING)
  list(PREPEND _vorlena_lrelease_hints "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_BINS}")
endif()
find_program(VORLENA_LRELEASE NAMES lrelease-qt6 lrelease HINTS ${_vorlena_lrelease_hints}
  NO_CMAKE_FIND_ROOT_PATH)
# lupdate finds the texts in the sources: the tests check the .ts files against it.
find_program(VORLENA_LUPDATE NAMES lupdate-qt6 lupdate HINTS ${_vorlena_lrelease_hints}
  NO_CMAKE_FIND_ROOT_PATH)
if(NOT VORLENA_LRELEASE)
  message(FATAL_ERROR "lrelease not found: install Qt's translation tools (Debian: qt6-l10n-tools) "
    "or set VORLENA_LRELEASE; without them the command line could speak English only")
endif()

if(WIN32)
  set(VORLENA_TRANSLATIONS_DESTINATION "${CMAKE_INSTALL_BINDIR}/translations")
else()
  set(VORLENA_TRANSLATIONS_DESTINATION "${CMAKE_INSTALL_DATADIR}/vorlena/translations")
endif()

# vorlena_add_translations(TARGET file.ts...): each file.ts becomes file.qm beside TARGET, made
# before it and installed with it.
function(vorlena_add_translations target)
  set(qm_files)
  foreach(ts IN LISTS ARGN)
    get_filename_component(ts "${ts}" ABSOLUTE)
    get_filename_component(name "${ts}" NAME_WE)
    set(qm "${CMAKE_CURRENT_BINARY_DIR}/translations/${name}.qm")
    add_custom_command(OUTPUT "${qm}"
      COMMAND "${VORLENA_LRELEASE}" -silent "${ts}" -qm "${qm}"
      DEPENDS "${ts}"
      COMMENT "lrelease ${name}"
      VERBATIM)
    list(APPEND qm_files "${qm}")
  endforeach()
  add_custom_target(${target}_translations ALL DEPENDS ${qm_files})
  add_dependencies(${target} ${target}_translations)
  install(FILES ${qm_files} DESTINATION "${VORLENA_TRANSLATIONS_DESTINATION}" COMPONENT vorlena)
endfunction()
