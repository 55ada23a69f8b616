# version.cmake - the version in code is the project's one version: the
# numbers and the string of misc.h's macros, misc::version() of the library
# that a program runs with, and what `report --version` prints.
#
#   cmake -DPROBE=<version_probe> -DREPORT=<report> -DMAN=<report.1> -DVERSION=<project version>
#         -P version.cmake
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/common.cmake)

run(${PROBE})
expect_same("misc.h's numbers, MISC_VERSION and misc::version()" "${out}"
  "${VERSION}\n${VERSION}\n${VERSION}\n")
run(${REPORT} --version)
expect_same("report --version" "${out}" "report (misc) ${VERSION}\n")

# The man page is of this version, and shows what --version prints.
file(READ ${MAN} page)
if(NOT page MATCHES "^\\.TH REPORT 1 [0-9-]+ \"misc ${VERSION}\" "
    OR NOT page MATCHES "\n\\.BR \"report \\(misc\\) ${VERSION}\" ,\n")
  message(FATAL_ERROR "report.1 is not of version ${VERSION}")
endif()
