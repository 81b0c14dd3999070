#include "tovrin_glyph_work/freetype.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <map>
#include <tuple>
#include <string>
#include <utility>

namespace tovrin_glyph_work::freetype {
namespace freetype_detail {

struct Held {
  FT_Library library = nullptr;
  Held() {
    if (FT_Init_FreeType(&library) != 0) library = nullptr;
  }
  ~Held() {
    if (library != nullptr) FT_Done_FreeType(library);
  }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
};

// Each range is read once: a subroutine called a thousand times costs one read.
class FaceSource final : public cost::Source {
 public:
  explicit FaceSource(FT_Face face) : face_(face) {}

  std::optional<std::uint64_t> size(std::uint32_t tag) override {
    if (const auto known = sizes_.find(tag); known != sizes_.end()) return known->second;
    FT_ULong length = 0;
    std::optional<std::uint64_t> found;
    if (FT_Load_Sfnt_Table(face_, tag, 0, nullptr, &length) == 0) found = length;
    sizes_.emplace(tag, found);
    return found;
  }

  std::optional<std::string_view> read(std::uint32_t tag, std::uint64_t offset, std::uint64_t length) override {
    const auto table = size(tag);
    if (!table || offset > *table || length > *table - offset) return std::nullopt;
    if (length == 0) return std::string_view();
    const auto key = std::tuple{tag, offset, length};
    if (const auto known = reads_.find(key); known != reads_.end()) return std::string_view(known->second);
    std::string bytes(length, '\0');
    FT_ULong got = length;
    if (FT_Load_Sfnt_Table(face_, tag, FT_Long(offset), reinterpret_cast<FT_Byte*>(bytes.data()), &got) != 0 ||
        got != length)
      return std::nullopt;
    return std::string_view(reads_.emplace(key, std::move(bytes)).first->second);
  }

 private:
  FT_Face face_;
  std::map<std::uint32_t, std::optional<std::uint64_t>> sizes_;
  std::map<std::tuple<std::uint32_t, std::uint64_t, std::uint64_t>, std::string> reads_;
};

}  // namespace freetype_detail

FT_LibraryRec_* thread_library() {
  thread_local freetype_detail::Held held;
  return held.library;
}

std::unique_ptr<cost::Source> face_source(FT_FaceRec_* face) {
  if (face == nullptr || !FT_IS_SFNT(face)) return nullptr;
  return std::make_unique<freetype_detail::FaceSource>(face);
}

}  // namespace tovrin_glyph_work::freetype
