# Build helpers shared by every library of the project.

if(TOVRIN_SANITIZE AND TOVRIN_TSAN)
  message(FATAL_ERROR "TOVRIN_SANITIZE and TOVRIN_TSAN cannot be combined")
endif()
# The run build (RelWithDebInfo, what scripts/run builds on a user's machine) must compile on a laptop
# of 8 GB: at -O2 every function of a batch is kept until the batch is written, so it compiles in
# smaller batches (tovrin_run_batch_size, TOVRIN_RUN_BATCH_SIZE), lets the compiler collect its garbage
# as it does by default, and writes line tables only (-g1, as the sanitizer builds do): full debug
# information cost a heavy source 0.85 GB more and a third more compile time. A debugger wants a
# Debug build.
set(TOVRIN_RUN_BUILD OFF)
if(CMAKE_BUILD_TYPE STREQUAL "RelWithDebInfo" AND NOT TOVRIN_SANITIZE AND NOT TOVRIN_TSAN)
  set(TOVRIN_RUN_BUILD ON)
endif()
# Elsewhere GCC collects its garbage only from 4 GB on: by default it collects each time its heap has
# doubled from 128 MB on, and a batch spent up to a fifth of its compile time in the collector. From
# 4 GB on, a batch hardly collects, for one or two gigabytes more at its peak. The setting does not
# change the object (ccache ignores it).
if(TOVRIN_RUN_BUILD)
  add_compile_options(-g1)
else()
  add_compile_options("$<$<OR:$<COMPILE_LANG_AND_ID:CXX,GNU>,$<COMPILE_LANG_AND_ID:C,GNU>>:--param=ggc-min-heapsize=4194304>")
endif()
if(TOVRIN_SANITIZE)
  # UndefinedBehaviorSanitizer's null and alignment checks guard every member access: they were half
  # the instrumented code and a quarter of the compile time. A null access still stops the program
  # under AddressSanitizer with its stack, and binary data is read through memcpy. The pointer-overflow
  # check guards every iterator step against wrapping the address space (a tenth of a library's
  # compile); a step out of an object still stops at its first access. The object-size check repeats
  # AddressSanitizer's: an access past its object stops at the object's red zone (4% of a library's
  # compile). AddressSanitizer checks each access with a call into its runtime rather than inline
  # code: the same checks, compiled in a tenth less time, for a few percent more time in the tests.
  add_compile_options(-fsanitize=address,undefined -fno-sanitize=null,alignment,pointer-overflow,object-size
                      -fno-omit-frame-pointer -fno-sanitize-recover=undefined
                      --param=asan-instrumentation-with-call-threshold=0)
  add_link_options(-fsanitize=address,undefined)
  # A sanitized position-independent program relocates every sanitizer record at start-up (1.8 million
  # relocations for the toolkit's tests, half its start-up time); the test run starts hundreds of them.
  add_link_options($<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:-no-pie>)
  # The runtime leaves the stack-use-after-return check off unless ASAN_OPTIONS turns it on, and the
  # test run does not: nothing compiles the fake frames it would allocate, a few percent of a test
  # batch's compile and 7% of a library batch's.
  add_compile_options(--param=asan-use-after-return=0)
endif()
if(TOVRIN_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
# Sanitizer reports need file and line only: line tables are a fraction of full debug information
# to write, cache and link.
if(TOVRIN_SANITIZE OR TOVRIN_TSAN)
  add_compile_options(-g1)
endif()

# Objects must not depend on the folder the checkout sits in, or a cache filled by one checkout misses
# in the next: __FILE__ and debug information name sources relative to the top folder.
add_compile_options("-ffile-prefix-map=${CMAKE_SOURCE_DIR}/=")

find_program(TOVRIN_MOLD mold)
if(TOVRIN_MOLD)
  add_link_options(-fuse-ld=mold)
endif()

# What GCC's flow analysis reports at -O2 and above changes with the optimizer and the compiler
# version, and at -O3 it reports members of std::optional in tables of cases that are never read
# unset. Optimized builds show these warnings without failing; the sanitizer build CI checks keeps
# them errors.
set(TOVRIN_FLOW_WARNINGS
  -Wno-error=maybe-uninitialized -Wno-error=uninitialized -Wno-error=nonnull -Wno-error=array-bounds
  -Wno-error=stringop-overflow -Wno-error=stringop-overread -Wno-error=stringop-truncation
  -Wno-error=free-nonheap-object -Wno-error=dangling-pointer -Wno-error=use-after-free)

# The project's own warnings, errors where TOVRIN_WERROR asks for it (CI, scripts/test).
function(tovrin_defaults target)
  # Designated initializers leave members at their defaults on purpose; g++ 12 reports false
  # -Wrestrict overlaps in optimised std::string concatenation.
  set(werror)
  if(TOVRIN_WERROR)
    set(werror -Werror)
  endif()
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic ${werror} -Wno-missing-field-initializers -Wno-restrict)
  target_compile_options(${target} PRIVATE "$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:${TOVRIN_FLOW_WARNINGS}>")
