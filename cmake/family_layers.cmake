# The families of a library built on the framework, in layer order, lowest first: a header or source
# of one family includes headers of its own family or of families below it, never of one above.
# The library's files at the top of its include folder (and sources beside the family folders) lie
# above every family. A header no other library includes lies beside its sources in src/ and is
# included by its path there ("list/row_place.hpp"), in its family's folder as the public ones. ALLOW names reaches above that are known and kept for now, each as
# "<file relative to the library>:<included header>"; one that no longer happens fails too, so
# the list only shrinks.
# With TOP=<family>, the files at the top of the include folder are that family's instead, and src/
# holds only the family folders: a file beside them belongs to no family. With
# ORDER_FROM=<a README> and SECTION=<a heading of it>, the order is the README's: the folders the items
# of the list under "## <SECTION>" name first, as `src/<family>/`, so the check holds the order the
# README gives and no other; with TOP too, an item naming `include/<PREFIX>/` first places TOP's
# family there.
# With FLAT=ON, LIB is one flat folder of modules included as "<PREFIX>/<module>.hpp": each module
# (a file stem, its .hpp with its .cpp) is a family, and every file must belong to one in the order.
#   cmake -D LIB=<library folder> -D PREFIX=<include prefix> -D "ORDER=<family;...>"
#         [-D "ALLOW=<file:header;...>"] [-D TOP=<family>] [-D FLAT=ON] -P family_layers.cmake
#   cmake -D LIB=<library folder> -D PREFIX=<include prefix> -D ORDER_FROM=<README.md> -D "SECTION=<heading>" ...
cmake_policy(SET CMP0007 NEW)
cmake_policy(SET CMP0057 NEW)
if(ORDER_FROM)
  file(STRINGS "${ORDER_FROM}" doc)
  set(ORDER)
  set(inside OFF)
  foreach(line IN LISTS doc)
    if(line MATCHES "^## ")
      string(COMPARE EQUAL "${line}" "## ${SECTION}" inside)
    elseif(inside AND line MATCHES "^- `src/([^/`]+)/`")
      list(APPEND ORDER "${CMAKE_MATCH_1}")
    elseif(inside AND TOP AND line MATCHES "^- `include/${PREFIX}/`")
      list(APPEND ORDER "${TOP}")
    endif()
  endforeach()
  if(NOT ORDER)
    message(FATAL_ERROR "${ORDER_FROM}: no `src/<folder>/` item under \"## ${SECTION}\"")
  endif()
endif()
if(FLAT)
  file(GLOB files LIST_DIRECTORIES false RELATIVE "${LIB}" "${LIB}/*.hpp" "${LIB}/*.cpp")
else()
  file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${LIB}"
    "${LIB}/include/${PREFIX}/*.hpp" "${LIB}/src/*.hpp" "${LIB}/src/*.cpp")
endif()
list(LENGTH ORDER top)
# The family of a path inside the include folder or src/ (or of a flat folder's file), and its place
# in the order: files outside the family folders lie above them all (or are TOP's), and a family not
# in the order answers -1.
function(family_of inner family_var index_var)
  if(FLAT)
    string(REGEX REPLACE "\\.(hpp|cpp)$" "" family "${inner}")
    list(FIND ORDER "${family}" index)
  else()
    string(REGEX MATCH "^[^/]+" family "${inner}")
    if(family STREQUAL inner AND TOP)
      set(family "${TOP}")
      list(FIND ORDER "${family}" index)
    elseif(family STREQUAL inner)
      set(index ${top})
    else()
      list(FIND ORDER "${family}" index)
    endif()
  endif()
  set(${family_var} "${family}" PARENT_SCOPE)
  set(${index_var} ${index} PARENT_SCOPE)
endfunction()
set(faults)
set(used)
foreach(file IN LISTS files)
  string(REGEX REPLACE "^(include/${PREFIX}|src)/" "" inner "${file}")
  family_of("${inner}" family own)
  if(TOP AND NOT FLAT AND file MATCHES "^src/[^/]+$")
    list(APPEND faults "${file}: src/ holds only the family folders, and this lies in none of them")
    continue()
  endif()
  if(own EQUAL -1)
    list(APPEND faults "${file}: ${family}/ is no family of the layer order")
    continue()
  endif()
  get_filename_component(here "${LIB}/${file}" DIRECTORY)
  file(STRINGS "${LIB}/${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"][^>\"]+[>\"]")
  foreach(line IN LISTS lines)
    string(REGEX MATCH "[<\"][^>\"]+" target "${line}")
    string(SUBSTRING "${target}" 1 -1 target)
    if(target MATCHES "^${PREFIX}/")
      string(REGEX REPLACE "^${PREFIX}/" "" target_inner "${target}")
    elseif(NOT FLAT AND line MATCHES "\"" AND NOT EXISTS "${here}/${target}" AND EXISTS "${LIB}/src/${target}")
      set(target_inner "${target}")
    else()
      continue()
    endif()
    family_of("${target_inner}" target_family theirs)
    if(theirs EQUAL -1)
      list(APPEND faults "${file}: includes ${target}, which lies in no family")
    elseif(theirs GREATER own)
      if("${file}:${target}" IN_LIST ALLOW)
        list(APPEND used "${file}:${target}")
      else()
        list(APPEND faults "${file}: includes ${target}, from ${target_family}/ above ${family}/")
      endif()
    endif()
  endforeach()
endforeach()
foreach(allowed IN LISTS ALLOW)
  if(NOT allowed IN_LIST used)
    list(APPEND faults "${allowed}: allowed, but the include no longer reaches up, so it comes off the list")
  endif()
endforeach()
if(faults)
  list(JOIN faults "\n  " text)
  list(JOIN ORDER " < " chain)
  message(FATAL_ERROR "includes against the family order ${chain}:\n  ${text}")
endif()
list(LENGTH files n)
message(STATUS "${n} headers and sources of ${PREFIX} keep the family order")
