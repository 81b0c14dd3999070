# A code kept in a byte says nothing of what it holds: a header of the framework or of a library on
# it, public or beside its sources, names an enum, a count or a flag set instead. byte_fields.txt beside this script holds
# one "<header relative to the checkout>: <field>" a line. A field that really is a number (a count,
# an index, a byte of data) carries its reason after a `#`: "<header>: <field>  # a count of ...".
# A line without a reason is a code still to be named. A byte field on no line fails, and so does a
# listed one that is gone, so the codes still to be named only shrink.
#   cmake -D "ROOTS=<library folder;...>" -D TOP=<checkout> -D LIST=<byte_fields.txt> -P byte_fields.cmake
cmake_policy(SET CMP0007 NEW)
cmake_policy(SET CMP0057 NEW)
include("${CMAKE_CURRENT_LIST_DIR}/reasoned_list.cmake")
set(faults)
read_reasoned_list("${LIST}")
set(found)
foreach(root IN LISTS ROOTS)
  file(GLOB_RECURSE headers LIST_DIRECTORIES false "${root}/include/*.hpp" "${root}/src/*.hpp")
  foreach(header IN LISTS headers)
    file(RELATIVE_PATH rel "${TOP}" "${header}")
    # A member: indented, a plain std::uint8_t with a name, and a default or nothing before the `;`.
    file(STRINGS "${header}" members REGEX "^[ \t]+std::uint8_t[ \t]+[a-z_0-9]+([ \t]*=[^;(]*|[ \t]*\\{[^;(]*\\})?;")
    foreach(member IN LISTS members)
      string(REGEX REPLACE "^[ \t]+std::uint8_t[ \t]+([a-z_0-9]+).*" "\\1" name "${member}")
      set(entry "${rel}: ${name}")
      list(APPEND found "${entry}")
      if(NOT entry IN_LIST allowed)
        string(STRIP "${member}" member)
        list(APPEND faults "${entry} is a byte field (${member}): name its codes with an enum, or list it with the reason it is a number")
      endif()
    endforeach()
  endforeach()
endforeach()
finish_reasoned_list("${LIST}" "byte fields in headers" "byte fields kept as numbers")
