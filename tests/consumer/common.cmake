# common.cmake - what the install and package tests share: running commands,
# reading the README's blocks, and checking one installed tree.
#
# A tree is checked as a user meets it: its files are there, the tool prints
# the example as the README shows it, and the README's worked example builds
# against the tree with find_package and with pkg-config and prints what the
# README shows.  The checks also make sure that the tree itself, not some
# other installation on the machine, is what the builds used.
#
# Callers set SOURCE_ROOT (the project's sources), CXX (the C++ compiler),
# GENERATOR and MAKE (the CMake generator and its build program), PKG_CONFIG,
# READELF, GZIP, VERSION (the project's version) and GROFF (may be empty).
# A tree of the shared form is checked with the programs built against it
# taking libmisc.so.1, and with those that take the archive besides.

# Run a command; a failure ends the test with its output.  Sets out.
function(run)
  cmake_parse_arguments(PARSE_ARGV 0 a "" "IN" "")
  if(NOT a_IN)
    set(a_IN .)
  endif()
  execute_process(COMMAND ${a_UNPARSED_ARGUMENTS} WORKING_DIRECTORY ${a_IN}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    string(REPLACE ";" " " cmd "${a_UNPARSED_ARGUMENTS}")
    message(FATAL_ERROR "failed (${rc}): ${cmd}\n${out}\n${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()

# The value of a build tree's cache entry.
function(cache_value var dir entry)
  file(STRINGS ${dir}/CMakeCache.txt line REGEX "^${entry}:")
  string(REGEX REPLACE "^[^=]*=" "" line "${line}")
  set(${var} "${line}" PARENT_SCOPE)
endfunction()

function(expect_same what got want)
  if(NOT got STREQUAL want)
    message(FATAL_ERROR "${what}:\n--- got\n${got}\n--- wanted\n${want}")
  endif()
endfunction()

if(SOURCE_ROOT)
  file(READ ${SOURCE_ROOT}/README.md readme)
endif()

# Configure arguments for a project outside this one whose find_package
# looks in CMAKE_PREFIX_PATH alone, not in the system's folders.
set(outside -G ${GENERATOR} -DCMAKE_MAKE_PROGRAM=${MAKE} -DCMAKE_FIND_USE_CMAKE_SYSTEM_PATH=OFF
  -DCMAKE_FIND_USE_SYSTEM_ENVIRONMENT_PATH=OFF -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF)

# The output shown in the README under the line "    $ <cmd>": the lines
# indented by four spaces and the empty lines among them, less the indent.
# Sets var to it, line feeds included.
function(readme_output var cmd)
  string(FIND "${readme}" "\n    $ ${cmd}\n" at)
  if(at LESS 0)
    message(FATAL_ERROR "the README shows no run of: ${cmd}")
  endif()
  string(LENGTH "\n    $ ${cmd}\n" skip)
  math(EXPR at "${at} + ${skip}")
  string(SUBSTRING "${readme}" ${at} -1 rest)
  string(REGEX MATCH "^((    [^\n]*)?\n)*" block "${rest}")
  string(REGEX REPLACE "\n+$" "\n" block "${block}")
  string(REPLACE "\n    " "\n" block "\n${block}")
  string(SUBSTRING "${block}" 1 -1 block)
  set(${var} "${block}" PARENT_SCOPE)
endfunction()

# The README's command line that builds the worked example with pkg-config.
function(readme_pkg_config_line var)
  string(REGEX MATCH "\nc\\+\\+ [^\n]*\\$\\(pkg-config [^\n]*" line "${readme}")
  if(NOT line)
    message(FATAL_ERROR "the README shows no pkg-config build line")
  endif()
  string(STRIP "${line}" line)
  set(${var} "${line}" PARENT_SCOPE)
endfunction()

# The real path of the folder that a -I or -L flag names, for comparison.
function(flag_dir var flags prefix)
  string(STRIP "${flags}" flags)
  if(NOT flags MATCHES "^${prefix}[^ ]+$")
    message(FATAL_ERROR "pkg-config gave \"${flags}\" for ${prefix}: one folder expected")
  endif()
  string(LENGTH "${prefix}" n)
  string(SUBSTRING "${flags}" ${n} -1 dir)
  file(REAL_PATH "${dir}" dir)
  set(${var} "${dir}" PARENT_SCOPE)
endfunction()

# The NEEDED entries of an ELF file, as a list.
function(needed var file)
  run(${READELF} -d ${file})
  string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*\\[[^]\n]*\\]" lines "${out}")
  set(libs "")
  foreach(line ${lines})
    string(REGEX REPLACE ".*\\[(.*)\\]$" "\\1" line "${line}")
    list(APPEND libs ${line})
  endforeach()
  set(${var} "${libs}" PARENT_SCOPE)
endfunction()

# A program built against the tree takes the library in the tree's form:
# libmisc.so.MAJOR where the tree has the shared library, the archive (no
# libmisc at run time) where it has the archive alone.
function(expect_linked what file shared)
  needed(libs ${file})
  string(REGEX MATCH "^[0-9]+" major "${VERSION}")
  set(got "")
  foreach(lib ${libs})
    if(lib MATCHES "^libmisc")
      list(APPEND got ${lib})
    endif()
  endforeach()
  if(shared)
    expect_same("${what}: the libmisc it needs" "${got}" "libmisc.so.${major}")
  else()
    expect_same("${what}: the libmisc it needs" "${got}" "")
  endif()
endfunction()

# Check the installed tree whose prefix lies at root (folders bin, include,
# <libdir>, share); name tells the work folders apart, under work.  MAN and
# EXAMPLE name the man page and the example under root where they are not
# those of a plain install (share/man/man1/report.1,
# share/doc/misc/example.ci); with ARCHIVE_CHECKS the archive is also linked
# into a shared object and, with pkg-config --static, into a static program.
# A tree that holds libmisc.so is the shared form: the programs built
# against it must take that, and run with the tree's library folder on the
# loader's path.
function(check_tree root libdir work name)
  cmake_parse_arguments(PARSE_ARGV 4 a "ARCHIVE_CHECKS" "MAN;EXAMPLE" "")
  if(NOT a_MAN)
    set(a_MAN share/man/man1/report.1)
  endif()
  if(NOT a_EXAMPLE)
    set(a_EXAMPLE share/doc/misc/example.ci)
  endif()
  file(REAL_PATH "${root}" root)
  message(STATUS "checking ${name}: ${root}")
  foreach(f bin/report include/misc.h ${libdir}/libmisc.a ${libdir}/cmake/misc/miscConfig.cmake
      ${libdir}/cmake/misc/miscConfigVersion.cmake ${libdir}/pkgconfig/misc.pc
      ${a_MAN} ${a_EXAMPLE})
    if(NOT EXISTS ${root}/${f})
      message(FATAL_ERROR "${name}: not installed: ${f}")
    endif()
  endforeach()
  set(shared OFF)
  if(EXISTS ${root}/${libdir}/libmisc.so)
    set(shared ON)
    string(REGEX MATCH "^[0-9]+" major "${VERSION}")
    foreach(f libmisc.so.${major} libmisc.so.${VERSION})
      if(NOT EXISTS ${root}/${libdir}/${f})
        message(FATAL_ERROR "${name}: not installed: ${libdir}/${f}")
      endif()
    endforeach()
    file(READ_SYMLINK ${root}/${libdir}/libmisc.so link)
    expect_same("${name}: where libmisc.so leads" "${link}" "libmisc.so.${major}")
    run(${READELF} -d ${root}/${libdir}/libmisc.so.${VERSION})
    string(REGEX MATCH "\\(SONAME\\)[^\n]*\\[([^]\n]*)\\]" soname "${out}")
    expect_same("${name}: the soname" "${CMAKE_MATCH_1}" "libmisc.so.${major}")
    set(ENV{LD_LIBRARY_PATH} ${root}/${libdir})
  endif()

  # The tool and its example.
  file(READ ${root}/${a_EXAMPLE} got)
  file(READ ${SOURCE_ROOT}/examples/example.ci want)
  expect_same("${name}: installed example.ci" "${got}" "${want}")
  readme_output(want "./build/report examples/example.ci")
  run(${root}/bin/report examples/example.ci IN ${SOURCE_ROOT})
  expect_same("${name}: the installed tool on the example" "${out}" "${want}")
  set(page ${root}/${a_MAN})
  if(page MATCHES "\\.gz$")
    run(${GZIP} -dc ${page})
    set(page ${work}/${name}-report.1)
    file(WRITE ${page} "${out}")
  endif()
  if(GROFF)
    execute_process(COMMAND ${GROFF} -man -Tutf8 -ww -z ${page}
      RESULT_VARIABLE rc ERROR_VARIABLE warnings)
    expect_same("${name}: groff on report.1" "${rc}: ${warnings}" "0: ")
  endif()

  readme_output(shown "./sortrows ../examples/sortrows.txt sorted")
  set(data ${SOURCE_ROOT}/examples/sortrows.txt)

  # find_package, searching this tree alone.
  set(b ${work}/${name}-cmake)
  file(REMOVE_RECURSE ${b})
  run(${CMAKE_COMMAND} -S ${SOURCE_ROOT}/examples -B ${b} -DCMAKE_CXX_COMPILER=${CXX}
    -DCMAKE_PREFIX_PATH=${root} ${outside}
    -DCMAKE_EXPORT_COMPILE_COMMANDS=ON)
  file(STRINGS ${b}/CMakeCache.txt found REGEX "^misc_DIR:")
  expect_same("${name}: the package found" "${found}" "misc_DIR:PATH=${root}/${libdir}/cmake/misc")
  run(${CMAKE_COMMAND} --build ${b})
  file(READ ${b}/compile_commands.json commands)
  string(FIND "${commands}" "${root}/include" at)
  if(at LESS 0)
    message(FATAL_ERROR "${name}: the find_package build does not take misc.h from the tree:\n${commands}")
  endif()
  expect_linked("${name}: sortrows built with find_package" ${b}/sortrows ${shared})
  run(${b}/sortrows ${data} sorted IN ${b})
  expect_same("${name}: sortrows built with find_package" "${out}" "${shown}")

  # pkg-config, with no folder but this tree's on its search path.
  set(pcdir ${root}/${libdir}/pkgconfig)
  set(ENV{PKG_CONFIG_LIBDIR} ${pcdir})
  unset(ENV{PKG_CONFIG_PATH})
  run(${PKG_CONFIG} --modversion misc)
  expect_same("${name}: pkg-config --modversion" "${out}" "${VERSION}\n")
  run(${PKG_CONFIG} --cflags-only-I misc)
  flag_dir(dir "${out}" -I)
  expect_same("${name}: the folder of -I" "${dir}" "${root}/include")
  run(${PKG_CONFIG} --libs-only-L misc)
  flag_dir(dir "${out}" -L)
  expect_same("${name}: the folder of -L" "${dir}" "${root}/${libdir}")
  set(p ${work}/${name}-pkg-config)
  file(REMOVE_RECURSE ${p})
  file(COPY ${SOURCE_ROOT}/examples/sortrows.cpp DESTINATION ${p})
  readme_pkg_config_line(line)
  run(sh -c "${line}" IN ${p})
  expect_linked("${name}: sortrows built with pkg-config" ${p}/sortrows ${shared})
  run(${p}/sortrows ${data} sorted IN ${p})
  expect_same("${name}: sortrows built with pkg-config" "${out}" "${shown}")

  if(a_ARCHIVE_CHECKS)
    # The archive, whatever else the tree holds: linked whole into a static
    # program with what pkg-config --static adds, and into a shared object
    # of the user's own through the CMake package's misc::misc_static.
    string(REPLACE "$(pkg-config --cflags --libs misc)"
      "-static $(pkg-config --static --cflags --libs misc)" line "${line}")
    string(REPLACE "-o sortrows" "-o sortrows-static" line "${line}")
    run(sh -c "${line}" IN ${p})
    needed(libs ${p}/sortrows-static)
    expect_same("${name}: what the static sortrows needs" "${libs}" "")
    run(${p}/sortrows-static ${data} sorted IN ${p})
    expect_same("${name}: sortrows built with pkg-config --static" "${out}" "${shown}")

    set(b ${work}/${name}-plugin)
    file(REMOVE_RECURSE ${b})
    run(${CMAKE_COMMAND} -S ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/plugin -B ${b}
      -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_PREFIX_PATH=${root} ${outside})
    run(${CMAKE_COMMAND} --build ${b})
    expect_linked("${name}: a shared object with the archive in it" ${b}/libkeysum.so OFF)
    run(${b}/host ${data} IN ${b})
    expect_same("${name}: the shared object with the archive in it" "${out}"
      "the keys add up to 2.1\n")
  endif()
  unset(ENV{PKG_CONFIG_LIBDIR})
  unset(ENV{LD_LIBRARY_PATH})
endfunction()
