#pragma once
// On-demand fallback fonts: when painted text holds characters of a script the installed faces
// cannot draw, a face that covers them is looked for among the font files an application's source
// names, and installed as the lowest-priority face of every family. Bounded per script: at most six
// files are read for a script over the life of the record.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tovrin_ui_contract/runtime/toolkit/fonts.hpp"

namespace gui {
struct Shape;
}  // namespace gui

namespace tovrin_ui_contract::fonts::on_demand {

// Han regions: 0 simplified Chinese, 1 traditional Chinese, 2 Hong Kong, 3 Japanese, 4 Korean.
inline constexpr std::uint8_t NO_HAN_REGION = 255;
// Font files above this size are never read.
inline constexpr std::uint64_t MAX_FILE_SIZE = std::uint64_t{128} << 20;
// The most characters one frame's text is searched for: collecting stops there, and the fonts
// plug-in's output hook checks no more.
inline constexpr std::size_t MAX_MISSING_CHARS = 255;

// Where the candidate files come from; shared, and its readiness callback may run on any thread.
class FallbackFaceSource {
 public:
  virtual ~FallbackFaceSource() = default;
  // Candidate font files for the script, in the order to try them.
  virtual std::vector<std::string> files_for(std::string_view script, std::uint8_t han) = 0;
  // The face of the file that covers the character; none rejects the file.
  virtual std::optional<std::uint32_t> face_covering(std::span<const std::uint8_t> bytes, char32_t c) = 0;
  // True while the candidate lists are still being made ready.
  virtual bool preparing() = 0;
  // Called once the source is ready.
  virtual void when_ready(std::function<void()> ready) = 0;
};

struct Registered {
  std::string name{};
  std::string path{};
  std::uint32_t index = 0;
};

struct OnDemandFonts {
  // Files read per script; above 5 the script is exhausted.
  std::vector<std::pair<std::string, std::uint64_t>> reads{};
  // Faces installed so far, in order, named "on-demand-0", "on-demand-1", …
  std::vector<Registered> registered{};
  std::shared_ptr<FallbackFaceSource> source{};
  // Set by `install`: the first output hook only wakes the fonts.
  bool fresh = false;
  bool added_last_pass = false;
  // A readiness callback is registered with the source.
  bool waiting = false;
  // The default Han region, from the user-interface language.
  std::uint8_t han = NO_HAN_REGION;

  // Switches on-demand fonts on for the context, replacing any earlier record.
  static void install(OnDemandFonts record, const gui::Context& ctx);
  // Searches one face for one character of the script; the face's name and data when found.
  std::optional<std::pair<std::string, gui::FontData>> next_face(const gui::Context& ctx, char32_t c,
                                                                 std::string_view script);
  std::uint64_t reads_of(std::string_view script) const;
  void set_reads(std::string_view script, std::uint64_t count);
};

// The context's record; none while on-demand fonts are off.
struct Loader {
  std::optional<OnDemandFonts> record{};
};

namespace missing_char {
// Appends the distinct characters of the shape's texts that are to be searched on demand, while
// their script is not exhausted, at most MAX_MISSING_CHARS in all.
void collect(const gui::Shape& shape, std::vector<char32_t>& characters, const OnDemandFonts& record);
}  // namespace missing_char

// The script a character is classed under (ISO 15924, "Zsye" emoji, "Zsym" symbols, "Zmth" maths).
std::optional<std::string_view> script_of(char32_t c);
// The script a character is searched under on demand: none for the scripts the base faces cover
// and for symbols; hiragana is searched as katakana.
std::optional<std::string_view> face_script(char32_t c);

}  // namespace tovrin_ui_contract::fonts::on_demand
