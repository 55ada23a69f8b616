# cpack.cmake - read by cpack before it makes the packages.
#
# Every date in the packages is the commit's (SOURCE_DATE_EPOCH), so that the
# packages of one commit are the same bytes, and the shared library's
# dependencies come from dpkg-shlibdeps (see cmake/package.cmake).
#
# A Debian package puts the library in the multiarch folder under /usr
# (lib/x86_64-linux-gnu), which GNUInstallDirs chooses only for a tree
# configured with the prefix /usr; libmisc1 exists only in a shared build;
# and Debian builds its packages with the hardening flags.  A tree
# configured otherwise still packs, but cpack says what differs instead of
# shipping it unremarked.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH} AND CPACK_MISC_SOURCE_DATE_EPOCH)
  set(ENV{SOURCE_DATE_EPOCH} ${CPACK_MISC_SOURCE_DATE_EPOCH})
endif()

# The shared library's run-time dependencies, from dpkg-shlibdeps, which
# reads debian/control in the folder where it runs.
if(CPACK_MISC_SHLIBDEPS AND CPACK_MISC_LIBRARY_FILE)
  file(READ ${CPACK_MISC_LIBRARY_FILE} library)
  set(dir ${CPACK_PACKAGE_DIRECTORY}/_CPack_Packages/shlibdeps)
  file(WRITE ${dir}/debian/control "")
  execute_process(COMMAND ${CPACK_MISC_SHLIBDEPS} -O ${library} WORKING_DIRECTORY ${dir}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0 OR NOT out MATCHES "shlibs:Depends=([^\n]+)")
    message(FATAL_ERROR "dpkg-shlibdeps on ${library} gave ${rc}:\n${out}\n${err}")
  endif()
  set(CPACK_DEBIAN_RUNTIME_PACKAGE_DEPENDS "${CMAKE_MATCH_1}")
endif()

if(CPACK_GENERATOR STREQUAL "DEB")
  if(CPACK_MISC_ARCH AND NOT CPACK_MISC_LIBDIR STREQUAL "lib/${CPACK_MISC_ARCH}")
    message(WARNING "these packages hold the library under /usr/${CPACK_MISC_LIBDIR}; "
      "configure with -DCMAKE_INSTALL_PREFIX=/usr for /usr/lib/${CPACK_MISC_ARCH}")
  endif()
  if(NOT CPACK_MISC_SHARED)
    message(WARNING "a static build makes no libmisc1 and a libmisc-dev with the archive "
      "alone; configure with -DBUILD_SHARED_LIBS=ON")
  endif()
  if(NOT CPACK_MISC_HARDEN)
    message(WARNING "these packages are built without the hardening flags; "
      "configure with -DMISC_HARDEN=ON")
  endif()
endif()
