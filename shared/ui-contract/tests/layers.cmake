# The framework's folders in layer order, lowest first. A header or source of one folder includes
# headers of its own folder or of folders below it, never of one above:
#   runtime     the pass state and its stores, type ids, the toolkit adapter (runtime/toolkit/), the
#               memory service, the resolved theme (runtime/theme/), and the pass services: input
#               routing, sensing, focus, keys, pointer, windows, overlay books, accessibility,
#               commands, environments
#   fonts       faces, the font stack, on-demand and served fonts, font documents
#   style       resolved looks and surfaces, the style cache and the style context
#   primitives  drawing: the kit, icons, text runs, the text adapter, textures, pointer art
#   layout      body layout: columns, grids, cells, spreading, shrinking, wrapping
#   contract    the component contract, its steps and run, containers, bodies, items, labels,
#               overlays, tooltips
#   door        the widget author's headers at the top of the include folder (widget.hpp, ...)
#   wiring      installation of the runtime into a toolkit context
# A header may be implemented by a source in a higher folder when the implementation needs it (the
# toolkit's font hooks live in src/fonts/). A header's module is in its folder's namespace
# (runtime/theme/color.hpp is tovrin_ui_contract::runtime::theme::color). The headers no other
# library includes lie beside their sources in src/, included by their path there
# ("runtime/toolkit/output.hpp"), and keep the same order.
#   cmake -D LIB=<shared/ui-contract> -P layers.cmake
set(order runtime fonts style primitives layout contract door wiring)

file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${LIB}"
  "${LIB}/include/tovrin_ui_contract/*.hpp" "${LIB}/src/*.hpp" "${LIB}/src/*.cpp" "${LIB}/src/*.in")
set(faults)
foreach(file IN LISTS files)
  string(REGEX REPLACE "^(include/tovrin_ui_contract|src)/" "" inner "${file}")
  string(REGEX MATCH "^[^/]+" folder "${inner}")
  if(inner STREQUAL folder AND file MATCHES "^include/tovrin_ui_contract/[^/]+\\.hpp$")
    set(folder door)
    set(inner "door/${inner}")
  endif()
  list(FIND order "${folder}" own)
  if(own EQUAL -1 OR inner STREQUAL folder)
    list(APPEND faults "${file}: lies in no layer folder")
    continue()
  endif()
  # A header's module lives in its folder's namespace: one that opens only other layers' namespaces
  # (forward declarations aside) names a layer it does not belong to.
  if(file MATCHES "\\.hpp$" AND NOT folder STREQUAL "door")
    file(STRINGS "${LIB}/${file}" opened REGEX "^namespace tovrin_ui_contract::")
    set(own_opened "${opened}")
    list(FILTER own_opened INCLUDE REGEX "^namespace tovrin_ui_contract::${folder}[: {]")
    if(opened AND NOT own_opened)
      list(GET opened 0 first)
      list(APPEND faults "${file}: opens ${first}, no namespace of ${folder}/")
    endif()
  endif()
  # A relative include names a header of its own folder; one that climbs out hides its layer.
  file(STRINGS "${LIB}/${file}" climbing REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]*\\.\\./")
  foreach(line IN LISTS climbing)
    list(APPEND faults "${file}: ${line} climbs out of its folder")
  endforeach()
  # A public header by its name in the include folder, a private one by its path in src/.
  get_filename_component(here "${LIB}/${file}" DIRECTORY)
  file(STRINGS "${LIB}/${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"][^>\"]+[>\"]")
  foreach(line IN LISTS lines)
    string(REGEX MATCH "[<\"][^>\"]+" target "${line}")
    string(SUBSTRING "${target}" 1 -1 target)
    if(target MATCHES "^tovrin_ui_contract/")
      string(REGEX REPLACE "^tovrin_ui_contract/" "" target_inner "${target}")
    elseif(line MATCHES "\"" AND NOT EXISTS "${here}/${target}" AND EXISTS "${LIB}/src/${target}")
      set(target_inner "${target}")
    else()
      continue()
    endif()
    string(REGEX MATCH "^[^/]+" target_folder "${target_inner}")
    if(target_folder STREQUAL target_inner)
      set(target_folder door)
    endif()
    list(FIND order "${target_folder}" theirs)
    if(theirs EQUAL -1)
      list(APPEND faults "${file}: includes ${target}, which lies in no layer folder")
    elseif(theirs GREATER own)
      list(APPEND faults "${file}: includes ${target}, from ${target_folder}/ above ${folder}/")
    endif()
  endforeach()
endforeach()
if(faults)
  list(JOIN faults "\n  " text)
  list(JOIN order " < " chain)
  message(FATAL_ERROR "includes against the layer order ${chain}, or modules outside their layer's namespace:\n  ${text}")
endif()
list(LENGTH files n)
message(STATUS "${n} headers and sources of the UI framework keep the layer order")
