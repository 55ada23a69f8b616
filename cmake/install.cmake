# install.cmake - what `cmake --install` puts where.
#
# Every installed file that leads to another one does so from its own place:
# misc.pc through ${pcfiledir}, the CMake package through its own folder.  So
# a tree works wherever it lies: under its prefix, staged under DESTDIR, moved
# to another folder after installing, or unpacked from the package.
include(CMakePackageConfigHelpers)

# Every file belongs to one of the components that make the Debian packages
# (cmake/package.cmake): runtime (the shared library, libmisc1), dev (the
# header, the link libmisc.so, the archive, the CMake package and misc.pc:
# libmisc-dev) and tool (the report tool, its man page and example:
# misc-report).  A plain install puts them all in place, plus the plain
# component: the man page uncompressed and the example under share/doc/misc,
# where the package holds the compressed page and its own doc folder.
set(misc_targets misc)
if(BUILD_SHARED_LIBS)
  list(APPEND misc_targets misc_static)
endif()
install(TARGETS ${misc_targets} EXPORT miscTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT dev
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev
  PUBLIC_HEADER DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT dev)
if(NOT BUILD_SHARED_LIBS)
  install(TARGETS misc_static EXPORT miscTargets COMPONENT dev)
endif()
install(TARGETS report RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tool)
install(FILES report/report.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT plain)
install(FILES examples/example.ci DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT plain)

# The CMake package: find_package(misc [1.0]) gives the target misc::misc,
# the library as it was built (the shared library in a shared build), and
# misc::misc_static, the archive in either build.  A request is met by 1.x
# from 1.0.0 up; another major version is refused.
set(misc_cmakedir ${CMAKE_INSTALL_LIBDIR}/cmake/misc)
install(EXPORT miscTargets NAMESPACE misc:: DESTINATION ${misc_cmakedir} COMPONENT dev)
configure_package_config_file(cmake/miscConfig.cmake.in ${PROJECT_BINARY_DIR}/miscConfig.cmake
  INSTALL_DESTINATION ${misc_cmakedir})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/miscConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/miscConfig.cmake ${PROJECT_BINARY_DIR}/miscConfigVersion.cmake
  DESTINATION ${misc_cmakedir} COMPONENT dev)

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
install(FILES ${PROJECT_BINARY_DIR}/misc.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
  COMPONENT dev)

include(cmake/package.cmake)

