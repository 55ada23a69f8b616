# distro.cmake - configure and build the library and the tool the way a
# distribution does: a prefix that ends in /usr, the library in the
# multiarch folder, shared (with the archive beside it) and with the
# hardening flags.  The install, symbol and package tests then use this
# tree.
#
#   cmake -DSOURCE_ROOT=... -DBUILD_DIR=... -DPREFIX=.../usr -DLIBDIR=lib/<arch>
#         -DCXX=... -DWERROR=ON|OFF -P distro.cmake
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/common.cmake)

run(${CMAKE_COMMAND} -S ${SOURCE_ROOT} -B ${BUILD_DIR} -DCMAKE_CXX_COMPILER=${CXX}
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=${PREFIX} -DCMAKE_INSTALL_LIBDIR=${LIBDIR}
  -DBUILD_SHARED_LIBS=ON -DMISC_HARDEN=ON -DMISC_TESTS=OFF -DMISC_BENCH=OFF
  -DMISC_WERROR=${WERROR})
run(${CMAKE_COMMAND} --build ${BUILD_DIR} --parallel 2)
