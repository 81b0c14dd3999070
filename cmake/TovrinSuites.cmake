# Run by CTest (cmake -P) before the tests of one program: lists its GoogleTest suites and writes
# one CTest entry per suite into OUT. Inputs: EXE, TARGET, WORKDIR, OUT.

execute_process(COMMAND "${EXE}" --gtest_list_tests
  WORKING_DIRECTORY "${WORKDIR}"
  OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE status
  TIMEOUT 120)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "listing the tests of ${EXE} failed (${status}):\n${listing}\n${errors}")
endif()

set(text "")
string(REPLACE "\n" ";" lines "${listing}")
foreach(line IN LISTS lines)
  # Suite lines start in the first column and end with a dot, maybe followed by "# TypeParam = ...";
  # test lines are indented.
  if(line MATCHES "^([A-Za-z0-9_/]+)\\.( +#.*)?$")
    set(suite "${CMAKE_MATCH_1}")
    if(suite MATCHES "(^|/)DISABLED_")
      continue()
    endif()
    string(APPEND text
      "add_test([==[${TARGET}.${suite}]==] [==[${EXE}]==] [==[--gtest_filter=${suite}.*]==])\n"
      "set_tests_properties([==[${TARGET}.${suite}]==] PROPERTIES WORKING_DIRECTORY [==[${WORKDIR}]==])\n")
  endif()
endforeach()
if(text STREQUAL "")
  message(FATAL_ERROR "${EXE} lists no test suite:\n${listing}")
endif()
file(WRITE "${OUT}" "${text}")
