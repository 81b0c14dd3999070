#include "tovrin_font_catalog/scan.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <tovrin_glyph_work/cost.hpp>
#include <tovrin_glyph_work/freetype.hpp>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tovrin_font_catalog::scan {
namespace opens_detail {

// Glyph 0 and the glyphs of the first few characters are tried: an emoji face's strikes often leave
// out glyph 0.
constexpr int MAX_GLYPHS_TRIED = 8;

namespace cost = tovrin_glyph_work::cost;

// The glyphs a scan asks FreeType for, in order: glyph 0, then those of the first characters.
std::vector<FT_UInt> sample(FT_Face face) {
  std::vector<FT_UInt> out{0};
  FT_UInt glyph = 0;
  FT_ULong code = FT_Get_First_Char(face, &glyph);
  for (int tried = 1; glyph != 0 && tried < MAX_GLYPHS_TRIED; ++tried) {
    out.push_back(glyph);
    code = FT_Get_Next_Char(face, code, &glyph);
  }
  return out;
}

// What a measured load adds to the work it is counted in: an unknown one counts as a whole budget.
void count(FileWork& work, const cost::Cost& c) {
  const cost::Cost counted =
      c.known ? c
              : cost::Cost{cost::BUDGET.components, cost::BUDGET.points, cost::BUDGET.deltas, cost::BUDGET.operators};
  const auto plus = [](std::uint64_t& a, std::uint64_t b) { a = b > UINT64_MAX - a ? UINT64_MAX : a + b; };
  plus(work.components, counted.components);
  plus(work.points, counted.points);
  plus(work.deltas, counted.deltas);
  plus(work.operators, counted.operators);
}

// Loads a glyph as cheaply as the face allows: outlines unscaled and unhinted, bitmaps by their
// metrics alone, so that no image of any claimed size is decoded. Each outline is measured first:
// one whose load is past the work budget refuses the face, which no window should then draw from,
// and so do loads tried that together are past it.
bool loads_a_glyph(FT_Face face, const std::vector<FT_UInt>& glyphs, cost::Measure* measure, FileWork& work) {
  FT_Int32 flags = FT_LOAD_NO_SCALE;
  if (!FT_IS_SCALABLE(face)) {
    if (face->num_fixed_sizes < 1 || FT_Select_Size(face, 0) != 0) return false;
    flags = FT_LOAD_BITMAP_METRICS_ONLY | FT_LOAD_COLOR;
  }
  FileWork tried;
  for (const FT_UInt glyph : glyphs) {
    if (measure != nullptr) {
      const cost::Cost c = measure->glyph(glyph);
      count(tried, c);
      count(work, c);
      const cost::Cost together{tried.components, tried.points, tried.deltas, tried.operators, c.known};
      if (!together.within()) return false;
    }
    if (FT_Load_Glyph(face, glyph, flags) == 0) return true;
  }
  return false;
}

std::string sampled_key(const std::string& tables, const std::vector<FT_UInt>& glyphs) {
  std::string key = tables;
  for (const FT_UInt g : glyphs) key.append(reinterpret_cast<const char*>(&g), sizeof g);
  return key;
}

// The face's tables as FreeType would read them, before it is asked to open the face.
std::unique_ptr<cost::Source> tables_of(const FT_Open_Args& args, std::uint32_t index) {
  if ((args.flags & FT_OPEN_MEMORY) != 0)
    return cost::memory_source(
        {reinterpret_cast<const char*>(args.memory_base), static_cast<std::size_t>(args.memory_size)}, index);
  return tovrin_glyph_work::freetype::stream_source(args.stream, index);
}

// Whether a face of these glyph tables was met before in the file: refused before it was opened
// (its key is the tables' places alone), or opened (their places and the glyphs sampled).
enum class Met : std::uint8_t { No, Refused, Opened };
Met met(const FileWork& work) {
  if (work.glyph_tables.empty()) return Met::No;
  const auto it = work.found.lower_bound(work.glyph_tables);
  if (it == work.found.end() || !it->first.starts_with(work.glyph_tables)) return Met::No;
  return it->first.size() == work.glyph_tables.size() ? Met::Refused : Met::Opened;
}

bool opens(const FT_Open_Args& args, std::uint32_t index, std::vector<Face>* faces, FileWork* shared) {
  FileWork own;
  FileWork& work = shared != nullptr ? *shared : own;
  if (work.spent()) return false;
  const Met before = met(work);
  if (before == Met::Refused) return false;
  // The face is measured from its own tables before FreeType opens it, unless its tables were then:
  // opening a CFF face reads its DICTs and loads its subroutines for each Font DICT, and builds a
  // charmap for each `cmap` record, seconds of work when many name one long Private DICT or
  // subtable, and a face whose tables cannot be read as FreeType reads them is not opened at all.
  std::unique_ptr<cost::Source> source;
  std::optional<cost::Measure> measure;
  const auto measured = [&] {
    source = tables_of(args, index);
    if (source) measure.emplace(*source);
    return measure && measure->opens_within();
  };
  const auto add_steps = [&] {
    if (measure) work.steps += measure->steps_taken();
  };
  if (before == Met::No && !measured()) {
    add_steps();
    if (!work.glyph_tables.empty()) work.found.emplace(work.glyph_tables, FileWork::Found{});
    return false;
  }
  FT_Library lib = tovrin_glyph_work::freetype::thread_library();
  FT_Face face = nullptr;
  if (lib == nullptr || FT_Open_Face(lib, &args, FT_Long(index), &face) != 0) {
    add_steps();
    return false;
  }
  const auto glyphs = sample(face);
  const auto same = [&](const Face& f, const std::vector<float>& coords) {
    return f.info.coords.size() == coords.size() &&
           std::equal(coords.begin(), coords.end(), f.info.coords.begin(),
                      [](float v, const auto& axis) { return v == axis.second; });
  };
  // A face of the glyph tables of one met before, sampled alike, is what that one was.
  const std::string key = work.glyph_tables.empty() ? std::string() : sampled_key(work.glyph_tables, glyphs);
  if (!key.empty()) {
    if (const auto it = work.found.find(key); it != work.found.end()) {
      FT_Done_Face(face);
      add_steps();
      if (it->second.drawn && faces != nullptr)
        std::erase_if(*faces, [&](const Face& f) {
          return std::any_of(it->second.past.begin(), it->second.past.end(),
                             [&](const std::vector<float>& c) { return !c.empty() && same(f, c); });
        });
      return it->second.drawn;
    }
  }
  if (!measure && !measured()) {
    FT_Done_Face(face);
    add_steps();
    return false;
  }
  cost::Measure* m = measure->has_outlines() ? &*measure : nullptr;
  FileWork::Found found;
  found.drawn = loads_a_glyph(face, glyphs, m, work);
  // A named instance is listed when the glyphs the scan samples stay within the budget there too.
  if (found.drawn && faces != nullptr && m != nullptr) {
    std::erase_if(*faces, [&](const Face& f) {
      if (f.info.coords.empty()) return false;
      std::vector<float> design;
      for (const auto& [tag, value] : f.info.coords) design.push_back(value);
      m->set_coordinates(design);
      const bool within = std::all_of(glyphs.begin(), glyphs.end(), [&](FT_UInt g) {
        const cost::Cost c = m->glyph(g);
        count(work, c);
        return c.within();
      });
      if (!within) found.past.push_back(std::move(design));
      return !within;
    });
  }
  add_steps();
  FT_Done_Face(face);
  if (!key.empty()) work.found.emplace(key, found);
  return found.drawn;
}

// FreeType reads a face in many small pieces near one another: they are served from a window read
// ahead of them, so that a small file takes one read. A face's measure reads its tables before
// FreeType reads them from its directory on: two windows, the one used least lately read anew,
// keep both from reading each other's again.
constexpr unsigned long WINDOW = 65536;

struct Window {
  std::unique_ptr<unsigned char[]> bytes;  // filled by its reads alone
  unsigned long room = 0;
  unsigned long size = 0;
  unsigned long at = 0;
  bool holds(unsigned long offset, unsigned long count) const { return offset >= at && offset - at + count <= size; }
};

struct FileSource {
  int fd;
  std::uint64_t& budget;
  TimeShare* time;  // the file's share of time, or none
  std::array<Window, 2> windows{};
  std::size_t last = 0;  // the window read from last
};

bool read_at(int fd, unsigned char* into, unsigned long count, unsigned long offset) {
  unsigned long done = 0;
  while (done < count) {
    const ssize_t n = ::pread(fd, into + done, count - done, off_t(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<unsigned long>(n);
  }
  return true;
}

// FreeType's reads of a file, held to the file's read budget and its share of time: a load reads
// each component and subroutine it follows, so a costly one stops soon after the share is spent.
// A read of no bytes is a seek.
unsigned long read_file(FT_Stream stream, unsigned long offset, unsigned char* buffer, unsigned long count) {
  auto& source = *static_cast<FileSource*>(stream->descriptor.pointer);
  if (offset > stream->size || (source.time != nullptr && source.time->spent())) return count == 0 ? 1 : 0;
  if (count == 0) return 0;
  count = std::min(count, stream->size - offset);
  for (std::size_t i = 0; i < source.windows.size(); ++i) {
    const Window& w = source.windows[i];
    if (!w.holds(offset, count)) continue;
    std::memcpy(buffer, w.bytes.get() + (offset - w.at), count);
    source.last = i;
    return count;
  }
  const unsigned long ahead = std::min(std::max(count, WINDOW), stream->size - offset);
  if (ahead > source.budget) return 0;
  source.budget -= ahead;
  if (count >= WINDOW) return read_at(source.fd, buffer, count, offset) ? count : 0;
  source.last = 1 - source.last;
  Window& w = source.windows[source.last];
  if (w.room < ahead) {
    w.bytes = std::make_unique_for_overwrite<unsigned char[]>(ahead);
    w.room = ahead;
  }
  w.at = offset;
  w.size = read_at(source.fd, w.bytes.get(), ahead, offset) ? ahead : 0;
  if (w.size == 0) return 0;
  std::memcpy(buffer, w.bytes.get(), count);
  return count;
}

}  // namespace opens_detail

bool FileWork::spent() const {
  const auto& budget = tovrin_glyph_work::cost::BUDGET;
  return steps > STEPS || components > LOADS * budget.components || points > LOADS * budget.points ||
         deltas > LOADS * budget.deltas || operators > LOADS * budget.operators;
}

bool face_opens(std::string_view bytes, std::uint32_t index, std::vector<Face>* faces, FileWork* work) {
  FT_Open_Args args{};
  args.flags = FT_OPEN_MEMORY;
  args.memory_base = reinterpret_cast<const FT_Byte*>(bytes.data());
  args.memory_size = FT_Long(bytes.size());
  return opens_detail::opens(args, index, faces, work);
}

bool face_opens(int fd, std::uint64_t length, std::uint32_t index, std::uint64_t& budget, std::vector<Face>* faces,
                FileWork* work) {
  opens_detail::FileSource source{fd, budget, work != nullptr ? work->time : nullptr};
  FT_StreamRec stream{};
  stream.size = static_cast<unsigned long>(length);
  stream.descriptor.pointer = &source;
  stream.read = opens_detail::read_file;
  FT_Open_Args args{};
  args.flags = FT_OPEN_STREAM;
  args.stream = &stream;
  return opens_detail::opens(args, index, faces, work);
}

}  // namespace tovrin_font_catalog::scan
