# package.cmake - make the Debian package of a built tree with cpack, check
# its control fields and contents, unpack it into a temporary root with
# dpkg-deb -x and check the tree there as an installed one: the tool prints
# the example, the man page renders and names the example file that the
# package holds, and the worked example builds with find_package and with
# pkg-config.  The package is laid out for /usr, so the unpacked tree is also
# a tree moved away from the place it was made for.
#
#   cmake -DBUILD_DIR=... -DWORK_DIR=... -DCPACK=... -DDPKG_DEB=...
#         (and what common.cmake needs) -P package.cmake
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/common.cmake)

cache_value(libdir ${BUILD_DIR} CMAKE_INSTALL_LIBDIR)
file(REMOVE_RECURSE ${WORK_DIR})

execute_process(COMMAND ${CPACK} -G DEB -B ${WORK_DIR}/out --config ${BUILD_DIR}/CPackConfig.cmake
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR err MATCHES "[Ww]arning")
  message(FATAL_ERROR "cpack -G DEB gave ${rc}:\n${out}\n${err}")
endif()
file(GLOB debs ${WORK_DIR}/out/*.deb)
run(dpkg --print-architecture)
string(STRIP "${out}" arch)
expect_same("the package made" "${debs}" "${WORK_DIR}/out/misc_${VERSION}_${arch}.deb")

# The control fields.
run(${DPKG_DEB} --field ${debs} Package Version Architecture)
expect_same("control fields" "${out}" "Package: misc\nVersion: ${VERSION}\nArchitecture: ${arch}\n")
run(${DPKG_DEB} --field ${debs} Maintainer)
if(NOT out MATCHES "^[^<\n]+ <[^@> \n]+@[^@> \n]+>\n$")
  message(FATAL_ERROR "Maintainer is not a name and an address: ${out}")
endif()
run(${DPKG_DEB} --field ${debs} Depends)
foreach(lib libc6 libstdc\\+\\+6)
  if(NOT out MATCHES "(^|, )${lib}( |,|\n)")
    message(FATAL_ERROR "Depends names no ${lib}: ${out}")
  endif()
endforeach()
run(${DPKG_DEB} --field ${debs} Description)
if(NOT out MATCHES "^[^\n]+\n( [^\n]+\n)+$")
  message(FATAL_ERROR "Description is not a summary line and a longer text: ${out}")
endif()

# Everything lies under /usr: the tool, the man page, the example, the
# header, the archive and both consumer files, and nothing else.
run(${DPKG_DEB} --contents ${debs})
string(REGEX MATCHALL "[^\n]+" lines "${out}")
set(files "")
foreach(line ${lines})
  if(line MATCHES " (\\./[^ ]*[^/])$")
    list(APPEND files ${CMAKE_MATCH_1})
  endif()
endforeach()
list(SORT files)
set(want ./usr/bin/report ./usr/include/misc.h ./usr/${libdir}/cmake/misc/miscConfig.cmake
  ./usr/${libdir}/cmake/misc/miscConfigVersion.cmake
  ./usr/${libdir}/cmake/misc/miscTargets-release.cmake
  ./usr/${libdir}/cmake/misc/miscTargets.cmake ./usr/${libdir}/libmisc.a
  ./usr/${libdir}/pkgconfig/misc.pc ./usr/share/doc/misc/example.ci
  ./usr/share/man/man1/report.1)
list(SORT want)
expect_same("the package's files" "${files}" "${want}")

run(${DPKG_DEB} -x ${debs} ${WORK_DIR}/root)
check_tree(${WORK_DIR}/root/usr ${libdir} ${WORK_DIR} package)

# The man page names the example where the package puts it.
run(${GROFF} -man -Tascii -P-cbou -rLL=200n ${WORK_DIR}/root/usr/share/man/man1/report.1)
string(REGEX MATCH "/usr/share/doc/misc/example\\.ci" named "${out}")
expect_same("the example file that the man page names" "${named}" "/usr/share/doc/misc/example.ci")
