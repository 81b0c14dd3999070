#pragma once
// Face records: reading the faces of font files, collections, suitcases and in-memory bytes,
// their names, style keys, OS/2 facts and named instances.

#include "tovrin_font_catalog/sfnt.hpp"

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tovrin_font_catalog::scan {

// What a face's glyphs are drawn from. A face of colour bitmap strikes alone ("CBDT" or "sbix", an
// emoji face) is a face too: without it an installed emoji font would list and draw nothing.
enum class OutlineKind : std::uint8_t { Glyf = 0, Cff = 1, Cff2 = 2, Varc = 3, ColorBitmaps = 4 };

enum class Source : std::uint8_t { System = 0, Store = 1, Memory = 4 };

struct LocalizedName {
  std::string value;
  std::optional<std::string> language;
  bool operator==(const LocalizedName&) const = default;
};

struct FaceInfo {
  std::string family;
  std::string style;
  std::optional<std::string> legacy_family;
  std::optional<std::string> legacy_style;
  std::vector<LocalizedName> localized_names;
  std::optional<std::string> full_name;
  std::optional<std::string> postscript_name;
  float weight = 400;
  float width = 100;
  bool italic = false;
  std::vector<std::pair<std::array<char, 4>, float>> coords;
  bool variable = false;
  OutlineKind outlines = OutlineKind::Glyf;
  std::uint64_t code_pages = 0;
  std::optional<std::uint16_t> weight_class;
  std::uint16_t fs_type = 0;
  std::uint16_t family_class = 0;
  std::array<std::uint8_t, 10> panose{};
  bool monospace = false;
  std::optional<std::filesystem::path> path;
  std::uint32_t index = 0;
  Source source = Source::System;
  std::optional<std::uint64_t> file_len;
  std::optional<std::uint64_t> memory_id;
};

struct Keys {
  std::vector<std::string> family_keys;
  std::vector<std::string> style_keys;
  std::vector<std::pair<std::string, std::string>> legacy_pairs;
  std::vector<std::string> full_name_keys;
  std::vector<std::string> postscript_keys;
};

struct Face {
  FaceInfo info;
  Keys keys;
};

using Localized = std::vector<std::pair<std::optional<std::string>, std::string>>;

// The text the faces of one font file may cost, decoded and kept: a few hundred bytes a face in
// real fonts, so only a damaged or hostile naming table comes near it.
inline constexpr std::size_t MAX_FILE_NAME_TEXT = 1'048'576;

// The names of one face, read through one bounded naming table: each name ID is looked up once
// and its records decoded once, whatever asks for it. Past a bound of the table the face is to be
// refused; the readers then give what they had.
class Names {
 public:
  Names(const Font& font, TextBudget& budget);

  // For each ID in order, its English-or-first record (tagged "en-US", else "en", else the first);
  // the first of them that is not empty.
  std::optional<std::string> name(std::initializer_list<std::uint16_t> ids);
  // The texts of an ID's records in table order, without empty or repeated ones.
  const std::vector<std::string>& all_names(std::uint16_t id);
  // The (language, text) pairs of an ID's records in table order, without empty texts or repeats.
  const Localized& localized(std::uint16_t id);
  bool refused() const { return table_.refused(); }

 private:
  struct Of {
    std::optional<std::optional<std::string>> first;
    std::optional<std::vector<NameRecord>> records;
    std::optional<std::vector<std::string>> all;
    std::optional<Localized> localized;
  };
  const std::optional<std::string>& first(std::uint16_t id);
  const std::vector<NameRecord>& records(std::uint16_t id);

  NameTable table_;
  std::map<std::uint16_t, Of> ids_;  // entries stay where they are as others are added
};

// Naming-table strings, each call reading the table anew.
std::optional<std::string> name(const Font& font, std::initializer_list<std::uint16_t> ids);
std::vector<std::string> all_names(const Font& font, std::uint16_t id);
Localized localized(const Font& font, std::uint16_t id);

// The one normalisation under which the catalog compares names: alphanumerics only, lowercased.
std::string norm(std::string_view text);

float style_weight(std::string_view style);
float style_width(std::string_view style);
bool style_italic(std::string_view style);

void sort_dedup(std::vector<std::string>& keys);
bool is_font_file(const std::filesystem::path& path);

// No faces when the font's names pass their bounds (MAX_NAME_BYTES, the budget), as for a damaged
// font. The budget is the file's, shared by all its fonts; without one the font has its own.
std::vector<Face> font_faces(const Font& font, OutlineKind outlines, std::uint32_t index,
                             const std::optional<std::filesystem::path>& path, Source source);
std::vector<Face> font_faces(const Font& font, OutlineKind outlines, std::uint32_t index,
                             const std::optional<std::filesystem::path>& path, Source source, TextBudget& budget);
std::vector<Face> data_faces(std::string_view bytes, std::uint32_t limit,
                             const std::optional<std::filesystem::path>& path, Source source);
std::vector<Face> file_faces(const std::filesystem::path& path, Source source);

// The faces of a collection that are read: no real collection holds more.
inline constexpr std::uint32_t MAX_COLLECTION_FACES = 256;

// A clock a scan tells its time by: the steady clock, the scanning thread's processor time, or a test's.
using Clock = std::function<std::chrono::steady_clock::time_point()>;
// The calling thread's processor time, on the steady clock's scale: a file's share is the work it
// is given, which a busy machine does not cut short by keeping the thread waiting.
std::chrono::steady_clock::time_point thread_time();

// A file's share of the scanning thread's processor time, from when it is made, on clocks that
// outlive it. The file's reads look at it often, FreeType reading a face a few bytes at a time: the
// clocks are read at every fourth look. The processor clock is a system call, but a thread's
// processor time never runs ahead of the steady clock, so it is asked only once as much steady
// time has passed as the share has left. Once a look finds it spent it stays spent, and every
// later read of the file fails.
class TimeShare {
 public:
  static constexpr unsigned LOOKS_PER_READ = 4;
  TimeShare(const Clock& steady, const Clock& processor, std::chrono::steady_clock::duration share)
      : steady_(steady), processor_(processor), until_(processor() + share), ask_at_(steady() + share) {}
  bool spent() {
    if (spent_) return true;
    if (++looks_ % LOOKS_PER_READ != 0) return false;
    const auto now = steady_();
    if (now < ask_at_) return false;
    const auto left = until_ - processor_();
    if (left <= std::chrono::steady_clock::duration::zero()) spent_ = true;
    else ask_at_ = now + left;
    return spent_;
  }
  // Whether a look found it spent, without another.
  bool found_spent() const { return spent_; }

 private:
  const Clock& steady_;
  const Clock& processor_;
  std::chrono::steady_clock::time_point until_;   // on the processor clock
  std::chrono::steady_clock::time_point ask_at_;  // on the steady clock
  unsigned looks_ = 0;
  bool spent_ = false;
};

struct FileFaces {
  std::vector<Face> faces;
  // Its share of time ran out before its faces were read: the file is to be read again, without one.
  bool deferred = false;
};

// The faces of a file read within its share of time, which is looked at between faces and at each
// read FreeType makes.
FileFaces file_faces(const std::filesystem::path& path, Source source, TimeShare& share);

// What the faces of one file have cost so far: the glyph measure's reading steps, and the measured
// costs of the loads FreeType was asked for and of the glyphs measured at named instances. Past
// the file's share no more of its faces are read. Faces of a collection whose glyph tables are the
// same ones are measured and loaded once: what the first of them found stands for the others.
struct FileWork {
  // A file's faces together may cost this many steps, and sixteen loads at the glyph budget: a
  // collection of faces of their own tables each, as real ones are, costs a small part of it.
  static constexpr std::uint64_t STEPS = 4'194'304;
  static constexpr std::uint64_t LOADS = 16;
  // A file read while the first scan lists what it finds has this much of the scanning thread's
  // processor time before it is left to be read after the others: a plain font takes a thirtieth of it, a collection of
  // ten CJK faces six times it, and one of 256 faces at the budget with tables of their own thirty times it. Two
  // hundred such collections then hold the files filed after them for half a second.
  static constexpr std::chrono::milliseconds TIME{2};
  std::uint64_t steps = 0;
  std::uint64_t components = 0;
  std::uint64_t points = 0;
  std::uint64_t deltas = 0;
  std::uint64_t operators = 0;
  // Where in the file the next face's glyph tables are (their directory records); empty when the
  // face is to be measured whatever was found before.
  std::string glyph_tables;
  struct Found {
    bool drawn = false;
    std::vector<std::vector<float>> past;  // coordinates of named instances past the budget
  };
  // By the glyph tables' places and the glyphs sampled; by their places alone when refused unopened.
  std::map<std::string, Found> found;
  // The file's share of time, when it has one: a face whose reads find it spent does not open.
  TimeShare* time = nullptr;
  bool spent() const;
};

// Whether FreeType, which draws every face here, opens face `index` and loads a glyph of it within
// the glyph work budget (tovrin_glyph_work::cost). Tables that look right can still hold nothing a
// face opens from, and such a face is no face; a glyph whose load would cost seconds refuses it,
// and so do sampled loads that together cost more than one may. The face is measured from its own
// tables before FreeType opens it: one whose CFF DICTs and subroutines or whose charmaps would cost
// the open itself seconds, or whose tables cannot be read as FreeType reads them, is refused
// unopened, and so are the file's later faces of the same glyph tables. Only what FreeType opens a
// face from, and the glyphs measured and loaded, is read. With `faces`, the face's named instances among
// them at whose coordinates those glyphs are past the budget are taken out. With `work`, the file's
// work is counted there, and a face past the file's share is refused.
bool face_opens(std::string_view bytes, std::uint32_t index, std::vector<Face>* faces = nullptr,
                FileWork* work = nullptr);
// The same of an open file of that length; its reads are taken from `budget`, and fail past it.
bool face_opens(int fd, std::uint64_t length, std::uint32_t index, std::uint64_t& budget,
                std::vector<Face>* faces = nullptr, FileWork* work = nullptr);

// The smallest font holding the given tables, which the parser opens like the original.
std::string sfnt_of(std::vector<std::pair<std::string, std::string>> tables);

}  // namespace tovrin_font_catalog::scan
