# install.cmake - what `cmake --install` puts where, and the Debian package.
#
# Every installed file that leads to another one does so from its own place:
# misc.pc through ${pcfiledir}, the CMake package through its own folder.  So
# a tree works wherever it lies: under its prefix, staged under DESTDIR, moved
# to another folder after installing, or unpacked from the package.
include(CMakePackageConfigHelpers)

install(TARGETS misc EXPORT miscTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  PUBLIC_HEADER DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(TARGETS report RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES report/report.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES examples/example.ci DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The CMake package: find_package(misc [1.0]) gives the target misc::misc.
# A request is met by 1.x from 1.0.0 up; another major version is refused.
set(misc_cmakedir ${CMAKE_INSTALL_LIBDIR}/cmake/misc)
install(EXPORT miscTargets NAMESPACE misc:: DESTINATION ${misc_cmakedir})
configure_package_config_file(cmake/miscConfig.cmake.in ${PROJECT_BINARY_DIR}/miscConfig.cmake
  INSTALL_DESTINATION ${misc_cmakedir})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/miscConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/miscConfig.cmake ${PROJECT_BINARY_DIR}/miscConfigVersion.cmake
  DESTINATION ${misc_cmakedir})

# misc.pc finds the prefix from its own folder, <libdir>/pkgconfig: one ".."
# for each part of that path (two for lib, three for lib/x86_64-linux-gnu).
# Only a folder given as an absolute path is written as it is.
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(pc_prefix "${CMAKE_INSTALL_PREFIX}")
else()
  file(RELATIVE_PATH pc_up "/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/")
  string(REGEX REPLACE "/$" "" pc_up "${pc_up}")
  set(pc_prefix "\${pcfiledir}/${pc_up}")
endif()
foreach(kind LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${kind}}")
    set(pc_${kind} "${CMAKE_INSTALL_${kind}}")
  else()
    set(pc_${kind} "\${prefix}/${CMAKE_INSTALL_${kind}}")
  endif()
endforeach()
configure_file(cmake/misc.pc.in ${PROJECT_BINARY_DIR}/misc.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/misc.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# The Debian package, `cpack -G DEB` in a build tree: everything above, under
# /usr.  The tool's run-time dependencies come from dpkg-shlibdeps where it
# is installed (Debian's dpkg-dev); without it they are stated.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME misc)
set(CPACK_PACKAGE_CONTACT "misc maintainers <maintainers@users.noreply.c-seed-f328361e.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "numeric support library and result-file report tool")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "The C++ library misc: diagnostics that end the run on any fault, storage\n"
  "for vectors and matrices, file names with default extensions, a commented\n"
  "text format and a raw binary format for numbers, vectors and matrices,\n"
  "quicksorts and vector helpers (header, static archive, CMake package and\n"
  "pkg-config file), and the console tool report, which prints result files\n"
  "as fixed-width tables.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "pkg-config, cmake")
find_program(DPKG_SHLIBDEPS dpkg-shlibdeps)
find_program(FILE_COMMAND file)
if(DPKG_SHLIBDEPS AND FILE_COMMAND)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6")
endif()
# For cmake/cpack.cmake, which cpack reads when it runs.
set(CPACK_MISC_LIBDIR ${CMAKE_INSTALL_LIBDIR})
set(CPACK_MISC_ARCH ${CMAKE_LIBRARY_ARCHITECTURE})
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/cpack.cmake)
include(CPack)