endfunction()

# A folder's private headers lie beside its sources in src/, included by their path there
# ("panel/details_rows.hpp"): its library, tests, benchmarks and accessibility apps find them.
function(tovrin_private_headers target)
  if(IS_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}/src")
    target_include_directories(${target} PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}/src")
  endif()
endfunction()

# tovrin_library(NAME <target> SOURCES ... [DEPS ...] [PRIVATE_DEPS ...])
# Headers another library includes live in include/<target>/ beside the CMakeLists.txt; the rest
# beside their sources (tovrin_private_headers).
function(tovrin_library)
  cmake_parse_arguments(A "" "NAME" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  if(A_SOURCES)
    add_library(${A_NAME} STATIC ${A_SOURCES})
    if(IS_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}/include")
      target_include_directories(${A_NAME} PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}/include")
    endif()
    tovrin_private_headers(${A_NAME})
    target_link_libraries(${A_NAME} PUBLIC ${A_DEPS} PRIVATE ${A_PRIVATE_DEPS})
    tovrin_defaults(${A_NAME})
    if(TOVRIN_SANITIZE AND TOVRIN_OPTIMIZE_LIBS)
      # GCC's flow warnings at -Og point into absl's and the standard library's containers.
      target_compile_options(${A_NAME} PRIVATE "$<$<CONFIG:Debug>:-Og;${TOVRIN_FLOW_WARNINGS}>")
    endif()
    _tovrin_whole_cores_here()
    # A batched source is not the main file, so g++ would warn of members whose type is file-local.
    target_compile_options(${A_NAME} PRIVATE -Wno-subobject-linkage)
    cmake_language(EVAL CODE "cmake_language(DEFER CALL tovrin_batch_sources [[${A_NAME}]])")
  else()
    add_library(${A_NAME} INTERFACE)
    target_include_directories(${A_NAME} INTERFACE "${CMAKE_CURRENT_SOURCE_DIR}/include")
    target_link_libraries(${A_NAME} INTERFACE ${A_DEPS})
  endif()
endfunction()

# tovrin_test(NAME <exe> SOURCES ... [LIBS ...] [SUITES_ALONE] [PACED]): one GoogleTest executable.
#
# Its sources are compiled in batches (see tovrin_batch_sources): a test file spends most of its
# compile time on the same GoogleTest, standard-library and JSON code as its neighbours. Its suites
# run eight to a CTest entry, the longest alone (see cmake/TovrinSuites.cmake): a process per test or
# per suite would pay the sanitizers' start-up thousands of times. SUITES_ALONE gives each suite a
# process of its own, for programs whose suites set up what a process does once (the SDL runner's
# input methods).
#
# CTest counts thirds of a core (scripts/test runs `ctest -j` at three times the cores and three more): an entry takes a
# whole core, one of a PACED program a third of one. A PACED program's tests spend most of their time
# waiting on the windows and programs they drive (the launcher's program tests use under half a core),
# so three of them share a core and their waiting doesn't hold the other entries back: on two cores,
# three long program tests leave a whole core to the rest.
#
# Tests find their folders and the programs they run at run time, through
# tovrin_test_support::test_path: tovrin_test_paths(<exe> KEY VALUE ...) adds entries (VALUE may be a
# generator expression such as $<TARGET_FILE:x>).
function(tovrin_test)
  if(NOT TOVRIN_TESTS)
    return()
  endif()
  cmake_parse_arguments(A "SUITES_ALONE;PACED" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${A_NAME} ${A_SOURCES})
  target_link_libraries(${A_NAME} PRIVATE ${A_LIBS} tovrin_test_support GTest::gmock GTest::gtest_main)
  tovrin_private_headers(${A_NAME})
  tovrin_defaults(${A_NAME})
  # A batched source is not the main file, so g++ would warn of fixtures in its unnamed namespace.
  target_compile_options(${A_NAME} PRIVATE -Wno-subobject-linkage)
  tovrin_write_paths(${A_NAME})
  set(group 8)
  if(A_SUITES_ALONE)
    set(group 1)
  endif()
  set(units 3)
  if(A_PACED)
    set(units 1)
  endif()
  tovrin_register_suites(${A_NAME} "${CMAKE_CURRENT_SOURCE_DIR}" ${group} ${units})
  _tovrin_whole_cores_here()
  # Sources added later in the same CMakeLists.txt join the batches too.
  cmake_language(EVAL CODE "cmake_language(DEFER CALL tovrin_batch_sources [[${A_NAME}]])")
endfunction()

# tovrin_fuzz_replays(NAME <lib>): each fuzz target of the folder (fuzz/<name>_fuzz.cpp, which
# scripts/fuzz builds with clang and libFuzzer) is built with the project's compiler too, with a main
# that runs it over each file of its seed corpus, tests/fuzz/<name>/: CTest's <lib>_fuzz.<name>. So
# every change builds the targets and runs their seeds under the sanitizers. A replay is made of what
# scripts/fuzz builds the target from and of nothing else: the sources its fuzz/<name>.sources
# names (a library's folder for every source under its src/), or without that list every source
# under the folder's src/, with fuzz/link-flags; a list that leaves out a library fails to link here
# as it does there. A path that the list names must exist.
function(tovrin_fuzz_replays)
  if(NOT TOVRIN_TESTS)
    return()
  endif()
  cmake_parse_arguments(A "" "NAME" "" ${ARGN})
  set(prefix ${A_NAME})
  set(here "${CMAKE_CURRENT_SOURCE_DIR}")
  # fuzz/link-flags: its -I and -D flags compile the sources, the others link them.
  set(compile_flags)
  set(link_flags)
  if(EXISTS "${here}/fuzz/link-flags")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${here}/fuzz/link-flags")
    file(READ "${here}/fuzz/link-flags" text)
    separate_arguments(tokens UNIX_COMMAND "${text}")
    foreach(token IN LISTS tokens)
      if(token MATCHES "^-[ID]")
        list(APPEND compile_flags "${token}")
      else()
        list(APPEND link_flags "${token}")
      endif()
    endforeach()
  endif()
  file(GLOB targets CONFIGURE_DEPENDS "${here}/fuzz/*_fuzz.cpp")
  foreach(target IN LISTS targets)
    get_filename_component(name "${target}" NAME_WE)
    string(REGEX REPLACE "_fuzz$" "" name "${name}")
    set(seeds "${here}/tests/fuzz/${name}")
    if(NOT IS_DIRECTORY "${seeds}")
      message(FATAL_ERROR "${target}: its seed corpus ${seeds} is missing")
    endif()
    set(sources)
    set(list_file "${here}/fuzz/${name}.sources")
    if(EXISTS "${list_file}")
      set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${list_file}")
      file(STRINGS "${list_file}" listed)
      foreach(path IN LISTS listed)
        if(path STREQUAL "")
          continue()
        endif()
        get_filename_component(full "${here}/${path}" ABSOLUTE)
        if(NOT EXISTS "${full}")
          message(FATAL_ERROR "${list_file} names ${path}, which is not in the tree")
        endif()
        if(IS_DIRECTORY "${full}")
          _tovrin_fuzz_library_sources("${full}" found)
          list(APPEND sources ${found})
        else()
          list(APPEND sources "${full}")
        endif()
      endforeach()
    else()
      _tovrin_fuzz_library_sources("${here}" sources)
    endif()
    # The sources of each library, compiled once for every replay that takes the same ones.
    set(owners)
    set(objects)
    foreach(source IN LISTS sources)
      _tovrin_library_of("${source}" owner)
      list(APPEND owners "${owner}")
    endforeach()
    _tovrin_library_of("${target}" own)
    list(APPEND owners "${own}")
    list(REMOVE_DUPLICATES owners)
    foreach(owner IN LISTS owners)
      set(part)
      foreach(source IN LISTS sources)
        _tovrin_library_of("${source}" of)
        if(of STREQUAL owner)
          list(APPEND part "${source}")
        endif()
      endforeach()
      if(part)
        _tovrin_fuzz_objects("${owner}" "${part}" "${compile_flags}" group)
        list(APPEND objects ${group})
      endif()
    endforeach()
    set(exe "${prefix}_fuzz_${name}")
    add_executable(${exe} "${target}")
    target_link_libraries(${exe} PRIVATE ${objects} tovrin_fuzz_replay ${link_flags} -lm -lpthread)
    _tovrin_fuzz_includes(${exe} "${owners}" "${compile_flags}")
    target_link_options(${exe} PRIVATE -Wl,--compress-debug-sections=zlib)
    tovrin_defaults(${exe})
    add_test(NAME "${prefix}_fuzz.${name}" COMMAND ${exe} "${seeds}")
    set_property(GLOBAL APPEND PROPERTY TOVRIN_FUZZ_REPLAYED "${target}")
  endforeach()
  _tovrin_whole_cores_here()
endfunction()

# Every source under a library's src/, as scripts/fuzz finds them.
function(_tovrin_fuzz_library_sources dir out)
  file(GLOB_RECURSE found CONFIGURE_DEPENDS "${dir}/src/*.cpp")
  list(SORT found)
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# The library folder a path lies in: the nearest folder above it that holds a CMakeLists.txt.
function(_tovrin_library_of path out)
  get_filename_component(dir "${path}" DIRECTORY)
  while(NOT EXISTS "${dir}/CMakeLists.txt" AND NOT dir STREQUAL PROJECT_SOURCE_DIR)
    get_filename_component(dir "${dir}" DIRECTORY)
  endwhile()
  set(${out} "${dir}" PARENT_SCOPE)
endfunction()

# What scripts/fuzz compiles a fuzz build with: every library's include/ folder, the src/ folder of
# each library a source lies in, and the -I and -D flags of fuzz/link-flags.
function(_tovrin_fuzz_includes target owners flags)
  set(public)
  foreach(area shared launcher agents apps tools)
    file(GLOB found LIST_DIRECTORIES true "${PROJECT_SOURCE_DIR}/${area}/*/include")
    list(APPEND public ${found})
  endforeach()
  list(SORT public)
  foreach(owner IN LISTS owners)
    if(IS_DIRECTORY "${owner}/src")
      target_include_directories(${target} PRIVATE "${owner}/src")
    endif()
  endforeach()
  target_include_directories(${target} PRIVATE ${public})
  target_compile_options(${target} PRIVATE ${flags})
endfunction()

# One library's sources of a replay, with the compile flags of its target's folder: an object
# library named for them, made at the end of the top folder (when every library folder has said
# which of its sources compile alone) and shared by every replay that takes them.
function(_tovrin_fuzz_objects owner sources flags out)
  # Named the same in every checkout, so that the compiler cache finds its batches.
  string(REPLACE "${PROJECT_SOURCE_DIR}/" "" named "${owner}|${sources}|${flags}")
  string(SHA1 key "${named}")
  string(SUBSTRING "${key}" 0 12 key)
  set(group "tovrin_fuzz_objects_${key}")
  get_property(known GLOBAL PROPERTY TOVRIN_FUZZ_OBJECTS)
  if(NOT group IN_LIST known)
    set_property(GLOBAL APPEND PROPERTY TOVRIN_FUZZ_OBJECTS "${group}")
    set_property(GLOBAL PROPERTY "${group}_OWNER" "${owner}")
    set_property(GLOBAL PROPERTY "${group}_SOURCES" "${sources}")
    set_property(GLOBAL PROPERTY "${group}_FLAGS" "${flags}")
    if(NOT known)
      cmake_language(DEFER DIRECTORY "${PROJECT_SOURCE_DIR}" CALL _tovrin_make_fuzz_objects)
    endif()
  endif()
  set(${out} "${group}" PARENT_SCOPE)
endfunction()

function(_tovrin_make_fuzz_objects)
  get_property(groups GLOBAL PROPERTY TOVRIN_FUZZ_OBJECTS)
  foreach(group IN LISTS groups)
    get_property(owner GLOBAL PROPERTY "${group}_OWNER")
    get_property(sources GLOBAL PROPERTY "${group}_SOURCES")
    get_property(flags GLOBAL PROPERTY "${group}_FLAGS")
    add_library(${group} OBJECT ${sources})
    _tovrin_fuzz_includes(${group} "${owner}" "${flags}")
    tovrin_defaults(${group})
    if(TOVRIN_SANITIZE AND TOVRIN_OPTIMIZE_LIBS)
      target_compile_options(${group} PRIVATE "$<$<CONFIG:Debug>:-Og;${TOVRIN_FLOW_WARNINGS}>")
    endif()
    # Batched as their own library batches them: what compiles alone there compiles alone here.
    target_compile_options(${group} PRIVATE -Wno-subobject-linkage)
    foreach(source IN LISTS sources)
      get_source_file_property(alone "${source}" DIRECTORY "${owner}" TOVRIN_ALONE)
      if(alone)
        set_source_files_properties("${source}" PROPERTIES TOVRIN_ALONE ON)
      endif()
    endforeach()
    tovrin_batch_sources(${group})
  endforeach()
endfunction()

# Every fuzz target of the tree is replayed (tovrin_fuzz_replays): one that only scripts/fuzz built
# would go unbuilt from one fuzzing run to the next.
function(tovrin_check_fuzz_replays)
  if(NOT TOVRIN_TESTS)
    return()
  endif()
  set(targets)
  foreach(area shared launcher agents apps tools)
    file(GLOB found CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/${area}/*/fuzz/*_fuzz.cpp")
    list(APPEND targets ${found})
  endforeach()
  get_property(replayed GLOBAL PROPERTY TOVRIN_FUZZ_REPLAYED)
  foreach(target IN LISTS targets)
    if(NOT target IN_LIST replayed)
      message(FATAL_ERROR "${target} has no replay of its seeds: call tovrin_fuzz_replays in its folder")
    endif()
  endforeach()
endfunction()

# "<program>.paths" beside a test or benchmark program, read by tovrin_test_support::test_path.
function(tovrin_write_paths target)
  set_property(TARGET ${target} PROPERTY TOVRIN_TEST_PATHS
    "source_dir=${CMAKE_SOURCE_DIR}" "binary_dir=${CMAKE_BINARY_DIR}" "test_dir=${CMAKE_CURRENT_SOURCE_DIR}")
  file(GENERATE OUTPUT "${CMAKE_CURRENT_BINARY_DIR}/${target}.paths"
    CONTENT "$<GENEX_EVAL:$<JOIN:$<TARGET_PROPERTY:${target},TOVRIN_TEST_PATHS>,\n>>\n")
endfunction()

function(tovrin_test_paths target)
  if(NOT TARGET ${target})
    return()
  endif()
  set(pairs ${ARGN})
  list(LENGTH pairs n)
  math(EXPR odd "${n} % 2")
  if(odd)
    message(FATAL_ERROR "tovrin_test_paths(${target}): keys and values must come in pairs")
  endif()
  while(pairs)
    list(POP_FRONT pairs key value)
    set_property(TARGET ${target} APPEND PROPERTY TOVRIN_TEST_PATHS "${key}=${value}")
  endwhile()
endfunction()

# The CTest entries of a program's suites, listed when CTest runs (as gtest_discover_tests does with
# PRE_TEST): the list is made again only when the program, the kept costs or this file are newer
# than it.
function(tovrin_register_suites target workdir group units)
  set(list_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake")
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_include.cmake")
  file(GENERATE OUTPUT "${include_file}" CONTENT
"set(exe \"$<TARGET_FILE:${target}>\")
set(list_file \"${list_file}\")
set(costs \"${PROJECT_SOURCE_DIR}/scripts/test-costs.txt\")
if(NOT EXISTS \"\${list_file}\" OR \"\${exe}\" IS_NEWER_THAN \"\${list_file}\" OR \"\${costs}\" IS_NEWER_THAN \"\${list_file}\" OR
   \"\${CMAKE_CURRENT_LIST_FILE}\" IS_NEWER_THAN \"\${list_file}\")
  execute_process(COMMAND \"${CMAKE_COMMAND}\" -D \"EXE=\${exe}\" -D \"TARGET=${target}\" -D \"WORKDIR=${workdir}\"
                          -D \"OUT=\${list_file}\" -D \"COSTS=\${costs}\" -D \"GROUP=${group}\" -D \"UNITS=${units}\" -P \"${PROJECT_SOURCE_DIR}/cmake/TovrinSuites.cmake\"
                  RESULT_VARIABLE listed)
  if(NOT listed EQUAL 0)
    add_test(\"${target}.LIST_FAILED\" \"${CMAKE_COMMAND}\" -E false)
    return()
  endif()
endif()
include(\"\${list_file}\")
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()

# The entries a folder adds with add_test take a whole core (three of CTest's thirds, see
# tovrin_test), unless they say otherwise: set at the end of the folder, after its last add_test.
function(_tovrin_whole_cores_here)
  get_property(done DIRECTORY PROPERTY TOVRIN_WHOLE_CORES_DEFERRED)
  if(done)
    return()
  endif()
  set_property(DIRECTORY PROPERTY TOVRIN_WHOLE_CORES_DEFERRED ON)
  cmake_language(DEFER CALL _tovrin_whole_cores)
endfunction()
function(_tovrin_whole_cores)
  get_property(tests DIRECTORY PROPERTY TESTS)
  foreach(test IN LISTS tests)
    get_test_property(${test} PROCESSORS units)
    if(NOT units)
      set_tests_properties(${test} PROPERTIES PROCESSORS 3)
    endif()
  endforeach()
endfunction()

# Replaces a target's sources by batch files that include them, at most TOVRIN_BATCH_SIZE to a batch
# (or the target's own TOVRIN_BATCH_SIZE property), in the order given: library sources and test
# sources spend most of their compile time on the same headers as their neighbours. A batch file
# names its sources relative to itself, so it reads the same in every checkout and the compiler
# cache keeps hitting. Each test source keeps what it declares in a namespace named after the file;
# a library source gives its file-local helpers names no other source of the library uses. Test
# helpers without tests of their own batch with the tests (alone, each paid the shared headers
# again); generated sources and sources marked with tovrin_alone() compile on their own.
# Each batch pays for the headers and templates it shares with the others: the component tests' 78
# sources compile in 307 s of processor time as two batches and in 395 s as three (32, 32 and 14),
# peaking at 4.8 GB in place of 4.3 GB. At seventy-two the longest batch of a cold two-core build (the
# widgets' tests, 52 sources) takes three and a half minutes; as one batch the component tests took over
# four and saved only a twentieth of their time.
# A folder configured under an earlier default (32, then 48) takes the new one, or its batches would
# miss the shared cache's objects of every other checkout; a size set on purpose stays.
get_property(_tovrin_batch_help CACHE TOVRIN_BATCH_SIZE PROPERTY HELPSTRING)
if((TOVRIN_BATCH_SIZE EQUAL 32 AND _tovrin_batch_help STREQUAL "Sources compiled together in one batch (1 turns batching off)")
   OR (TOVRIN_BATCH_SIZE EQUAL 48 AND _tovrin_batch_help STREQUAL "Most sources compiled together in one batch (1 turns batching off)"))
  unset(TOVRIN_BATCH_SIZE CACHE)
endif()
set(TOVRIN_BATCH_SIZE 72 CACHE STRING "Most sources compiled together in one batch (1 turns batching off, a size of one's own stays)")
set(TOVRIN_RUN_BATCH_SIZE 48 CACHE STRING "Most sources compiled together in one batch of the run build (RelWithDebInfo)")
function(tovrin_batch_sources target)
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  get_target_property(binary_dir ${target} BINARY_DIR)
  set(heavy)
  set(heavy_size 1)
  if(TOVRIN_RUN_BUILD)
    get_target_property(size ${target} TOVRIN_RUN_BATCH_SIZE)
    if(NOT size)
      set(size ${TOVRIN_RUN_BATCH_SIZE})
    endif()
    get_target_property(heavy ${target} TOVRIN_RUN_HEAVY_SOURCES)
    get_target_property(heavy_size ${target} TOVRIN_RUN_HEAVY_BATCH_SIZE)
    if(NOT heavy)
      set(heavy)
    endif()
  else()
    get_target_property(size ${target} TOVRIN_BATCH_SIZE)
    if(NOT size)
      set(size ${TOVRIN_BATCH_SIZE})
    endif()
  endif()
  if(size LESS_EQUAL 1)
    return()
  endif()
  set(out_dir "${binary_dir}/batches")
  # Group 0 holds the sources batched at `size`, group 1 a run build's heavy ones at `heavy_size`.
  set(members_0)
  set(members_1)
  foreach(src IN LISTS sources)
    get_filename_component(abs "${src}" ABSOLUTE BASE_DIR "${source_dir}")
    get_source_file_property(alone "${abs}" TOVRIN_ALONE)
    if(abs MATCHES "\\.cpp$" AND NOT alone AND NOT abs MATCHES "^${binary_dir}/")
      if(abs IN_LIST heavy)
        list(APPEND members_1 "${abs}")
      else()
        list(APPEND members_0 "${abs}")
      endif()
    endif()
  endforeach()
  # As few batches as the size allows, of even sizes: a last batch of a few sources would pay the
  # whole batch's headers and templates for them.
  set(sizes ${size} ${heavy_size})
  set(first_index 0)
  foreach(g 0 1)
    list(GET sizes ${g} group_size)
    list(LENGTH members_${g} total_${g})
    set(batches_${g} 0)
    set(next_end_${g} 0)
    if(total_${g} GREATER 0 AND group_size GREATER 0)
      math(EXPR batches_${g} "(${total_${g}} + ${group_size} - 1) / ${group_size}")
      math(EXPR next_end_${g} "${total_${g}} / ${batches_${g}}")
    endif()
    set(first_${g} ${first_index})
    math(EXPR first_index "${first_index} + ${batches_${g}}")
    set(taken_${g} 0)
    set(done_${g} 0)
    set(batch_${g})
  endforeach()
  set(kept)
  foreach(src IN LISTS sources)
    get_filename_component(abs "${src}" ABSOLUTE BASE_DIR "${source_dir}")
    if(abs IN_LIST members_0)
      set(g 0)
    elseif(abs IN_LIST members_1)
      set(g 1)
    else()
      list(APPEND kept "${src}")
      continue()
    endif()
    list(APPEND batch_${g} "${abs}")
    math(EXPR taken_${g} "${taken_${g}} + 1")
    if(taken_${g} EQUAL next_end_${g})
      math(EXPR index "${first_${g}} + ${done_${g}}")
      _tovrin_write_batch(${target} ${index} "${out_dir}" file ${batch_${g}})
      list(APPEND kept "${file}")
      math(EXPR done_${g} "${done_${g}} + 1")
      math(EXPR next_end_${g} "(${done_${g}} + 1) * ${total_${g}} / ${batches_${g}}")
      set(batch_${g})
    endif()
  endforeach()
  set_property(TARGET ${target} PROPERTY SOURCES ${kept})
endfunction()

# tovrin_run_batch_size(<target> <size> [HEAVY <heavy size> <source>...]): the target's batches of the
# run build hold at most <size> sources, and the sources named after HEAVY at most <heavy size>: for
# sources that instantiate so much of the framework that a batch of the default size would need more
# than 3 GB to compile at -O2 (docs/build-costs.md, "Jobs and memory").
function(tovrin_run_batch_size target size)
  set_property(TARGET ${target} PROPERTY TOVRIN_RUN_BATCH_SIZE ${size})
  cmake_parse_arguments(A "" "" "HEAVY" ${ARGN})
  if(A_HEAVY)
    list(POP_FRONT A_HEAVY heavy_size)
    set(heavy)
    foreach(src IN LISTS A_HEAVY)
      get_filename_component(abs "${src}" ABSOLUTE)
      list(APPEND heavy "${abs}")
    endforeach()
    set_property(TARGET ${target} PROPERTY TOVRIN_RUN_HEAVY_BATCH_SIZE ${heavy_size})
    set_property(TARGET ${target} PROPERTY TOVRIN_RUN_HEAVY_SOURCES ${heavy})
  endif()
endfunction()

# tovrin_alone(<source> ...): these sources of the current folder compile on their own (they include
# headers that define macros for everyone after them, or share a file-local name with a neighbour).
function(tovrin_alone)
  foreach(src IN LISTS ARGN)
    get_filename_component(abs "${src}" ABSOLUTE)
    set_source_files_properties("${abs}" PROPERTIES TOVRIN_ALONE ON)
  endforeach()
endfunction()

function(_tovrin_write_batch target index out_dir out_var)
  set(file "${out_dir}/${target}_${index}.cpp")
  set(text "// Made by the build: these sources compile as one.\n")
  foreach(src IN LISTS ARGN)
    file(RELATIVE_PATH rel "${out_dir}" "${src}")
    string(APPEND text "#include \"${rel}\"\n")
  endforeach()
  file(CONFIGURE OUTPUT "${file}" CONTENT "${text}" @ONLY)
  set(${out_var} "${file}" PARENT_SCOPE)
endfunction()

# tovrin_bench(NAME <exe> SOURCES ... [LIBS ...]): built only with TOVRIN_BENCH, never run by CI.
function(tovrin_bench)
  if(NOT TOVRIN_BENCH)
    return()
  endif()
  cmake_parse_arguments(A "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${A_NAME} ${A_SOURCES})
  # The counting allocator joins only a benchmark that asks for its count.
  target_link_libraries(${A_NAME} PRIVATE ${A_LIBS} tovrin_bench_support benchmark::benchmark benchmark::benchmark_main)
  tovrin_private_headers(${A_NAME})
  tovrin_defaults(${A_NAME})
  tovrin_write_paths(${A_NAME})
endfunction()

# tovrin_readme_layers(NAME <name> PREFIX <include prefix> TOP <family> PLANTED <test> FAULT <regex>): with
# TOVRIN_TESTS, CTest <name>.Layers holds the headers and sources of this folder to the order its README
# lists under "The folders, lowest first" (cmake/family_layers.cmake; TOP is the family of the files at
# the top of the include folder), and <name>.<PLANTED> runs the same check over the planted tree of
# tests/layers/, whose report must match FAULT.
function(tovrin_readme_layers)
  if(NOT TOVRIN_TESTS)
    return()
  endif()
  cmake_parse_arguments(A "" "NAME;PREFIX;TOP;PLANTED;FAULT" "" ${ARGN})
  set(order -D PREFIX=${A_PREFIX} -D TOP=${A_TOP} -D "ORDER_FROM=${CMAKE_CURRENT_SOURCE_DIR}/README.md"
            "-DSECTION=The folders, lowest first" -P "${PROJECT_SOURCE_DIR}/cmake/family_layers.cmake")
  add_test(NAME ${A_NAME}.Layers COMMAND "${CMAKE_COMMAND}" -D "LIB=${CMAKE_CURRENT_SOURCE_DIR}" ${order})
  add_test(NAME ${A_NAME}.${A_PLANTED}
           COMMAND "${CMAKE_COMMAND}" -D "LIB=${CMAKE_CURRENT_SOURCE_DIR}/tests/layers" ${order})
  set_tests_properties(${A_NAME}.${A_PLANTED} PROPERTIES PASS_REGULAR_EXPRESSION "${A_FAULT}")
endfunction()

# tovrin_access_apps(NAME <program> PREFIX <prefix> [STEMS <stem>...] [APPS <source>...] LIBS <lib>...
#                    [INCLUDES <dir>...] [SOURCES <source>...])
#
# The applications a library's accessibility tests export on the bus are one program: a sanitized
# program of its own each was about 600 MB, nearly all of it the same libraries, and each compiled
# alone paid their headers again. Each tests/access/STEM_app.cpp defines `int STEM_app_main(int,
# char**)` in place of main, and the program runs the one it was started as, through a link named
# PREFIX_STEM_app beside it. Other test programs of the library (a harness, a gallery) come in as
# APPS: each NAME.cpp defines `int NAME_main(int, char**)` and is started as PREFIX_NAME. SOURCES are
# compiled in as well (e.g. the sanitizers' settings the apps share).
function(tovrin_access_apps)
  cmake_parse_arguments(A "" "NAME;PREFIX" "STEMS;APPS;LIBS;INCLUDES;SOURCES" ${ARGN})
  set(apps ${A_APPS})
  foreach(stem IN LISTS A_STEMS)
    list(APPEND apps "tests/access/${stem}_app.cpp")
  endforeach()
  set(decls "")
  set(picks "")
  set(sources "")
  set(links "")
  foreach(app IN LISTS apps)
    get_filename_component(name "${app}" NAME_WE)
    list(APPEND sources "${CMAKE_CURRENT_SOURCE_DIR}/${app}")
    list(APPEND links "${A_PREFIX}_${name}")
    string(APPEND decls "int ${name}_main(int argc, char** argv);\n")
    string(APPEND picks "  if (self == \"${A_PREFIX}_${name}\") return ${name}_main(argc, argv);\n")
  endforeach()
  set(main "${CMAKE_CURRENT_BINARY_DIR}/${A_NAME}_main.cpp")
  file(CONFIGURE OUTPUT "${main}" @ONLY CONTENT [=[
// The accessibility apps and test programs of one library, each run by the name it was started as.
#include <cstdio>
#include <string_view>

@decls@
int main(int argc, char** argv) {
  std::string_view self = argc > 0 ? argv[0] : "";
  if (const auto slash = self.rfind('/'); slash != std::string_view::npos) self.remove_prefix(slash + 1);
@picks@  std::fprintf(stderr, "%s: not one of this program's apps\n", argc > 0 ? argv[0] : "?");
  return 2;
}
]=])
  add_executable(${A_NAME} ${sources} ${A_SOURCES} "${main}")
  target_link_libraries(${A_NAME} PRIVATE ${A_LIBS})
  target_include_directories(${A_NAME} PRIVATE ${A_INCLUDES})
  tovrin_private_headers(${A_NAME})
  tovrin_defaults(${A_NAME})
  # The apps compile in batches like a library's sources (the same headers, each app's helpers under
  # names of its own).
  target_compile_options(${A_NAME} PRIVATE -Wno-subobject-linkage)
  cmake_language(EVAL CODE "cmake_language(DEFER CALL tovrin_batch_sources [[${A_NAME}]])")
  foreach(link IN LISTS links)
    add_custom_command(TARGET ${A_NAME} POST_BUILD
      COMMAND "${CMAKE_COMMAND}" -E create_symlink "$<TARGET_FILE_NAME:${A_NAME}>" "$<TARGET_FILE_DIR:${A_NAME}>/${link}"
      VERBATIM)
  endforeach()
endfunction()
