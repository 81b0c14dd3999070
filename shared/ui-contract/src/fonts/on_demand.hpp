#pragma once
// On-demand fallback fonts: when painted text holds characters of a script the installed faces
// cannot draw, a face that covers them is looked for among the font files an application's source
// names for the character, and installed as the lowest-priority face of every family the interface
// draws with. Bounded by what FreeType would pay: at most six files whose faces it may open are
// read for a script over the life of the record, and a file whose every face the glyph work's
// measure refuses is skipped unopened, once, counting for none of them. The search reads files:
// the fonts plug-in runs it off the window's thread, one at a time, and takes its face in a later
// frame.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <absl/functional/function_ref.h>

#include "tovrin_ui_contract/fonts/fallback_source.hpp"
#include "tovrin_ui_contract/runtime/toolkit/fonts.hpp"

namespace gui {
struct Shape;
class WeakContext;
namespace work {
class Queue;
}  // namespace work
}  // namespace gui

namespace tovrin_ui_contract::fonts::on_demand {

// Font files above this size are never read.
inline constexpr std::uint64_t MAX_FILE_SIZE = std::uint64_t{128} << 20;
// The most characters one frame's text is searched for: collecting stops there, and the fonts
// plug-in's output hook checks no more.
inline constexpr std::size_t MAX_MISSING_CHARS = 255;

struct Registered {
  std::string name{};
  std::string path{};
  std::uint32_t index = 0;
};

struct Search;

struct OnDemandFonts {
  // Files read per script; above 5 the script is exhausted.
  std::vector<std::pair<std::string, std::uint64_t>> reads{};
  // Faces installed so far, in order, named "on-demand-0", "on-demand-1", …
  std::vector<Registered> registered{};
  // Files whose faces all cost FreeType too much to open: not read again.
  std::vector<std::string> refused{};
  std::shared_ptr<FallbackFaceSource> source{};
  // Set by `install`: the first output hook only wakes the fonts.
  bool fresh = false;
  bool added_last_pass = false;
  // A readiness callback is registered with the source.
  bool waiting = false;
  // The default Han region, from the user-interface language.
  std::uint8_t han = NO_HAN_REGION;
  // The search under way off the window's thread, if any.
  std::shared_ptr<Search> search{};

  // Switches on-demand fonts on for the context, replacing any earlier record.
  static void install(OnDemandFonts record, const gui::Context& ctx);
  // Searches one face for one character of the script; the face's name and data when found. Reads
  // files: off the window's thread, where the context is held weakly.
  std::optional<std::pair<std::string, gui::FontData>> next_face(const gui::WeakContext& ctx, char32_t c,
                                                                 std::string_view script);
  std::optional<std::pair<std::string, gui::FontData>> next_face(const gui::Context& ctx, char32_t c,
                                                                 std::string_view script);
  std::uint64_t reads_of(std::string_view script) const;
  void set_reads(std::string_view script, std::uint64_t count);
};

// A search of a record's, run on a copy of its counts and faces, which the record takes back with
// the face found once `done` is set.
struct Search {
  std::mutex mutex;
  bool done = false;
  // The source was preparing its lists when the search began: it wakes the fonts once it is ready.
  bool preparing = false;
  OnDemandFonts after{};
  std::optional<std::pair<std::string, gui::FontData>> face{};
};

// The context's record; none while on-demand fonts are off.
struct Loader {
  std::optional<OnDemandFonts> record{};
  // Where the searches run: a queue of the context's executor, made for the first one.
  std::shared_ptr<gui::work::Queue> searches{};
};

namespace missing_char {
// Appends the distinct characters of the shape's texts that are to be searched on demand, while
// their script is not exhausted, at most MAX_MISSING_CHARS in all: of the sections drawn in a family
// `searched` takes, else of every text.
void collect(const gui::Shape& shape, std::vector<char32_t>& characters, const OnDemandFonts& record);
void collect(const gui::Shape& shape, std::vector<char32_t>& characters, const OnDemandFonts& record,
             absl::FunctionRef<bool(const gui::FontFamily&)> searched);
}  // namespace missing_char

// The script a character is classed under (ISO 15924, "Zsye" emoji, "Zsym" symbols, "Zmth" maths).
std::optional<std::string_view> script_of(char32_t c);
// The script a character is searched under on demand: none for the scripts the base faces cover
// and for symbols; hiragana is searched as katakana; a character of a script the table does not
// list, under that script's ISO 15924 code as Unicode's data gives it ("Cher", "Adlm").
std::optional<std::string_view> face_script(char32_t c);

}  // namespace tovrin_ui_contract::fonts::on_demand
