# Build helpers shared by every library of the project.

if(TOVRIN_SANITIZE AND TOVRIN_TSAN)
  message(FATAL_ERROR "TOVRIN_SANITIZE and TOVRIN_TSAN cannot be combined")
endif()
if(TOVRIN_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(TOVRIN_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

# Warnings as errors for the project's own code only.
function(tovrin_defaults target)
  # Designated initializers leave members at their defaults on purpose; g++ 12 reports false
  # -Wrestrict overlaps in optimised std::string concatenation.
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror -Wno-missing-field-initializers -Wno-restrict)
endfunction()

# tovrin_library(NAME <target> SOURCES ... [DEPS ...] [PRIVATE_DEPS ...])
# Headers live in include/<target>/ beside the CMakeLists.txt.
function(tovrin_library)
  cmake_parse_arguments(A "" "NAME" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  if(A_SOURCES)
    add_library(${A_NAME} STATIC ${A_SOURCES})
    target_include_directories(${A_NAME} PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}/include")
    target_link_libraries(${A_NAME} PUBLIC ${A_DEPS} PRIVATE ${A_PRIVATE_DEPS})
    tovrin_defaults(${A_NAME})
  else()
    add_library(${A_NAME} INTERFACE)
    target_include_directories(${A_NAME} INTERFACE "${CMAKE_CURRENT_SOURCE_DIR}/include")
    target_link_libraries(${A_NAME} INTERFACE ${A_DEPS})
  endif()
endfunction()

# tovrin_test(NAME <exe> SOURCES ... [LIBS ...]): one GoogleTest executable, tests registered at test time.
function(tovrin_test)
  if(NOT TOVRIN_TESTS)
    return()
  endif()
  cmake_parse_arguments(A "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${A_NAME} ${A_SOURCES})
  target_link_libraries(${A_NAME} PRIVATE ${A_LIBS} tovrin_test_support GTest::gmock GTest::gtest_main)
  tovrin_defaults(${A_NAME})
  # Where tests find built programs and their fixtures.
  target_compile_definitions(${A_NAME} PRIVATE
    TOVRIN_BINARY_DIR="${CMAKE_BINARY_DIR}" TOVRIN_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    TOVRIN_TEST_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
  gtest_discover_tests(${A_NAME} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
    WORKING_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}")
endfunction()

# tovrin_bench(NAME <exe> SOURCES ... [LIBS ...]): built only with TOVRIN_BENCH, never run by CI.
function(tovrin_bench)
  if(NOT TOVRIN_BENCH)
    return()
  endif()
  cmake_parse_arguments(A "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${A_NAME} ${A_SOURCES})
  target_link_libraries(${A_NAME} PRIVATE ${A_LIBS} benchmark::benchmark benchmark::benchmark_main)
  tovrin_defaults(${A_NAME})
endfunction()
