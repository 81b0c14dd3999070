// The measure of glyph loads over any font bytes, at the default instance and at coordinates taken
// from the input: a face within the budget holds no glyph that costs more than the face does.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "tovrin_glyph_work/cost.hpp"

namespace {

namespace cost = tovrin_glyph_work::cost;

void check_face(cost::Measure& measure) {
  const cost::Cost face = measure.face();
  if (!face.within()) return;
  for (std::uint32_t g = 0; g < measure.glyph_count(); ++g) {
    const cost::Cost one = measure.glyph(g);
    if (!one.known || one.components > face.components || one.points > face.points || one.deltas > face.deltas ||
        one.operators > face.operators)
      __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (const std::uint32_t index : {0U, 1U}) {
    const auto source = cost::memory_source(bytes, index);
    if (!source) continue;
    cost::Measure measure(*source);
    (void)measure.has_outlines();
    (void)measure.hints_from_other_glyphs();
    check_face(measure);
    // The file's last bytes as design coordinates, for the variations it may hold.
    std::vector<float> design(std::min<std::size_t>(size / sizeof(float), 4));
    if (!design.empty())
      std::memcpy(design.data(), data + size - design.size() * sizeof(float), design.size() * sizeof(float));
    measure.set_coordinates(design);
    check_face(measure);
  }
  return 0;
}
