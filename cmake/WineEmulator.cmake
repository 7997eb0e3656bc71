# Cross-built for Windows: test programs run under Wine through a wrapper made here, which finds
# Qt's and the compiler's DLLs (WINEPATH) and passes Qt's variables on (Wine drops every variable
# that starts with QT_, and strips WINE from the front of the rest). `ctest` in the build folder
# then runs the Windows tests as it runs the Linux ones.
if(NOT (WIN32 AND CMAKE_CROSSCOMPILING AND MINGW))
  return()
endif()
find_program(VORLENA_WINE NAMES wine wine64 PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(NOT VORLENA_WINE)
  message(STATUS "Wine not found: the Windows tests cannot run here")
  return()
endif()

get_target_property(_qt_core Qt6::Core LOCATION)
get_filename_component(_dirs "${_qt_core}" DIRECTORY)
include(${CMAKE_CURRENT_LIST_DIR}/MinGWRuntimeDirs.cmake)
vorlena_mingw_runtime_dirs(_dirs)
list(REMOVE_DUPLICATES _dirs)
# Wine shows the Linux root as drive Z:.
set(VORLENA_WINE_PATH "")
foreach(dir IN LISTS _dirs)
  string(REPLACE "/" "\\" dir "Z:${dir}")
  if(VORLENA_WINE_PATH)
    string(APPEND VORLENA_WINE_PATH ";")
  endif()
  string(APPEND VORLENA_WINE_PATH "${dir}")
endforeach()

# Qt's offscreen platform, which the tests use, reads fonts from one folder: a CJK one.
find_path(VORLENA_WINE_FONT_DIR NotoSansCJK-Regular.ttc PATHS /usr/share/fonts/opentype/noto
  NO_CMAKE_FIND_ROOT_PATH)
set(VORLENA_WINE_FONT_PATH "")
if(VORLENA_WINE_FONT_DIR)
  string(REPLACE "/" "\\" VORLENA_WINE_FONT_PATH "Z:${VORLENA_WINE_FONT_DIR}")
endif()

configure_file(${CMAKE_CURRENT_LIST_DIR}/wine-run.in ${CMAKE_BINARY_DIR}/wine-run
  @ONLY FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
  WORLD_READ WORLD_EXECUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run)
