// Face reading of font bytes held in memory: single fonts, collections, names and instances.
#include "tovrin_font_catalog/scan.hpp"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  namespace scan = tovrin_font_catalog::scan;
  for (const auto& face : scan::data_faces(bytes, 8, std::nullopt, scan::Source::Memory)) {
    if (face.info.family.empty()) __builtin_trap();
  }
  return 0;
}
