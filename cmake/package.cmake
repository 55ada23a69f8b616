# package.cmake - the Debian packages, `cpack -G DEB` in a build tree.
#
# Three packages by Debian's conventions, one per install component:
#   libmisc1     the shared library (runtime)
#   libmisc-dev  the header, the link libmisc.so, the archive, the CMake
#                package and misc.pc (dev)
#   misc-report  the report tool, its man page and the example (tool)
# Each holds its copyright file (machine-readable, made from LICENSE) and
# the Debian changelog, compressed, in /usr/share/doc/<package>; the man
# page is compressed too, and the binaries are stripped.  The version is
# the project's with the Debian revision of cmake/debian/changelog's first
# entry (1.0.0-1).  The packages of one commit are the same bytes however
# often they are made: every date in them is the commit's
# (SOURCE_DATE_EPOCH), and gzip writes no name or time.
#
# A tree for the packages is configured for /usr, shared and hardened:
#   cmake -S . -B build-deb -DCMAKE_INSTALL_PREFIX=/usr -DBUILD_SHARED_LIBS=ON -DMISC_HARDEN=ON
# cmake/cpack.cmake warns when packing a tree configured otherwise.
set(deb_contact "misc maintainers <maintainers@users.noreply.c-seed-f328361e.example>")

# The Debian version from the changelog, whose upstream part must be the
# project's.
file(STRINGS ${PROJECT_SOURCE_DIR}/cmake/debian/changelog deb_top LIMIT_COUNT 1)
if(NOT deb_top MATCHES "^misc \\(([^()-]+)-([^()]+)\\) ")
  message(FATAL_ERROR "cmake/debian/changelog: the first line names no version: ${deb_top}")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "cmake/debian/changelog: its first entry is ${CMAKE_MATCH_1}, "
    "the project is ${PROJECT_VERSION}")
endif()
set(deb_revision ${CMAKE_MATCH_2})

# The copyright file in the machine-readable format, from LICENSE: its
# copyright line and the text of the license after it.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE license)
if(NOT license MATCHES "\nCopyright \\(c\\) ([^\n]+)\n\n(.*)$")
  message(FATAL_ERROR "LICENSE: no copyright line followed by the license")
endif()
set(deb_holder "${CMAKE_MATCH_1}")
string(STRIP "${CMAKE_MATCH_2}" deb_terms)
string(REGEX REPLACE "\n\n" "\n.\n" deb_terms "${deb_terms}")
string(REGEX REPLACE "\n" "\n " deb_terms " ${deb_terms}")
set(deb_dir ${PROJECT_BINARY_DIR}/debian)
file(WRITE ${deb_dir}/copyright
  "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
  "Upstream-Name: misc\n"
  "Upstream-Contact: ${deb_contact}\n"
  "\n"
  "Files: *\n"
  "Copyright: ${deb_holder}\n"
  "License: Expat\n"
  "\n"
  "License: Expat\n"
  "${deb_terms}\n")

# The compressed files, made with gzip -9n: no name, no time.
find_program(GZIP gzip)
if(NOT GZIP)
  message(STATUS "gzip not found: no Debian packages")
  return()
endif()
set(deb_gz ${deb_dir}/changelog.Debian.gz ${deb_dir}/report.1.gz)
add_custom_command(OUTPUT ${deb_gz}
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/cmake/debian/changelog
    ${deb_dir}/changelog.Debian
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/report/report.1 ${deb_dir}/report.1
  COMMAND ${GZIP} -9nf ${deb_dir}/changelog.Debian ${deb_dir}/report.1
  DEPENDS ${PROJECT_SOURCE_DIR}/cmake/debian/changelog ${PROJECT_SOURCE_DIR}/report/report.1
  VERBATIM)
add_custom_target(debian_files ALL DEPENDS ${deb_gz})

# What the packages hold besides the components' own files, installed only
# when a package is made (a component install), not by a plain install.
set(deb_packages "")
foreach(c "runtime|libmisc${PROJECT_VERSION_MAJOR}" "dev|libmisc-dev" "tool|misc-report")
  string(REPLACE "|" ";" c "${c}")
  list(GET c 0 component)
  list(GET c 1 package)
  if(component STREQUAL "runtime" AND NOT BUILD_SHARED_LIBS)
    continue()
  endif()
  list(APPEND deb_packages ${component})
  string(TOUPPER ${component} C)
  set(CPACK_DEBIAN_${C}_PACKAGE_NAME ${package})
  install(FILES ${deb_dir}/copyright ${deb_dir}/changelog.Debian.gz
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package} COMPONENT ${component} EXCLUDE_FROM_ALL)
  # The one lintian override: a first Debian revision is expected to close
  # the bug that announced the package, and these packages are not uploaded
  # to Debian's archive, so there is no such bug.
  file(WRITE ${deb_dir}/overrides/${package}
    "# Not uploaded to Debian's archive: there is no bug announcing it to close.\n"
    "${package}: initial-upload-closes-no-bugs\n")
  install(FILES ${deb_dir}/overrides/${package} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
    COMPONENT ${component} EXCLUDE_FROM_ALL)
endforeach()
install(FILES ${deb_dir}/report.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT tool
  EXCLUDE_FROM_ALL)
