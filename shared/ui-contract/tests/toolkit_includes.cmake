# Only the adapter layer (runtime/toolkit/) of the UI libraries includes the toolkit's memory,
# context state, font, accessibility, input-method and text-edit headers; everything else reaches
# those facilities through the adapters. Tests are free to look inside.
#   cmake -D TOP=<checkout> -P toolkit_includes.cmake
set(facilities "memory|context_state|persist|fonts|text|access|access_tree|access_json|ime|text_edit|text_edit_style")
file(GLOB_RECURSE sources LIST_DIRECTORIES false
  "${TOP}/shared/ui-*/include/*.hpp" "${TOP}/shared/ui-*/src/*.hpp" "${TOP}/shared/ui-*/src/*.cpp")
set(stray)
foreach(file IN LISTS sources)
  if(file MATCHES "/runtime/toolkit/")
    continue()
  endif()
  file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]gui/(${facilities})\\.hpp[>\"]")
  foreach(line IN LISTS lines)
    file(RELATIVE_PATH rel "${TOP}" "${file}")
    list(APPEND stray "${rel}: ${line}")
  endforeach()
endforeach()
if(stray)
  list(JOIN stray "\n  " text)
  message(FATAL_ERROR "toolkit headers included outside runtime/toolkit/:\n  ${text}")
endif()
list(LENGTH sources n)
message(STATUS "${n} sources of the UI libraries include no toolkit facility outside runtime/toolkit/")
