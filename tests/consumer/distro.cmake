# distro.cmake - configure and build the library and the tool the way a
# distribution does: a prefix that ends in /usr and the library in the
# multiarch folder.  The install and package tests then use this tree.
#
#   cmake -DSOURCE_ROOT=... -DBUILD_DIR=... -DPREFIX=.../usr -DLIBDIR=lib/<arch>
#         -DCXX=... -DWERROR=ON|OFF -P distro.cmake
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/common.cmake)

run(${CMAKE_COMMAND} -S ${SOURCE_ROOT} -B ${BUILD_DIR} -DCMAKE_CXX_COMPILER=${CXX}
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=${PREFIX} -DCMAKE_INSTALL_LIBDIR=${LIBDIR}
  -DMISC_TESTS=OFF -DMISC_BENCH=OFF -DMISC_WERROR=${WERROR})
run(${CMAKE_COMMAND} --build ${BUILD_DIR} --target misc report --parallel 2)
