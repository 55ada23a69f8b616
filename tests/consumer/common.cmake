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
# VERSION (the project's version) and GROFF (may be empty).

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

# Check the installed tree whose prefix lies at root (folders bin, include,
# <libdir>, share); name tells the work folders apart, under work.
function(check_tree root libdir work name)
  file(REAL_PATH "${root}" root)
  message(STATUS "checking ${name}: ${root}")
  foreach(f bin/report include/misc.h ${libdir}/libmisc.a ${libdir}/cmake/misc/miscConfig.cmake
      ${libdir}/cmake/misc/miscConfigVersion.cmake ${libdir}/pkgconfig/misc.pc
      share/man/man1/report.1 share/doc/misc/example.ci)
    if(NOT EXISTS ${root}/${f})
      message(FATAL_ERROR "${name}: not installed: ${f}")
    endif()
  endforeach()

  # The tool and its example.
  file(READ ${root}/share/doc/misc/example.ci got)
  file(READ ${SOURCE_ROOT}/examples/example.ci want)
  expect_same("${name}: installed example.ci" "${got}" "${want}")
  readme_output(want "./build/report examples/example.ci")
  run(${root}/bin/report examples/example.ci IN ${SOURCE_ROOT})
  expect_same("${name}: the installed tool on the example" "${out}" "${want}")
  if(GROFF)
    execute_process(COMMAND ${GROFF} -man -Tutf8 -ww -z ${root}/share/man/man1/report.1
      RESULT_VARIABLE rc ERROR_VARIABLE warnings)
    expect_same("${name}: groff on report.1" "${rc}: ${warnings}" "0: ")
  endif()

  readme_output(shown "./sortrows examples/sortrows.txt sorted")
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
  run(${p}/sortrows ${data} sorted IN ${p})
  expect_same("${name}: sortrows built with pkg-config" "${out}" "${shown}")
  unset(ENV{PKG_CONFIG_LIBDIR})
endfunction()
