# symbols.cmake - the library's ABI is misc.h: the names that each form
# defines as external symbols in namespace misc (the dynamic symbols of a
# shared library, the defined global symbols of an archive) are exactly the
# names that misc.h declares in namespace misc.  Nested namespaces of the
# library's own (misc::detail) hold its internals and are left out; a user's
# misc:: names can clash with nothing else.
#
#   cmake -DSOURCE_ROOT=... -DNM=nm -DFORMS=<libmisc.so or libmisc.a>;... -P symbols.cmake
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/common.cmake)

set(internal_namespaces detail)

# The names declared in misc.h's namespace misc: each declaration, comments
# and preprocessor lines left out, is a statement ending in ";"; a function's
# name stands before its first "(", a variable's last.
file(READ ${SOURCE_ROOT}/include/misc.h header)
string(REGEX MATCH "\nnamespace misc {\n(.*)\n}  // namespace misc\n" body "${header}")
if(NOT body)
  message(FATAL_ERROR "misc.h: no namespace misc")
endif()
set(body "${CMAKE_MATCH_1}")
string(REGEX REPLACE "//[^\n]*" "" body "${body}")
string(REGEX REPLACE "\n#[^\n]*" "" body "${body}")
string(REGEX REPLACE "[\n ]+" " " body "${body}")
string(REPLACE ";" "\n" body "${body}")
string(REGEX MATCHALL "[^\n]+" statements "${body}")
set(declared "")
foreach(st ${statements})
  string(STRIP "${st}" st)
  if(st STREQUAL "" OR st MATCHES "^using ")
    continue()
  endif()
  if(st MATCHES "^([^(]*[^A-Za-z0-9_(])?([A-Za-z_][A-Za-z0-9_]*) *\\(")
    list(APPEND declared misc::${CMAKE_MATCH_2})
  elseif(st MATCHES "([A-Za-z_][A-Za-z0-9_]*)$")
    list(APPEND declared misc::${CMAKE_MATCH_1})
  else()
    message(FATAL_ERROR "misc.h: a declaration of no name: ${st}")
  endif()
endforeach()
list(REMOVE_DUPLICATES declared)
list(SORT declared)
list(LENGTH declared n)
if(n LESS 50)
  message(FATAL_ERROR "misc.h: only ${n} names found: ${declared}")
endif()

foreach(form ${FORMS})
  if(form MATCHES "\\.a$")
    run(${NM} -C -g --defined-only ${form})
  else()
    run(${NM} -C -D --defined-only ${form})
  endif()
  # "<address> <type> <name>"; the name loses its parameters, and a name
  # such as "guard variable for misc::x" counts as misc::x.
  string(REGEX MATCHALL "[^\n]+" lines "${out}")
  set(found "")
  foreach(line ${lines})
    if(NOT line MATCHES "^[0-9a-fA-F]* *[A-Za-z] (.*)$")
      continue()
    endif()
    set(name "${CMAKE_MATCH_1}")
    string(REGEX REPLACE "^[a-zA-Z -]+ for " "" name "${name}")
    if(NOT name MATCHES "^misc::")
      continue()
    endif()
    string(REGEX REPLACE "\\(.*$" "" name "${name}")
    set(nested OFF)
    foreach(ns ${internal_namespaces})
      if(name MATCHES "^misc::${ns}::")
        set(nested ON)
      endif()
    endforeach()
    if(NOT nested)
      list(APPEND found ${name})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES found)
  list(SORT found)

  set(extra ${found})
  list(REMOVE_ITEM extra ${declared})
  set(missing ${declared})
  if(found)
    list(REMOVE_ITEM missing ${found})
  endif()
  if(extra OR missing)
    string(REPLACE ";" "\n  " extra "${extra}")
    string(REPLACE ";" "\n  " missing "${missing}")
    message(FATAL_ERROR "${form}: its symbols in namespace misc are not misc.h's names\n"
      "defined but not declared in misc.h:\n  ${extra}\n"
      "declared in misc.h but not defined:\n  ${missing}")
  endif()
  list(LENGTH found n)
  message(STATUS "${form}: the ${n} names of misc.h, and no other in namespace misc")
endforeach()
