# install.cmake - install a built tree the ways a user does and check each
# result with a program outside the project:
#   - into a prefix of its own, given at install time (--prefix), or, with
#     PREFIX set, into the prefix the tree was configured for;
#   - staged under DESTDIR at the configured prefix, then moved to another
#     folder, as a packager's staging tree is.
# With VERSIONS set, also which versions find_package and pkg-config accept.
#
#   cmake -DBUILD_DIR=... -DWORK_DIR=... [-DPREFIX=...] [-DVERSIONS=ON]
#         (and what common.cmake needs) -P install.cmake
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/common.cmake)

cache_value(libdir ${BUILD_DIR} CMAKE_INSTALL_LIBDIR)
cache_value(configured ${BUILD_DIR} CMAKE_INSTALL_PREFIX)
file(REMOVE_RECURSE ${WORK_DIR})

if(PREFIX)
  file(REMOVE_RECURSE ${PREFIX})
  run(${CMAKE_COMMAND} --install ${BUILD_DIR})
  set(tree ${PREFIX})
else()
  set(tree ${WORK_DIR}/prefix)
  run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${tree})
endif()
check_tree(${tree} ${libdir} ${WORK_DIR} installed ARCHIVE_CHECKS)

# DESTDIR puts the configured prefix under the staging folder; the tree is
# then moved away from both.
set(ENV{DESTDIR} ${WORK_DIR}/stage)
run(${CMAKE_COMMAND} --install ${BUILD_DIR})
unset(ENV{DESTDIR})
set(staged ${WORK_DIR}/stage${configured})
if(NOT EXISTS ${staged}/include/misc.h)
  message(FATAL_ERROR "DESTDIR install: no ${staged}/include/misc.h")
endif()
file(RENAME ${staged} ${WORK_DIR}/moved)
file(REMOVE_RECURSE ${WORK_DIR}/stage)
check_tree(${WORK_DIR}/moved ${libdir} ${WORK_DIR} moved)

if(NOT VERSIONS)
  return()
endif()

# Requests against the installed version: one of its major version up to it
# is met, a later minor or another major version is refused.  A case:
# version|EXACT or nothing|verdict.
string(REGEX MATCH "^[0-9]+" major "${VERSION}")
math(EXPR next "${major} + 1")
set(k 0)
foreach(c "${major}.0||met" "${major}||met" "${VERSION}|EXACT|met"
    "${major}.99||refused" "${next}.0||refused" "0.9||refused")
  string(REPLACE "|" ";" c "${c}")
  list(GET c 0 want)
  list(GET c 1 exact)
  list(GET c 2 verdict)
  math(EXPR k "${k} + 1")
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${CMAKE_CURRENT_LIST_DIR} -B ${WORK_DIR}/probe-${k}
      -Dwant=${want} -Dexact=${exact} -DCMAKE_PREFIX_PATH=${tree} ${outside}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(rc EQUAL 0)
    set(got met)
  elseif(err MATCHES "compatible[ \n]+with requested version")
    set(got refused)
  else()
    set(got "a failure of another kind")
  endif()
  expect_same("find_package(misc ${want} ${exact})\n${out}\n${err}" "${got}" "${verdict}")
endforeach()

set(ENV{PKG_CONFIG_LIBDIR} ${tree}/${libdir}/pkgconfig)
foreach(c "misc >= ${major}.0|met" "misc = ${VERSION}|met" "misc >= ${major}.99|refused"
    "misc < ${VERSION}|refused")
  string(REPLACE "|" ";" c "${c}")
  list(GET c 0 want)
  list(GET c 1 verdict)
  execute_process(COMMAND ${PKG_CONFIG} --exists "${want}" RESULT_VARIABLE rc)
  if(rc EQUAL 0)
    set(got met)
  else()
    set(got refused)
  endif()
  expect_same("pkg-config --exists \"${want}\"" "${got}" "${verdict}")
endforeach()
