# Installation of the two programs with their desktop entry and icon, and the Debian package
# made from it: cpack -G DEB in the build folder. Only the "vorlena" component goes in; the
# stand-ins and tests are never packaged.
include(GNUInstallDirs)

# Desktop entry and icon where the freedesktop.org menus look for them.
if(UNIX AND NOT APPLE)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/vorlena.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT vorlena)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/vorlena.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT vorlena)
endif()

set(CPACK_PACKAGE_NAME "vorlena")
set(CPACK_PACKAGE_VENDOR "Vorlena")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Vorlena商品类目查询: product names and category paths of marketplace offers")
set(CPACK_PACKAGE_CONTACT "Vorlena maintainers <maintainers@vorlena.test>")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};vorlena;/")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "utils")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Product category lookup for Vorlena marketplace sellers\n"
  "Paste the address of an offer and the window shows the product name and its full\n"
  "category path; batches of up to 200 addresses go into a spreadsheet, and wrong\n"
  "categories can be reported. vorlena-lookup does the same from the command line.")
# The libraries come from the programs themselves; the web engine's helper process is no
# library, so it is named here as well.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6webenginecore6-bin")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk, xdg-utils, qt6-wayland, qt6-translations-l10n")

include(CPack)
