# package.cmake - make the Debian packages of a built tree with cpack and
# check them: the three packages and their control fields, the files of
# each, a copyright file and a compressed changelog in each, the man page
# compressed without a name or time, the binaries stripped and hardened,
# lintian's verdict (no error or warning) where lintian is installed, and
# the same bytes when the packages are made again.  Then the three are
# unpacked into one scratch root (dpkg-deb -x) and that tree is checked as
# an installed one: the tool prints the example, the man page renders and
# names the example where the package puts it, and the worked example
# builds with find_package and with pkg-config against the shared library,
# and runs with it.  The packages are laid out for /usr, so the scratch
# root is also a tree moved away from the place it was made for.
#
#   cmake -DBUILD_DIR=... -DWORK_DIR=... -DCPACK=... -DDPKG_DEB=... [-DLINTIAN=...]
#         (and what common.cmake needs, READELF and GZIP among it) -P package.cmake
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/common.cmake)

cache_value(libdir ${BUILD_DIR} CMAKE_INSTALL_LIBDIR)
file(REMOVE_RECURSE ${WORK_DIR})
string(REGEX MATCH "^[0-9]+" major "${VERSION}")
file(STRINGS ${SOURCE_ROOT}/cmake/debian/changelog top LIMIT_COUNT 1)
string(REGEX REPLACE "^misc \\(([^)]*)\\).*" "\\1" debver "${top}")
if(NOT debver MATCHES "^${VERSION}-[0-9]+$")
  message(FATAL_ERROR "the changelog's version ${debver} is not ${VERSION} with a revision")
endif()

function(make_packages out)
  execute_process(COMMAND ${CPACK} -G DEB -B ${out} --config ${BUILD_DIR}/CPackConfig.cmake
    RESULT_VARIABLE rc OUTPUT_VARIABLE o ERROR_VARIABLE e)
  if(NOT rc EQUAL 0 OR e MATCHES "[Ww]arning")
    message(FATAL_ERROR "cpack -G DEB gave ${rc}:\n${o}\n${e}")
  endif()
endfunction()
make_packages(${WORK_DIR}/out)
run(dpkg --print-architecture)
string(STRIP "${out}" arch)
set(lib libmisc${major})
set(packages ${lib} libmisc-dev misc-report)
set(debs "")
foreach(p ${packages})
  list(APPEND debs ${WORK_DIR}/out/${p}_${debver}_${arch}.deb)
