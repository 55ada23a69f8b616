# readme.cmake - the README's worked example is the one in examples/: the
# README holds sortrows.cpp and the CMakeLists.txt that builds it, word for
# word, each as a fenced block.  (The install and package tests build that
# program from the README's own lines and compare its output with the
# README's.)
#
#   cmake -DSOURCE_ROOT=... -P readme.cmake
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/common.cmake)

foreach(pair "sortrows.cpp|c++" "CMakeLists.txt|cmake")
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 file)
  list(GET pair 1 lang)
  file(READ ${SOURCE_ROOT}/examples/${file} text)
  string(FIND "${readme}" "```${lang}\n${text}```\n" at)
  if(at LESS 0)
    message(FATAL_ERROR "the README does not hold examples/${file} as it is, in a ```${lang} block")
  endif()
endforeach()
