# Run by CTest (cmake -P) before the tests of one program: lists its GoogleTest suites and writes
# their CTest entries into OUT. Inputs: EXE, TARGET, WORKDIR, OUT, COSTS (the longest entries of a
# full run, "name runs seconds" per line), GROUP (suites to an entry), UNITS (the thirds of a core an
# entry takes, see tovrin_test).
#
# A sanitized test program takes about half a second of processor time to start, more than most
# suites take to run, so suites run GROUP to an entry; a suite named in COSTS runs alone, so that the
# longest start first and spread over the cores.

cmake_policy(VERSION 3.25)

execute_process(COMMAND "${EXE}" --gtest_list_tests
  WORKING_DIRECTORY "${WORKDIR}"
  OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE status
  TIMEOUT 120)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "listing the tests of ${EXE} failed (${status}):\n${listing}\n${errors}")
endif()

set(alone "")
if(COSTS AND EXISTS "${COSTS}")
  file(STRINGS "${COSTS}" cost_lines REGEX "^${TARGET}\\.")
  foreach(line IN LISTS cost_lines)
    string(REGEX REPLACE "^${TARGET}\\.([^ ]+) .*" "\\1" suite "${line}")
    list(APPEND alone "${suite}")
  endforeach()
endif()

set(text "")
set(group "")
# One entry for the suites in `group`, named by its first and last suite.
macro(add_entry)
  list(LENGTH group n)
  if(n GREATER 0)
    list(GET group 0 first)
    list(GET group -1 last)
    set(name "${TARGET}.${first}")
    if(n GREATER 1)
      set(name "${name}..${last}")
    endif()
    list(TRANSFORM group APPEND ".*" OUTPUT_VARIABLE patterns)
    list(JOIN patterns ":" filter)
    string(APPEND text
      "add_test([==[${name}]==] [==[${EXE}]==] [==[--gtest_filter=${filter}]==])\n"
      "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${WORKDIR}]==] PROCESSORS ${UNITS})\n")
    set(group "")
  endif()
endmacro()
string(REPLACE "\n" ";" lines "${listing}")
foreach(line IN LISTS lines)
  # Suite lines start in the first column and end with a dot, maybe followed by "# TypeParam = ...";
  # test lines are indented.
  if(line MATCHES "^([A-Za-z0-9_/]+)\\.( +#.*)?$")
    set(suite "${CMAKE_MATCH_1}")
    if(suite MATCHES "(^|/)DISABLED_")
      continue()
    endif()
    if(suite IN_LIST alone)
      set(kept "${group}")
      set(group "${suite}")
      add_entry()
      set(group "${kept}")
    else()
      list(APPEND group "${suite}")
      list(LENGTH group n)
      if(NOT n LESS GROUP)
        add_entry()
      endif()
    endif()
  endif()
endforeach()
add_entry()
if(text STREQUAL "")
  message(FATAL_ERROR "${EXE} lists no test suite:\n${listing}")
endif()
file(WRITE "${OUT}" "${text}")