endforeach()
file(GLOB made ${WORK_DIR}/out/*.deb)
list(SORT made)
list(SORT debs)
expect_same("the packages made" "${made}" "${debs}")

# What each package holds, its section, and what it depends on beyond the C
# and C++ runtimes (the tool carries the library inside, from the archive).
set(usrlib ./usr/${libdir})
set(files_${lib} ${usrlib}/libmisc.so.${major} ${usrlib}/libmisc.so.${VERSION})
set(files_libmisc-dev ./usr/include/misc.h ${usrlib}/cmake/misc/miscConfig.cmake
  ${usrlib}/cmake/misc/miscConfigVersion.cmake ${usrlib}/cmake/misc/miscTargets-release.cmake
  ${usrlib}/cmake/misc/miscTargets.cmake ${usrlib}/libmisc.a ${usrlib}/libmisc.so
  ${usrlib}/pkgconfig/misc.pc)
set(files_misc-report ./usr/bin/report ./usr/share/doc/misc-report/example.ci
  ./usr/share/man/man1/report.1.gz)
set(section_${lib} libs)
set(section_libmisc-dev libdevel)
set(section_misc-report science)
set(depends_${lib} "")
set(depends_libmisc-dev "${lib} (= ${debver})")
set(depends_misc-report "")

foreach(p ${packages})
  set(deb ${WORK_DIR}/out/${p}_${debver}_${arch}.deb)
  run(${DPKG_DEB} --field ${deb} Package Version Architecture Section Source)
  expect_same("${p}: control fields" "${out}"
    "Package: ${p}\nVersion: ${debver}\nArchitecture: ${arch}\nSection: ${section_${p}}\nSource: misc\n")
  run(${DPKG_DEB} --field ${deb} Maintainer)
  if(NOT out MATCHES "^[^<\n]+ <[^@> \n]+@[^@> \n]+>\n$")
    message(FATAL_ERROR "${p}: Maintainer is not a name and an address: ${out}")
  endif()
  run(${DPKG_DEB} --field ${deb} Description)
  if(NOT out MATCHES "^[^\n]+\n( [^\n]+\n)+$")
    message(FATAL_ERROR "${p}: Description is not a summary line and a longer text: ${out}")
  endif()
  run(${DPKG_DEB} --field ${deb} Depends)
  string(STRIP "${out}" depends)
  set(others "")
  string(REPLACE ", " ";" depends "${depends}")
  foreach(d ${depends})
    if(NOT d MATCHES "^(libc6|libgcc-s1|libstdc\\+\\+6)( |$)")
      list(APPEND others "${d}")
    endif()
  endforeach()
  expect_same("${p}: what it depends on besides the runtimes" "${others}" "${depends_${p}}")

  run(${DPKG_DEB} --contents ${deb})
  string(REGEX MATCHALL "[^\n]+" lines "${out}")
  set(files "")
  foreach(line ${lines})
    if(line MATCHES " (\\./[^ ]*[^/])( -> [^ ]+)?$")
      list(APPEND files ${CMAKE_MATCH_1})
    endif()
  endforeach()
  list(SORT files)
  set(want ${files_${p}} ./usr/share/doc/${p}/changelog.Debian.gz ./usr/share/doc/${p}/copyright
    ./usr/share/lintian/overrides/${p})
  list(SORT want)
  expect_same("${p}: its files" "${files}" "${want}")
  run(${DPKG_DEB} -x ${deb} ${WORK_DIR}/root)
  run(${DPKG_DEB} -x ${deb} ${WORK_DIR}/${p})
endforeach()

# The shared library tells the packages built against it what to depend
# on, and has the loader's cache refreshed by a trigger.
file(MAKE_DIRECTORY ${WORK_DIR}/control)
run(${DPKG_DEB} -e ${WORK_DIR}/out/${lib}_${debver}_${arch}.deb ${WORK_DIR}/control)
file(READ ${WORK_DIR}/control/shlibs got)
expect_same("${lib}: shlibs" "${got}" "libmisc ${major} ${lib} (>= ${VERSION})\n")
file(READ ${WORK_DIR}/control/triggers got)
expect_same("${lib}: triggers" "${got}" "activate-noawait ldconfig\n")
foreach(script preinst postinst prerm postrm)
  if(EXISTS ${WORK_DIR}/control/${script})
    message(FATAL_ERROR "${lib}: has a ${script} script")
  endif()
endforeach()

# The copyright file names the license, whose text is LICENSE's.
file(READ ${WORK_DIR}/root/usr/share/doc/misc-report/copyright copyright)
file(READ ${SOURCE_ROOT}/LICENSE license)
string(REGEX MATCH "\nPermission is hereby granted[^\n]*" first "${license}")
string(REPLACE "\n" "\n " first "${first}")
if(NOT copyright MATCHES "^Format: https://www\\.debian\\.org/doc/packaging-manuals/copyright-format/1\\.0/\n"
    OR NOT copyright MATCHES "\nLicense: Expat\n" OR NOT copyright MATCHES "${first}")
  message(FATAL_ERROR "the copyright file is not LICENSE in the machine-readable form:\n${copyright}")
endif()

# gzip's header: flags 0 (no name stored) and a time of 0.
foreach(f usr/share/man/man1/report.1.gz usr/share/doc/misc-report/changelog.Debian.gz)
  file(READ ${WORK_DIR}/root/${f} head LIMIT 8 HEX)
  expect_same("${f}: gzip's header" "${head}" "1f8b080000000000")
endforeach()
run(${GZIP} -dc ${WORK_DIR}/root/usr/share/doc/misc-report/changelog.Debian.gz)
file(READ ${SOURCE_ROOT}/cmake/debian/changelog want)
expect_same("changelog.Debian.gz" "${out}" "${want}")

# The binaries: stripped (no symbol table), bound at start with read-only
# relocations, fortified calls and a stack protector; the tool a
# position-independent executable.
foreach(f usr/bin/report usr/${libdir}/libmisc.so.${VERSION})
  set(bin ${WORK_DIR}/root/${f})
  run(${READELF} -S -W ${bin})
  if(out MATCHES " \\.symtab ")
    message(FATAL_ERROR "${f}: not stripped")
  endif()
  run(${READELF} -d -l -W ${bin})
  set(flags "${out}")
  run(${READELF} --dyn-syms -W ${bin})
  set(syms "${out}")
  foreach(mark "GNU_RELRO" "\\(FLAGS\\) +BIND_NOW")
    if(NOT flags MATCHES "${mark}")
      message(FATAL_ERROR "${f}: no ${mark}:\n${flags}")
    endif()
  endforeach()
  foreach(sym "__[a-z]+_chk@" "__stack_chk_fail@")
    if(NOT syms MATCHES "${sym}")
      message(FATAL_ERROR "${f}: calls no ${sym}")
    endif()
  endforeach()
endforeach()
run(${READELF} -d -W ${WORK_DIR}/root/usr/bin/report)
if(NOT out MATCHES "\\(FLAGS_1\\) +Flags:[^\n]* PIE")
  message(FATAL_ERROR "usr/bin/report is not a position-independent executable:\n${out}")
endif()

# lintian, as Debian's archive runs it: no error and no warning.
if(LINTIAN)
  execute_process(COMMAND ${LINTIAN} --profile debian --fail-on error,warning ${debs}
    RESULT_VARIABLE rc OUTPUT_VARIABLE o ERROR_VARIABLE e)
  if(NOT rc EQUAL 0 OR o MATCHES "(^|\n)[EW]: ")
    message(FATAL_ERROR "lintian gave ${rc}:\n${o}\n${e}")
  endif()
endif()

# The same bytes from a second run, after the files that go into the
# packages got newer times: every time in them is the commit's.
foreach(f ${BUILD_DIR}/report ${BUILD_DIR}/libmisc.so.${VERSION} ${BUILD_DIR}/libmisc.a
    ${BUILD_DIR}/debian/report.1.gz ${BUILD_DIR}/debian/copyright ${BUILD_DIR}/misc.pc)
  file(TOUCH_NOCREATE ${f})
endforeach()
make_packages(${WORK_DIR}/again)
foreach(p ${packages})
  file(SHA256 ${WORK_DIR}/out/${p}_${debver}_${arch}.deb first)
  file(SHA256 ${WORK_DIR}/again/${p}_${debver}_${arch}.deb second)
  expect_same("${p}: the bytes of a second build" "${second}" "${first}")
endforeach()

# The three installed together.
check_tree(${WORK_DIR}/root/usr ${libdir} ${WORK_DIR} package ARCHIVE_CHECKS
  MAN share/man/man1/report.1.gz EXAMPLE share/doc/misc-report/example.ci)

# The man page names the example where the package puts it.
run(${GZIP} -dc ${WORK_DIR}/root/usr/share/man/man1/report.1.gz)
file(WRITE ${WORK_DIR}/report.1 "${out}")
run(${GROFF} -man -Tascii -P-cbou -rLL=200n ${WORK_DIR}/report.1)
string(REGEX MATCH "/usr/share/doc/misc-report/example\\.ci" named "${out}")
expect_same("the example file that the man page names" "${named}"
  "/usr/share/doc/misc-report/example.ci")
