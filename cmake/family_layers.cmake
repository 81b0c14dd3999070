# The families of a library built on the framework, in layer order, lowest first: a header or source
# of one family includes headers of its own family or of families below it, never of one above.
# The library's files at the top of its include folder (and sources beside the family folders) lie
# above every family. ALLOW names reaches above that are known and kept for now, each as
# "<file relative to the library>:<included header>"; one that no longer happens fails too, so
# the list only shrinks.
# With FLAT=ON, LIB is one flat folder of modules included as "<PREFIX>/<module>.hpp": each module
# (a file stem, its .hpp with its .cpp) is a family, and every file must belong to one in the order.
#   cmake -D LIB=<library folder> -D PREFIX=<include prefix> -D "ORDER=<family;...>"
#         [-D "ALLOW=<file:header;...>"] [-D FLAT=ON] -P family_layers.cmake
cmake_policy(SET CMP0007 NEW)
cmake_policy(SET CMP0057 NEW)
if(FLAT)
  file(GLOB files LIST_DIRECTORIES false RELATIVE "${LIB}" "${LIB}/*.hpp" "${LIB}/*.cpp")
else()
  file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${LIB}"
    "${LIB}/include/${PREFIX}/*.hpp" "${LIB}/src/*.hpp" "${LIB}/src/*.cpp")
endif()
list(LENGTH ORDER top)
# The family of a path inside the include folder or src/ (or of a flat folder's file), and its place
# in the order: files outside the family folders lie above them all, and a family not in the order
# answers -1.
function(family_of inner family_var index_var)
  if(FLAT)
    string(REGEX REPLACE "\\.(hpp|cpp)$" "" family "${inner}")
    list(FIND ORDER "${family}" index)
  else()
    string(REGEX MATCH "^[^/]+" family "${inner}")
    if(family STREQUAL inner)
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
  if(own EQUAL -1)
    list(APPEND faults "${file}: ${family}/ is no family of the layer order")
    continue()
  endif()
  file(STRINGS "${LIB}/${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]${PREFIX}/")
  foreach(line IN LISTS lines)
    string(REGEX MATCH "${PREFIX}/[^>\"]+" target "${line}")
    string(REGEX REPLACE "^${PREFIX}/" "" target_inner "${target}")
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