install(FILES examples/example.ci DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/misc-report
  COMPONENT tool EXCLUDE_FROM_ALL)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME misc)
set(CPACK_PACKAGE_CONTACT "${deb_contact}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "")  # each package's description has its own
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL ${deb_packages})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${deb_revision})
set(CPACK_DEBIAN_PACKAGE_SOURCE misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_TOOL_PACKAGE_SECTION science)
set(deb_version ${PROJECT_VERSION}-${deb_revision})
if(BUILD_SHARED_LIBS)
  set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS
    "${CPACK_DEBIAN_RUNTIME_PACKAGE_NAME} (= ${deb_version})")
endif()
set(CPACK_DEBIAN_DEV_PACKAGE_SUGGESTS "pkg-config, cmake")

# The run-time dependencies come from dpkg-shlibdeps where it is installed
# (Debian's dpkg-dev); without it they are stated.  cpack runs it for the
# tool.  For the library cmake/cpack.cmake runs it, since cpack would also
# add maintainer scripts that call ldconfig, where Debian now has the
# library's package name an ldconfig trigger instead: that trigger and the
# shlibs file, which tells the packages built against the library what to
# depend on, are written here.
find_program(DPKG_SHLIBDEPS dpkg-shlibdeps)
find_program(FILE_COMMAND file)
set(deb_plain_depends "libc6, libgcc-s1, libstdc++6")
if(DPKG_SHLIBDEPS AND FILE_COMMAND)
  set(CPACK_DEBIAN_TOOL_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_TOOL_PACKAGE_DEPENDS "${deb_plain_depends}")
endif()
if(BUILD_SHARED_LIBS)
  set(CPACK_DEBIAN_RUNTIME_PACKAGE_SHLIBDEPS OFF)
  set(CPACK_DEBIAN_RUNTIME_PACKAGE_DEPENDS "${deb_plain_depends}")
  file(WRITE ${deb_dir}/runtime/shlibs
    "libmisc ${PROJECT_VERSION_MAJOR} ${CPACK_DEBIAN_RUNTIME_PACKAGE_NAME} (>= ${PROJECT_VERSION})\n")
  file(WRITE ${deb_dir}/runtime/triggers "activate-noawait ldconfig\n")
  set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${deb_dir}/runtime/shlibs ${deb_dir}/runtime/triggers)
  set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_STRICT_PERMISSION ON)
  # The library in the build tree, for dpkg-shlibdeps.
  file(GENERATE OUTPUT ${deb_dir}/runtime/library CONTENT "$<TARGET_FILE:misc>")
  if(DPKG_SHLIBDEPS)
    set(CPACK_MISC_SHLIBDEPS ${DPKG_SHLIBDEPS})
    set(CPACK_MISC_LIBRARY_FILE ${deb_dir}/runtime/library)
  endif()
endif()

# Each description: its summary line, then paragraphs, which cpack indents
# as the control file wants them.
set(deb_about_library
  "The C++ library misc: diagnostics that end the run on any fault, storage\n"
  "for vectors and matrices, file names with default extensions, a commented\n"
  "text format and a raw binary format for numbers, vectors and matrices,\n"
  "quicksorts and vector helpers.")
string(CONCAT CPACK_COMPONENT_RUNTIME_DESCRIPTION
  "numeric support library: text and binary vector formats, sorts\n" ${deb_about_library}
  "\n\nThis package holds the shared library.")
string(CONCAT CPACK_COMPONENT_DEV_DESCRIPTION
  "numeric support library: development files\n" ${deb_about_library}
  "\n\nThis package holds the header misc.h, which is the library's manual,\n"
  "the static archive, the CMake package and the pkg-config file.")
string(CONCAT CPACK_COMPONENT_TOOL_DESCRIPTION
  "print result files as fixed-width tables\n"
  "The console tool report reads result files of the misc library's text\n"
  "format (item order, observed values, column levels and the au and np\n"
  "blocks) and prints each as a fixed-width table on standard output.")

# The dates in the packages: the commit's, else (outside a git checkout)
# the time of misc.h, unless SOURCE_DATE_EPOCH is set already.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(deb_epoch $ENV{SOURCE_DATE_EPOCH})
else()
  find_package(Git QUIET)
  set(deb_epoch "")
  if(GIT_FOUND)
    execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%ct
      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE deb_epoch
      OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      set(deb_epoch "")
    endif()
  endif()
  if(NOT deb_epoch MATCHES "^[0-9]+$")
    file(TIMESTAMP ${PROJECT_SOURCE_DIR}/include/misc.h deb_epoch "%s" UTC)
  endif()
endif()

# For cmake/cpack.cmake, which cpack reads when it runs.
set(CPACK_MISC_SOURCE_DATE_EPOCH ${deb_epoch})
set(CPACK_MISC_LIBDIR ${CMAKE_INSTALL_LIBDIR})
set(CPACK_MISC_ARCH ${CMAKE_LIBRARY_ARCHITECTURE})
set(CPACK_MISC_SHARED ${BUILD_SHARED_LIBS})
set(CPACK_MISC_HARDEN ${MISC_HARDEN})
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/cpack.cmake)
include(CPack)
