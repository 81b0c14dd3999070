# A code compared by its number says nothing of what it holds: the UI libraries' headers and
# sources compare a code with its enum's name or a named constant. A comparison against a number
# literal other than 0 and 1 (`kind == 2`, `n >= 11`, `r >= 255.0F`) fails unless
# numbered_comparisons.txt beside this script lists it as "<file relative to the checkout>:
# <comparison>". The comparison is its text: the left operand, the operator and the literal, as the
# source spells them (spaces as written), so a list line holds wherever the comparison moves in its
# file and covers each place the file makes it. A comparison that really is of a number (a count, a
# size, an index, alpha, a weight, a code point) carries its reason after a `#`; a line without one
# is a code still to be named. A listed comparison that is gone fails too, so the codes only shrink.
#   cmake -D "ROOTS=<library folder;...>" -D TOP=<checkout> -D LIST=<numbered_comparisons.txt>
#         -P numbered_comparisons.cmake
cmake_policy(SET CMP0007 NEW)
cmake_policy(SET CMP0057 NEW)

# Stand-ins for the characters CMake lists or the scan treat specially, put back in what it reports.
string(ASCII 28 lb)     # [
string(ASCII 29 rb)     # ]
string(ASCII 30 arrow)  # ->
string(ASCII 31 semi)   # ;
string(ASCII 17 shl)    # <<
string(ASCII 18 shr)    # >>
string(ASCII 19 tlt)    # < of a template argument
string(ASCII 20 tgt)    # > of a template argument

include("${CMAKE_CURRENT_LIST_DIR}/reasoned_list.cmake")
set(faults)
read_reasoned_list("${LIST}")

# The left operand: a name with its members, calls, subscripts and template arguments, a deref, or
# a parenthesised expression.
set(name "[A-Za-z_][A-Za-z0-9_]*")
set(args "[^()]*")
set(more "(::${name}|\\.${name}|${arrow}${name}|\\(${args}\\)|${lb}[^${lb}${rb}]*${rb}|<[A-Za-z0-9_:,*]*>)*")
set(operand "(\\*?${name}${more}|\\(${args}\\)${more})")
set(literal "-?[0-9]([eEpP][-+]|[0-9A-Za-z.])*")
set(comparison "(${operand})?[ \t]*(==|!=|<=|>=|<|>)[ \t]*${literal}")

set(found)
foreach(root IN LISTS ROOTS)
  file(GLOB_RECURSE sources LIST_DIRECTORIES false
    "${root}/include/*.hpp" "${root}/include/*.cpp" "${root}/src/*.hpp" "${root}/src/*.cpp")
  list(SORT sources)
  foreach(source IN LISTS sources)
    file(RELATIVE_PATH rel "${TOP}" "${source}")
    file(READ "${source}" text)
    string(REPLACE ";" "${semi}" text "${text}")
    string(REPLACE "[" "${lb}" text "${text}")
    string(REPLACE "]" "${rb}" text "${text}")
    string(REPLACE "\r" "" text "${text}")
    string(REPLACE "\n" ";" text "${text}")
    foreach(line IN LISTS text)
      if(line MATCHES "^[ \t]*#")
        continue()
      endif()
      # Strings, characters and comments say nothing the code compares.
      string(REGEX REPLACE "\"([^\"\\\\]|\\\\.)*\"" "\"\"" line "${line}")
      string(REGEX REPLACE "'([^'\\\\]|\\\\.)'" "''" line "${line}")
      string(REGEX REPLACE "/\\*.*\\*/" "" line "${line}")
      string(REGEX REPLACE "//.*$" "" line "${line}")
      if(NOT line MATCHES "[<>=!][ \t]*-?[0-9]")
        continue()
      endif()
      string(REPLACE "->" "${arrow}" line "${line}")
      string(REPLACE "<<" "${shl}" line "${line}")
      string(REPLACE ">>" "${shr}" line "${line}")
      string(REGEX REPLACE "<(-?[0-9][0-9A-Za-z]*)>" "${tlt}\\1${tgt}" line "${line}")
      string(REGEX MATCHALL "${comparison}" hits "${line}")
      foreach(hit IN LISTS hits)
        string(REGEX MATCH "${literal}$" number "${hit}")
        if(number MATCHES "^0*[01](\\.0*)?[uUlLfF]*$" OR number MATCHES "^0[xXbB]0*[01][uUlL]*$")
          continue()
        endif()
        string(STRIP "${hit}" hit)
        string(REPLACE "${arrow}" "->" hit "${hit}")
        string(REPLACE "${lb}" "[" hit "${hit}")
        string(REPLACE "${rb}" "]" hit "${hit}")
        string(REPLACE "${tlt}" "<" hit "${hit}")
        string(REPLACE "${tgt}" ">" hit "${hit}")
        set(entry "${rel}: ${hit}")
        if(entry IN_LIST found)
          continue()
        endif()
        list(APPEND found "${entry}")
        if(NOT entry IN_LIST allowed)
          list(APPEND faults "${entry} compares with a number: name the code it is, or list it with the reason it is a number")
        endif()
      endforeach()
    endforeach()
  endforeach()
endforeach()
finish_reasoned_list("${LIST}" "numbered comparisons in the UI libraries" "comparisons with a number kept as numbers")
