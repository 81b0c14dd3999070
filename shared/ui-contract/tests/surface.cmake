# Components reach a run through the named calls of their contexts (`RunCx`, `Cx<W>`, `PaintUi`,
# `PartsCx`), never through the pass core behind them: no source or header of a library built on
# the framework names `CxCore`, the framework's `internal::` door to it, or includes a header of
# `contract/internal/`. Tests are free to look inside.
#   cmake -D ROOTS="<dir>;<dir>" -D TOP=<checkout> -P surface.cmake
cmake_policy(SET CMP0007 NEW)
set(sources)
foreach(root IN LISTS ROOTS)
  file(GLOB_RECURSE found LIST_DIRECTORIES false
    "${root}/include/*.hpp" "${root}/src/*.hpp" "${root}/src/*.cpp")
  list(APPEND sources ${found})
endforeach()
set(pattern "(CxCore|internal::core_of|parts_step_of|CoreAccess|tovrin_ui_contract/contract/internal/)")
set(faults)
foreach(file IN LISTS sources)
  file(STRINGS "${file}" lines REGEX "${pattern}")
  foreach(line IN LISTS lines)
    file(RELATIVE_PATH rel "${TOP}" "${file}")
    string(STRIP "${line}" line)
    list(APPEND faults "${rel}: ${line}")
  endforeach()
endforeach()
if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "components reaching the pass core instead of their context's calls:\n  ${text}")
endif()
list(LENGTH sources n)
message(STATUS "${n} sources of the libraries on the framework reach runs through their contexts only")
