// Font files as the UI fonts read them: FreeType loading of each face, the character map with the
// symbol retry, names, tables and axes, the weight axis of a family weight, outline decomposition,
// and the row fitting of the face against itself and against a second face cut from the input.
// Seeds: the text tests' fixtures, the icon face, and Noto Sans Thai from Debian's fonts-noto-core (OFL 1.1).

#include <cstddef>
#include <cstdint>
#include <span>

#include "fonts/reader.hpp"
#include "fonts/stack/fit.hpp"

namespace {

namespace reader = tovrin_ui_contract::fonts::reader;
namespace fit = tovrin_ui_contract::fonts::stack::fit;

void read_face(std::span<const std::uint8_t> bytes, std::uint32_t index) {
  const auto face = reader::Face::open(bytes, index);
  if (!face) return;
  for (const char32_t c : {U'A', U'\u00E9', U'\u0300', U'\u0E01', U'\u4E00', U'\uF041', U'\U0001F600'}) {
    if (const auto glyph = face->glyph_of(c); glyph != 0) {
      fit::Extent extent;
      (void)face->outline(glyph, extent);
    }
  }
  (void)face->family_name();
  (void)face->table_size(reader::tag("cmap"));
  (void)face->metrics();
  for (const std::uint16_t weight : {std::uint16_t{400}, std::uint16_t{600}, std::uint16_t{950}})
    (void)reader::weight_coordinate(*face, weight);
  (void)fit::sample_extent(*face);
  (void)reader::tables_within(bytes, index);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  const auto first = reader::Face::open(bytes, 0);
  const std::uint32_t faces = first ? std::min<std::uint32_t>(first->face_count(), 4) : 1;
  for (std::uint32_t i = 0; i < faces; ++i) read_face(bytes, i);
  const fit::Settings base{};
  (void)fit::fitted({bytes, 0}, base, {bytes, 0});
  (void)fit::fitted({bytes, 0}, fit::Settings{.scale = 0.5F, .y_offset_factor = 0.1F}, {bytes.subspan(size / 2), 0});
  return 0;
}
