# cpack.cmake - read by cpack before it makes a package.
#
# A Debian package puts the library in the multiarch folder under /usr
# (lib/x86_64-linux-gnu), which GNUInstallDirs chooses only for a tree
# configured with the prefix /usr.  A tree configured for another prefix
# packs plain lib/, which works but is not where the system keeps libraries:
# say so instead of shipping that layout unremarked.
if(CPACK_GENERATOR STREQUAL "DEB" AND CPACK_MISC_ARCH
   AND NOT CPACK_MISC_LIBDIR STREQUAL "lib/${CPACK_MISC_ARCH}")
  message(WARNING "this package holds the library under /usr/${CPACK_MISC_LIBDIR}; "
    "configure with -DCMAKE_INSTALL_PREFIX=/usr for /usr/lib/${CPACK_MISC_ARCH}")
endif()
