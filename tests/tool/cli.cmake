# cli.cmake - the report tool's command line and fixtures, with no test
# library: the worked example in its forms, --help and --version wherever
# they stand, the faults that still end the run before any file is read,
# and what a closed pipe does.  Every case runs the tool and report_stdio,
# which must print the same and end alike.
#
#   cmake -DREPORT=... -DREPORT_STDIO=... -DSOURCE_ROOT=... -DVERSION=... -DWORK_DIR=...
#         -P cli.cmake
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/../consumer/common.cmake)

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
file(COPY ${SOURCE_ROOT}/examples/example.ci DESTINATION ${WORK_DIR})

# Run both builds of the tool with the arguments; sets out and status.
function(tool)
  set(got "")
  foreach(bin ${REPORT} ${REPORT_STDIO})
    execute_process(COMMAND ${bin} ${ARGN} WORKING_DIRECTORY ${WORK_DIR}
      RESULT_VARIABLE rc OUTPUT_VARIABLE o ERROR_VARIABLE e)
    if(NOT e STREQUAL "")
      message(FATAL_ERROR "report ${ARGN}: wrote on standard error: ${e}")
    endif()
    list(APPEND got "${rc}|${o}")
  endforeach()
  list(GET got 0 fast)
  list(GET got 1 plain)
  string(REPLACE ";" " " args "${ARGN}")
  expect_same("report ${args}, report_stdio against the tool" "${plain}" "${fast}")
  string(FIND "${fast}" "|" bar)
  string(SUBSTRING "${fast}" 0 ${bar} rc)
  math(EXPR bar "${bar} + 1")
  string(SUBSTRING "${fast}" ${bar} -1 o)
  set(out "${o}" PARENT_SCOPE)
  set(status "${rc}" PARENT_SCOPE)
endfunction()

function(expect args status_want out_want)
  string(REPLACE " " ";" argv "${args}")
  tool(${argv})
  expect_same("report ${args}" "${status}: ${out}" "${status_want}: ${out_want}")
endfunction()

# The worked example as the README shows it, and in verbose form.
readme_output(plain "./build/report examples/example.ci")
string(CONCAT verbose
  "\n# reading example.ci"
  "\n#                 --------------- au --------------- |--------------- np ---------------"
  "\n# rank item    obs  0.500   se   ei  1.000   se   ei |  0.500   se   ei  1.000   se   ei"
  "\n#    1    2   12.5   95.2  0.4  1.2   88.4  0.7  0.9 |   90.0  0.3  1.0   85.5  0.5  1.3"
  "\n#    2    1   -3.0    4.8  0.1  2.5   11.6  0.6  1.1 |   10.0  0.2  2.2   14.5  0.4  0.8"
  "\n")
string(REPLACE "examples/example.ci" "example.ci" plain "${plain}")
expect("example" 0 "${plain}")
expect("-v example" 0 "${verbose}")
expect("example -d 2 -v" 0 "${verbose}")

# --help: the usage, then a line for each option, and status 0; --version:
# the tool, the project and its version.  Either stands anywhere, file
# names and the other options do not matter, and no file is read; --help
# wins over --version.
tool(--help)
set(help "${out}")
expect_same("report --help: its status" "${status}" 0)
if(NOT help MATCHES "^usage: report \\[-d level\\] \\[-v\\] \\[--no_au\\] \\[--no_np\\] file\\.\\.\\.\n")
  message(FATAL_ERROR "report --help does not begin with the usage:\n${help}")
endif()
foreach(opt "-d level" -v --no_au --no_np --help --version)
  if(NOT help MATCHES "\n  ${opt} +[a-z][^\n]+\n")
    message(FATAL_ERROR "report --help has no line for ${opt}:\n${help}")
  endif()
endforeach()
set(version "report (misc) ${VERSION}\n")
foreach(c "--help|help" "example --help|help" "-v nosuch --help --no_np|help"
    "--version --help|help" "--help --version|help" "-d 3 --help|help"
    "--version|version" "nosuch --version|version" "--version example -v|version"
    "--version --version|version")
  string(REPLACE "|" ";" c "${c}")
  list(GET c 0 args)
  list(GET c 1 what)
  expect("${args}" 0 "${${what}}")
endforeach()

# Every other command line behaves as it did: an unknown option is a fault
# wherever it stands, also beside --help or --version, and -d takes the next
# argument as its level whatever it is.
foreach(args "--help -x" "-V --version" "--version -" "-d --help" "-d --version example"
    "--help=1" "--Help" "-h" "--versio" "-help" "example --no-au")
  expect("${args}" 1 "\n#! Terminated: error in command line.\n")
endforeach()
expect("nosuch" 1 "\n#! Terminated: cant open nosuch.ci.\n")

# A closed pipe: a result file whose table is larger than a pipe holds,
# written to a pipe whose reader has ended.  The tool is ended by SIGPIPE
# (a shell shows 128 + 13); where SIGPIPE is ignored, its writes fail and
# it ends with status 1.
set(n 4000)
string(REPEAT " 1" ${n} ones)
set(body "${n}${ones}\n${n}${ones}\n1 0.5\n")
foreach(k RANGE 5)
  string(APPEND body "${n} 1${ones}\n")
endforeach()
file(WRITE ${WORK_DIR}/big.ci "${body}")
foreach(bin ${REPORT} ${REPORT_STDIO})
  foreach(c "|141" "trap '' PIPE\\;|1")
    string(REPLACE "|" ";" c "${c}")
    list(GET c 0 trap)
    list(GET c 1 want)
    execute_process(COMMAND sh -c "(${trap} \"$0\" big.ci; echo $? >status) | true" ${bin}
      WORKING_DIRECTORY ${WORK_DIR} RESULT_VARIABLE rc)
    file(READ ${WORK_DIR}/status got)
    string(STRIP "${got}" got)
    expect_same("${bin} big.ci into a closed pipe (${trap})" "${got}" "${want}")
  endforeach()
endforeach()
