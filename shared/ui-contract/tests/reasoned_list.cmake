# The lists the ByteFields and NumberedComparisons checks read: one entry a line, and an entry that
# really is a number carries its reason after a `#`; one without a reason is a code still to be named.

# Sets `allowed` to the entries of <list> and `numbers` to how many carry a reason; appends to
# `faults` an entry listed twice or with a `#` but no reason.
macro(read_reasoned_list list)
  file(STRINGS "${list}" _reasoned_lines REGEX "^[^#]")
  set(allowed)
  set(numbers 0)
  foreach(_reasoned_line IN LISTS _reasoned_lines)
    if(_reasoned_line MATCHES "^([^#]*[^ \t#])[ \t]*#[ \t]*(.*)$")
      set(_reasoned_entry "${CMAKE_MATCH_1}")
      string(STRIP "${CMAKE_MATCH_2}" _reasoned_reason)
      if(_reasoned_reason STREQUAL "")
        list(APPEND faults "${_reasoned_entry} has a `#` but no reason")
      endif()
      math(EXPR numbers "${numbers} + 1")
    else()
      string(STRIP "${_reasoned_line}" _reasoned_entry)
    endif()
    if(_reasoned_entry IN_LIST allowed)
      list(APPEND faults "${_reasoned_entry} is listed twice")
    endif()
    list(APPEND allowed "${_reasoned_entry}")
  endforeach()
endmacro()

# Appends to `faults` every entry of `allowed` that is not in `found`, fails with <title> when there
# are faults, else says how many entries are <kept> and how many codes are still to be named.
macro(finish_reasoned_list list title kept)
  foreach(_reasoned_entry IN LISTS allowed)
    if(NOT _reasoned_entry IN_LIST found)
      list(APPEND faults "${_reasoned_entry} is listed but gone, so it comes off ${list}")
    endif()
  endforeach()
  if(faults)
    list(JOIN faults "\n  " _reasoned_text)
    message(FATAL_ERROR "${title}:\n  ${_reasoned_text}")
  endif()
  list(LENGTH allowed _reasoned_count)
  math(EXPR _reasoned_codes "${_reasoned_count} - ${numbers}")
  message(STATUS "${numbers} ${kept}, ${_reasoned_codes} codes still to be named, no new one")
endmacro()
