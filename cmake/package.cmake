# Packages made by cpack from the install rules (cmake/install.cmake):
# on Linux the Debian packages mvra (the library, the driver and the
# application) and libmvra-dev (what a developer builds against); for
# Windows a zip and an installer of everything.
set(CPACK_PACKAGE_NAME mvra)
set(CPACK_PACKAGE_VENDOR "mvra developers")
set(CPACK_PACKAGE_CONTACT "mvra developers <mvra-dev@localhost>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "PC-side data library of a vehicle operation recorder")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "mvra reads the SD card of a vehicle operation recorder through a USB card reader/writer, or a "
    "saved data file, turns the recording into record files, decodes them into half-second series "
    "of speed, engine revolutions and distance, and checks them against the driving rules. It "
    "ships the C library libmvra, its card reader/writer driver and the mvra command-line "
    "application.")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${CMAKE_SOURCE_DIR}/README.md)
set(CPACK_PACKAGE_INSTALL_DIRECTORY mvra)
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY mvra)
set(CPACK_STRIP_FILES ON)
# The packaging's own templates (the installer's PATH page) come first.
list(PREPEND CMAKE_MODULE_PATH ${CMAKE_SOURCE_DIR}/cmake/package)

set(CPACK_COMPONENT_RUNTIME_DISPLAY_NAME "Library, driver and application")
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_COMPONENT_DEVELOPMENT_DISPLAY_NAME "Development files")
string(CONCAT CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION
    "The header mvra.h, the link name of libmvra, and its pkg-config and CMake package files "
    "(find_package(mvra) gives the target mvra::mvra).")
set(CPACK_COMPONENT_DEVELOPMENT_DEPENDS runtime)

if(WIN32)
  set(CPACK_GENERATOR ZIP NSIS)
  set(CPACK_SYSTEM_NAME win32)
  set(CPACK_MONOLITHIC_INSTALL ON)
  set(CPACK_NSIS_PACKAGE_NAME "mvra ${PROJECT_VERSION}")
  set(CPACK_NSIS_DISPLAY_NAME "mvra ${PROJECT_VERSION}")
  # $INSTDIR\bin goes on the PATH of the user who installs (the page's
  # default, also of a silent install) and comes off it at uninstall.
  set(CPACK_NSIS_MODIFY_PATH ON)
  set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
  set(CPACK_NSIS_INSTALLED_ICON_NAME bin\\\\mvra.exe)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION misc)
  set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME mvra)
  set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION misc)
  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libmvra-dev)
  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
  # Dependencies from the binaries (dpkg-shlibdeps), the package's own
  # libraries found where the package puts them.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
endif()

include(CPack)
