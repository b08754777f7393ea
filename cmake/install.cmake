# What cmake --install lays out, in two components: "runtime" (the
# library, the driver, the application, its manual and documents) and
# "development" (the header, the link name, pkg-config and CMake files).
#
# Linux, under the prefix:
#   include/mvra.h
#   LIBDIR/libmvra.so.MAJOR.MINOR.PATCH, libmvra.so.MAJOR, libmvra.so
#   LIBDIR/libVexio.so            found by the library beside itself
#   bin/mvra                      finds both through $ORIGIN/../LIBDIR
#   LIBDIR/pkgconfig/mvra.pc, LIBDIR/cmake/mvra/   (target mvra::mvra)
#   share/man/man1/mvra.1, share/doc/mvra/
# Windows: bin/ holds mvra.exe, mvra.dll and Vexio.dll side by side (the
# library looks for the driver in its own folder); lib/ the import
# libraries and mvra.def; the README and the licence at the top.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

if(WIN32)
  set(MVRA_INSTALL_DOCDIR .)
else()
  set(MVRA_INSTALL_DOCDIR ${CMAKE_INSTALL_DOCDIR})
endif()

install(TARGETS mvra EXPORT mvraTargets
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime
                NAMELINK_COMPONENT development
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
install(FILES ${CMAKE_SOURCE_DIR}/include/mvra.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
        COMPONENT development)

if(TARGET Vexio)
  # Loaded by the library at run time by file name; on Linux a program
  # links it by that name too (no SONAME), so no link name is installed
  # apart from the file itself.
  install(TARGETS Vexio
          RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime
          LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime)
endif()

if(TARGET mvra_cli)
  if(NOT WIN32)
    file(RELATIVE_PATH _mvra_bin_to_lib ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR})
    set_target_properties(mvra_cli PROPERTIES INSTALL_RPATH "$ORIGIN/${_mvra_bin_to_lib}")
  endif()
  install(TARGETS mvra_cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)
  if(NOT WIN32)
    install(FILES ${CMAKE_SOURCE_DIR}/docs/mvra.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
            COMPONENT runtime)
  endif()
endif()

if(WIN32)
  # The Visual C++ import library and the export list beside the mingw one.
  if(MVRA_LLVM_DLLTOOL)
    install(FILES $<TARGET_FILE_DIR:mvra>/mvra.lib DESTINATION ${CMAKE_INSTALL_LIBDIR}
            COMPONENT development)
  endif()
  install(FILES ${CMAKE_SOURCE_DIR}/cmake/mvra.def DESTINATION ${CMAKE_INSTALL_LIBDIR}
          COMPONENT development)
  install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/CHANGELOG.md
          DESTINATION . COMPONENT runtime)
  install(FILES ${CMAKE_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt COMPONENT runtime)
else()
  install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/CHANGELOG.md
                ${CMAKE_SOURCE_DIR}/LICENSE
          DESTINATION ${MVRA_INSTALL_DOCDIR} COMPONENT runtime)
  install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/ DESTINATION ${MVRA_INSTALL_DOCDIR}/docs
          COMPONENT runtime PATTERN mvra.1 EXCLUDE)
  install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/ DESTINATION ${MVRA_INSTALL_DOCDIR}/examples
          COMPONENT runtime)
endif()

# pkg-config: the prefix is found from where mvra.pc lies, so an install
# moved elsewhere (or staged under DESTDIR) still names its own files.
file(RELATIVE_PATH _mvra_pc_to_prefix ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig
     ${CMAKE_INSTALL_PREFIX})
string(REGEX REPLACE "/$" "" _mvra_pc_to_prefix "${_mvra_pc_to_prefix}")
configure_file(${CMAKE_SOURCE_DIR}/cmake/package/mvra.pc.in ${CMAKE_BINARY_DIR}/mvra.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/mvra.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
        COMPONENT development)

# find_package(mvra): the imported target mvra::mvra.
set(MVRA_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/mvra)
install(EXPORT mvraTargets NAMESPACE mvra:: DESTINATION ${MVRA_INSTALL_CMAKEDIR}
        COMPONENT development)
configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/package/mvraConfig.cmake.in
                              ${CMAKE_BINARY_DIR}/mvraConfig.cmake
                              INSTALL_DESTINATION ${MVRA_INSTALL_CMAKEDIR})
# Before 1.0 a minor release may change the interface: only the same
# MAJOR.MINOR is taken as compatible.
if(PROJECT_VERSION_MAJOR EQUAL 0)
  set(_mvra_compat SameMinorVersion)
else()
  set(_mvra_compat SameMajorVersion)
endif()
write_basic_package_version_file(${CMAKE_BINARY_DIR}/mvraConfigVersion.cmake
                                 COMPATIBILITY ${_mvra_compat})
install(FILES ${CMAKE_BINARY_DIR}/mvraConfig.cmake ${CMAKE_BINARY_DIR}/mvraConfigVersion.cmake
        DESTINATION ${MVRA_INSTALL_CMAKEDIR} COMPONENT development)
