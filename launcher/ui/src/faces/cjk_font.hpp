#pragma once
// System fonts for the scripts the built-in fonts lack (Chinese, Japanese, Georgian): fixed lists
// of candidate files, then the faces the machine's one set of faces (tovrin_machine_faces) has for
// the script's language, the families the warnings name first; the first face whose family matches
// is aligned to Inter and kept, found or not, once per language.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <gui/fonts.hpp>

#include "palevo_launcher_ui/i18n/lang.hpp"

namespace palevo_launcher_ui::cjk_font {

using i18n::lang::ScriptFont;

// A file to look in and the family to find in it.
struct Candidate {
  std::filesystem::path path;
  std::string family;
  friend bool operator==(const Candidate&, const Candidate&) = default;
};

// Collections beyond this many faces are not looked at further.
inline constexpr std::uint32_t MAX_FACES = 64;
// Files above this are not loaded (the whole file stays mapped as the face's data).
inline constexpr std::uint64_t MAX_FILE_BYTES = 104'857'600;
// Name records of one id compared at most.
inline constexpr std::size_t MAX_NAME_RECORDS = 256;

// "Chinese", "Traditional Chinese", "Japanese", "Georgian".
std::string_view script_name(ScriptFont script);
// The fonts named in the warning when nothing is found.
std::string_view searched_list(ScriptFont script);

// "Library/Fonts" under HOME; on Linux also $XDG_DATA_HOME/fonts, ~/.local/share/fonts and ~/.fonts;
// then "/Library/Fonts". Folders under HOME are left out when HOME is unset.
std::vector<std::filesystem::path> user_font_dirs();

// The regular files named `file_name` in the system's downloadable font assets, sorted.
std::vector<std::filesystem::path> mac_font_assets(std::string_view file_name);
// The same under another assets folder.
std::vector<std::filesystem::path> mac_font_assets_in(const std::filesystem::path& assets, std::string_view file_name);

std::vector<Candidate> chinese_candidates();
std::vector<Candidate> traditional_chinese_candidates();
std::vector<Candidate> japanese_candidates();
std::vector<Candidate> georgian_candidates();
// The machine's faces written in the script's language ("zh-cn", "zh-tw", "ja", "ka"), each with its
// family: those of the script's families first ("Noto Sans CJK SC", "WenQuanYi Micro Hei",
// "Noto Sans CJK TC", "Noto Sans CJK JP", "IPAGothic", "TakaoGothic", "Noto Sans Georgian",
// "DejaVu Sans"), upright faces nearest the regular weight first.
std::vector<Candidate> fontconfig_candidates(ScriptFont script);
// The fixed list of the script, then fontconfig's.
std::vector<Candidate> candidates(ScriptFont script);

// One face of an OpenType file or collection: where its tables lie in the file's bytes.
class Face {
 public:
  // None when the bytes hold no face at that index (or its table directory runs off the end).
  static std::optional<Face> open(std::span<const std::uint8_t> bytes, std::uint32_t index);
  // A table's bytes; empty when missing.
  std::span<const std::uint8_t> table(std::string_view tag) const;

 private:
  struct Entry {
    std::array<char, 4> tag;
    std::span<const std::uint8_t> bytes;
  };
  std::vector<Entry> tables_;
};

// Whether the name table holds `text` under the primary name id, else under the fallback id (ASCII
// letters compared without regard to case, the rest exactly).
bool has_name(const Face& face, std::uint16_t primary_id, std::uint16_t fallback_id, std::string_view text);

struct Metrics {
  float ascent = 0.0F;       // em units
  float line_height = 0.0F;  // em units
  friend bool operator==(const Metrics&, const Metrics&) = default;
};
// (0, 0) when the face cannot be read or its units per em are 0.
Metrics face_metrics(std::span<const std::uint8_t> bytes, std::uint32_t index);

// Whether the face maps every Mtavruli capital (U+1C90–U+1CBA, U+1CBD–U+1CBF).
bool has_mtavruli(const std::shared_ptr<const gui::FontBytes>& bytes, std::uint32_t index);

// The script font of each language, searched once and kept; callers on any thread. A face whose
// file lies outside the system's own font folders is untrusted (see gui::FontData::untrusted).
class ScriptFonts {
 public:
  using CandidateSource = std::function<std::vector<Candidate>(ScriptFont)>;
  explicit ScriptFonts(CandidateSource source = candidates) : source_(std::move(source)) {}

  std::shared_ptr<const gui::FontData> find(i18n::lang::Lang lang);

 private:
  std::shared_ptr<const gui::FontData> search(ScriptFont script);

  CandidateSource source_;
  std::mutex mutex_;
  std::array<std::optional<std::shared_ptr<const gui::FontData>>, i18n::lang::LANGUAGE_COUNT> found_{};
};

}  // namespace palevo_launcher_ui::cjk_font

namespace palevo_launcher_ui::theme {

// The process-wide cache behind `cjk_font`.
extern cjk_font::ScriptFonts CJK_FONTS;

}  // namespace palevo_launcher_ui::theme
