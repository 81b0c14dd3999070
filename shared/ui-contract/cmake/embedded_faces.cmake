# The five default faces, compiled in as raw deflate streams. The Debian faces are read from their
# installed packages, the others from data/fonts; each is checked against its pinned SHA-256
# (data/fonts/SOURCES.md) before it is compressed. Sets TOVRIN_EMBEDDED_FACES_SOURCE to the
# generated source that holds the streams.

find_package(ZLIB REQUIRED)
add_executable(tovrin_deflate_font tools/deflate_font.cpp)
target_link_libraries(tovrin_deflate_font PRIVATE ZLIB::ZLIB)
tovrin_defaults(tovrin_deflate_font)

# symbol | file | Debian package ("-" for data/fonts) | SHA-256
set(_faces
  "inter_regular|Inter-Regular.otf|fonts-inter|a7e791e8f5a0fb02b65663f7fca73e1d1ca9543f772ad480cbd76f4e3fe3f8cc"
  "inter_semibold|Inter-SemiBold.otf|fonts-inter|8c1990b6012254ea2b487161697d107357dd0ee55811cfd91c8c11227bbef457"
  "hack|Hack-Regular.ttf|fonts-hack|9f67c8a8cd28498525639437d6fac588c452e8572945c790db7641cc7907a69b"
  "ubuntu_light|Ubuntu-L.ttf|-|b7ec9b9f7cf293ecbc832e998ca4a802adeceb77c661c43ebd23eba1adc3e584"
  "toolkit_icons|toolkit-icons.ttf|-|88174996ecf4ed7c7e974cbaee96d4fa4fa6ad69853b5ee581a8cb5cfcc88dc3")

# Where an installed Debian package put a file, from dpkg's list of the package.
function(_tovrin_debian_font out package file)
  execute_process(COMMAND dpkg -L "${package}" OUTPUT_VARIABLE listed RESULT_VARIABLE rc ERROR_QUIET)
  set(found "")
  if(rc EQUAL 0)
    string(REPLACE "\n" ";" lines "${listed}")
    foreach(line IN LISTS lines)
      if(line MATCHES "/${file}$" AND EXISTS "${line}")
        set(found "${line}")
        break()
      endif()
    endforeach()
  endif()
  if(NOT found)
    message(FATAL_ERROR "The UI framework embeds ${file} from the Debian package ${package}, which is not "
                        "installed: apt-get install ${package} (scripts/install-deps installs every package "
                        "of scripts/debian-packages.txt).")
  endif()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

set(_out_dir "${CMAKE_CURRENT_BINARY_DIR}/embedded-faces")
file(MAKE_DIRECTORY "${_out_dir}")
set(FACE_ASM "")
set(FACE_DECLS "")
set(FACE_GETTERS "")
set(_streams "")
set(TOVRIN_EMBEDDED_FACE_FILES "")
foreach(entry IN LISTS _faces)
  string(REPLACE "|" ";" fields "${entry}")
  list(GET fields 0 name)
  list(GET fields 1 file)
  list(GET fields 2 package)
  list(GET fields 3 sha)
  if(package STREQUAL "-")
    set(src "${CMAKE_CURRENT_SOURCE_DIR}/data/fonts/${file}")
    set(remedy "the file is committed in shared/ui-contract/data/fonts; restore it from the repository")
  else()
    _tovrin_debian_font(src "${package}" "${file}")
    set(remedy "install the pinned version of the Debian package ${package}")
  endif()
  list(APPEND TOVRIN_EMBEDDED_FACE_FILES "${name}=${src}")
  set(stream "${_out_dir}/${file}.deflate")
  add_custom_command(OUTPUT "${stream}"
    COMMAND "${CMAKE_COMMAND}" -D "FILE=${src}" -D "SHA256=${sha}" -D "SOURCE=${remedy}"
            -P "${CMAKE_CURRENT_SOURCE_DIR}/cmake/check_font.cmake"
    COMMAND tovrin_deflate_font "${src}" "${stream}"
    DEPENDS "${src}" tovrin_deflate_font "${CMAKE_CURRENT_SOURCE_DIR}/cmake/check_font.cmake"
    COMMENT "Compressing the embedded face ${file}"
    VERBATIM)
  list(APPEND _streams "${stream}")
  # The stream is named relative to the build folder (the compiler's working folder), so no
  # absolute path reaches the object.
  file(RELATIVE_PATH rel "${CMAKE_BINARY_DIR}" "${stream}")
  set(sym "tovrin_ui_contract_face_${name}")
  string(CONFIGURE [=[    ".globl @sym@; .hidden @sym@; .balign 16; @sym@: .incbin \042@rel@\042; .globl @sym@_end; .hidden @sym@_end; @sym@_end:;"
]=] line @ONLY)
  string(APPEND FACE_ASM "${line}")
  string(CONFIGURE [=[extern "C" const std::uint8_t @sym@[];
extern "C" const std::uint8_t @sym@_end[];
]=] line @ONLY)
  string(APPEND FACE_DECLS "${line}")
  string(CONFIGURE [=[std::span<const std::uint8_t> @name@() { return {@sym@, static_cast<std::size_t>(@sym@_end - @sym@)}; }
]=] line @ONLY)
  string(APPEND FACE_GETTERS "${line}")
endforeach()
set(TOVRIN_EMBEDDED_FACES_SOURCE "${_out_dir}/embedded_faces.cpp")
configure_file(src/fonts/embedded_faces.cpp.in "${TOVRIN_EMBEDDED_FACES_SOURCE}" @ONLY)
# The streams before the source that includes them, and a changed stream rebuilds it (ccache passes
# a source with .incbin through uncached).
add_custom_target(tovrin_ui_contract_faces DEPENDS ${_streams})
set_source_files_properties("${TOVRIN_EMBEDDED_FACES_SOURCE}" PROPERTIES OBJECT_DEPENDS "${_streams}")
