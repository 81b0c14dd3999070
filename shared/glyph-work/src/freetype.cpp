/*
 * Gives the cost measures their font tables by two routes: through a face FreeType has already
 * opened, or straight from a stream whose table directory is read here. Both sources share one
 * base, which checks a range against the table's size, keeps the bytes it fetched and leaves only
 * the size lookup and the raw fetch to each source. The face or stream is borrowed, so it must
 * outlive the source made from it.
 */
#include "tovrin_glyph_work/freetype.hpp"

#include "directory.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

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
  // A copy would release the same library twice.
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
};

// Each range of a table is read once: a subroutine called a thousand times costs one read.
class Reads : public cost::Source {
 public:
  std::optional<std::string_view> read(std::uint32_t tag, std::uint64_t offset, std::uint64_t length) override {
    // A range read before lies within its table.
    const auto key = std::tuple{tag, offset, length};
    if (const auto known = reads_.find(key); known != reads_.end()) return std::string_view(known->second);
    const auto table = size(tag);
    if (!table || offset > *table || length > *table - offset) return std::nullopt;
    if (length == 0) return std::string_view();
    std::string bytes(length, '\0');
    if (!fetch(tag, offset, length, reinterpret_cast<unsigned char*>(bytes.data()))) return std::nullopt;
    // Map nodes do not move on later inserts, so a returned view lasts as long as this source.
    // Failed reads are not kept and are tried again.
    return std::string_view(reads_.emplace(key, std::move(bytes)).first->second);
  }

 protected:
  // `length` bytes of the table from `offset`, which lie within it.
  virtual bool fetch(std::uint32_t tag, std::uint64_t offset, std::uint64_t length, unsigned char* into) = 0;

 private:
  std::map<std::tuple<std::uint32_t, std::uint64_t, std::uint64_t>, std::string> reads_;
};

class FaceSource final : public Reads {
 public:
  explicit FaceSource(FT_Face face) : face_(face) {}

  std::optional<std::uint64_t> size(std::uint32_t tag) override {
    if (const auto known = sizes_.find(tag); known != sizes_.end()) return known->second;
    FT_ULong length = 0;
    std::optional<std::uint64_t> found;
    // With a length of 0 FreeType loads nothing and only reports the table's size. A failure is
    // remembered too, as no table.
    if (FT_Load_Sfnt_Table(face_, tag, 0, nullptr, &length) == 0) found = length;
    sizes_.emplace(tag, found);
    return found;
  }

 private:
  bool fetch(std::uint32_t tag, std::uint64_t offset, std::uint64_t length, unsigned char* into) override {
    FT_ULong got = length;
    return FT_Load_Sfnt_Table(face_, tag, FT_Long(offset), into, &got) == 0 && got == length;
  }

  FT_Face face_;
  std::map<std::uint32_t, std::optional<std::uint64_t>> sizes_;
};

// `length` bytes of a stream from `at`, as FreeType reads them; false when they cannot be read.
bool read_stream(FT_Stream stream, std::uint64_t at, std::uint64_t length, unsigned char* into) {
  // Subtracting keeps the sum from wrapping: with a size of 100, 20 bytes from 90 fail because 20
  // > 100 - 90.
  if (at > stream->size || length > stream->size - at) return false;
  // A stream's read function takes a count of 0 as a seek, whose result is a status and not a byte
  // count.
  if (length == 0) return true;
  if (stream->read == nullptr) {
    std::memcpy(into, stream->base + at, length);
    return true;
  }
  return stream->read(stream, static_cast<unsigned long>(at), into, static_cast<unsigned long>(length)) == length;
}

class StreamSource final : public Reads {
 public:
  StreamSource(FT_Stream stream, std::vector<cost::directory::Record> records)
      : stream_(stream), records_(std::move(records)) {}

  std::optional<std::uint64_t> size(std::uint32_t tag) override {
    const auto* found = cost::directory::find(records_, tag);
    if (found == nullptr) return std::nullopt;
    return found->length;
  }

 private:
  bool fetch(std::uint32_t tag, std::uint64_t offset, std::uint64_t length, unsigned char* into) override {
    // The record exists, since `read` fetches only after `size` has found the tag. `offset` counts
    // from the table's start, so the record's own offset is added.
    return read_stream(stream_, cost::directory::find(records_, tag)->offset + offset, length, into);
  }

  FT_Stream stream_;
  std::vector<cost::directory::Record> records_;
};

}  // namespace freetype_detail

FT_LibraryRec_* thread_library() {
  // One library for each thread, made at its first call and released when the thread ends; null if
  // FreeType failed to start.
  thread_local freetype_detail::Held held;
  return held.library;
}

std::unique_ptr<cost::Source> face_source(FT_FaceRec_* face) {
  if (face == nullptr || !FT_IS_SFNT(face)) return nullptr;
  return std::make_unique<freetype_detail::FaceSource>(face);
}

std::unique_ptr<cost::Source> stream_source(FT_StreamRec_* stream, std::uint32_t index) {
  if (stream == nullptr) return nullptr;
  std::string bytes;
  const auto read = [&](std::uint64_t at, std::uint64_t length) -> std::optional<std::string_view> {
    // The one buffer is reused, so each view dies at the next call, as the directory reader
    // allows.
    bytes.resize(length);
    if (!freetype_detail::read_stream(stream, at, length, reinterpret_cast<unsigned char*>(bytes.data())))
      return std::nullopt;
    return std::string_view(bytes);
  };
  auto records = cost::directory::read(read, stream->size, index);
  if (!records) return nullptr;
  return std::make_unique<freetype_detail::StreamSource>(stream, std::move(*records));
}

}  // namespace tovrin_glyph_work::freetype
