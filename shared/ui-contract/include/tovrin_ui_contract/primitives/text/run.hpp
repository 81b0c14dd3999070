#pragma once
// Styled interface text: a run of spans with run-wide settings, laid out for one width through the
// toolkit and kept in the context's text memo, and the shared result of a layout.

#include <gui/geometry.hpp>
#include <gui/shape.hpp>

#include <absl/container/inlined_vector.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tovrin_ui_contract/fonts/stack/install.hpp"
#include "tovrin_ui_contract/style/span.hpp"
#include "tovrin_ui_contract/runtime/theme/text_role.hpp"
#include "tovrin_ui_contract/runtime/theme/tokens.hpp"

namespace gui {
class Context;
struct LayoutJob;
}  // namespace gui

namespace tovrin_ui_contract::primitives::text {

using runtime::font_facts::StackFacts;
using style::span::Span;
using tovrin_ui_contract::runtime::theme::tokens::UiTokens;

// Text roles: each selects a type style of the theme's typography.
using runtime::theme::TextRole;
namespace role {
inline constexpr TextRole CAPTION = TextRole::Caption;
inline constexpr TextRole CAPTION_CAPS = TextRole::CaptionCaps;  // caption, upper-cased by `with_role`
inline constexpr TextRole LABEL = TextRole::Label;
inline constexpr TextRole BODY = TextRole::Body;
inline constexpr TextRole BODY_STRONG = TextRole::BodyStrong;
inline constexpr TextRole TITLE = TextRole::Title;
inline constexpr TextRole HEADING = TextRole::Heading;
inline constexpr TextRole BODY_LARGE = TextRole::BodyLarge;
inline constexpr TextRole MONO = TextRole::Mono;
inline constexpr TextRole DISPLAY = TextRole::Display;
}  // namespace role

// What a run does with text wider than its room.
enum class Overflow : std::uint8_t {
  SingleLine,     // unlimited width; breaks only at the text's own newlines
  Wrap,
  Clip,           // one row broken anywhere, no ellipsis
  TruncateEnd,
  TruncateStart,
  TruncateMiddle,
  TruncatePath,   // leading folders go first, then the name's end
  MaxRows,        // wrapped to `max_rows` rows, the last ending in "…"
};
namespace overflow {
inline constexpr Overflow SINGLE_LINE = Overflow::SingleLine;
inline constexpr Overflow WRAP = Overflow::Wrap;
inline constexpr Overflow CLIP = Overflow::Clip;
inline constexpr Overflow TRUNCATE_END = Overflow::TruncateEnd;
inline constexpr Overflow TRUNCATE_START = Overflow::TruncateStart;
inline constexpr Overflow TRUNCATE_MIDDLE = Overflow::TruncateMiddle;
inline constexpr Overflow TRUNCATE_PATH = Overflow::TruncatePath;
inline constexpr Overflow MAX_ROWS = Overflow::MaxRows;
}  // namespace overflow

// Where rows narrower than the room sit; start and end follow the interface's direction.
enum class Align : std::uint8_t { Start, Centre, End };

namespace tone {
inline constexpr std::uint8_t NORMAL = 0;
inline constexpr std::uint8_t ACCENT = 1;
inline constexpr std::uint8_t INFO = 2;
inline constexpr std::uint8_t GOOD = 3;
inline constexpr std::uint8_t WARN = 4;
inline constexpr std::uint8_t BAD = 5;
inline constexpr std::uint8_t NONE = style::span::NO_TONE;
}  // namespace tone

inline constexpr std::string_view ELLIPSIS = "\u2026";
// The ellipsis after right-to-left text in a left-to-right interface, so it stays at the text's end.
inline constexpr std::string_view ELLIPSIS_RTL = "\u2026\u200F";

// A stretch of one row's glyphs that share one writing direction.
struct LayoutRun {
  std::vector<float> xs{};      // each glyph's x, in row coordinates
  std::vector<float> widths{};  // each glyph's advance
  std::size_t start = 0;        // byte range in the row's text
  std::size_t end = 0;
  bool rtl = false;
  friend bool operator==(const LayoutRun&, const LayoutRun&) = default;
};

// One row of laid-out text: its text, rectangle in layout coordinates and runs.
struct TextRowLine {
  std::string text{};
  gui::Rect rect{};
  std::vector<LayoutRun> runs{};
};

// The result of a layout; copies share the laid-out text, the runs and the full text.
struct TextLayout {
  std::shared_ptr<const gui::Galley> laid_out{};
  std::shared_ptr<const std::string> full_text{};  // the whole text when the shown text is a cut of it
  float baseline = 0.0F;  // from the top to the first row's baseline
  float extra = 0.0F;
  bool truncated = false;
  float angle = 0.0F;     // radians, clockwise about the layout's top-left corner
  bool own_text = false;  // the component's own text, which its painting notes

  static TextLayout from_job(std::shared_ptr<const gui::Galley> laid_out, bool truncated,
                             std::shared_ptr<const std::string> full_text);
  // The runs of the first row of a single-row layout, else none; made once, shared by every copy.
  const std::vector<LayoutRun>& runs() const;
  // Never empty: a missing or empty row gives one empty left-to-right run.
  static std::vector<LayoutRun> build_row_runs(std::span<const gui::GalleyRow> rows, std::size_t count,
                                               std::size_t index);
  std::vector<TextRowLine> row_lines() const;

  // Width of the laid-out text's rectangle; 0 without one.
  float width() const;

 private:
  struct RunsCell {
    std::once_flag once;
    std::vector<LayoutRun> runs;
  };
  // Made on the first `runs` of a laid-out text, so a layout that never asks allocates nothing;
  // copies share the cell they find.
  class RunsSlot {
   public:
    RunsSlot() = default;
    RunsSlot(const RunsSlot& o) : cell_(o.cell_.load(std::memory_order_acquire)) {}
    RunsSlot& operator=(const RunsSlot& o) {
      if (this != &o) cell_.store(o.cell_.load(std::memory_order_acquire), std::memory_order_release);
      return *this;
    }
    ~RunsSlot() = default;
    RunsCell& get() const;

   private:
    mutable std::atomic<std::shared_ptr<RunsCell>> cell_{};
  };
  RunsSlot runs_cell_{};
};

// What a caller hands to a layout besides the run and the width.
struct RunLook {
  const UiTokens* tokens = nullptr;  // never null
  gui::Color32 ink{};
  StackFacts stack_facts{};
  bool rtl = false;  // the interface is laid out right to left

  // The tokens given and the facts of the font stack installed in the context, the ink left to the run.
  static RunLook of(const gui::Context& ctx, const UiTokens* tokens, bool rtl);
};

// A cut of a text: a byte range of it, or the ellipsis.
struct CutPiece {
  bool ellipsis = false;
  std::size_t start = 0;
  std::size_t end = 0;
  static CutPiece range(std::size_t start, std::size_t end) { return {false, start, end}; }
  static CutPiece mark() { return {true, 0, 0}; }
  friend bool operator==(const CutPiece&, const CutPiece&) = default;
};
using Cut = absl::InlinedVector<CutPiece, 3>;

struct TextRun {
  absl::InlinedVector<Span, 3> spans{};
  std::optional<gui::Color32> colour{};       // replaces the look's ink
  std::optional<gui::Color32> mark_colour{};  // of marked spans
  float extra = 0.0F;                         // carried into the layout unchanged
  Overflow overflow = Overflow::SingleLine;
  std::uint8_t max_rows = 0;  // of MAX_ROWS; 0 counts as 1
  bool keep_ltr = false;      // left-to-right placement in a right-to-left interface
  Align align = Align::Start;
  TextRole role = role::CAPTION;

  // Lays the run out for `width` points, through the context's text memo. Always gives a layout.
  TextLayout layout(const gui::Context& ctx, const RunLook& look, float width) const;
  // The unbounded layout and the least width the run can be shown at.
  std::pair<TextLayout, float> least(const gui::Context& ctx, const RunLook& look) const;

  // Sets the role; caption_caps upper-cases every span's text by full case mapping.
  static TextRun with_role(TextRun run, TextRole role);
  // A label run whose character `index` (in characters) is underlined. The text must outlive the run.
  static TextRun mnemonic(std::string_view text, std::optional<std::size_t> index);

  // The request of a cut of the whole text (the run's span texts joined), each range piece styled
  // like the spans it crosses, the ellipsis like the span at its anchor.
  static gui::LayoutJob job_cut(const TextRun& run, const RunLook& look, std::string_view whole, const Cut& pieces,
                                bool rtl_mark);

  // The span texts joined; a single span's text without copying.
  std::string_view whole_text(std::string& storage) const;
};

}  // namespace tovrin_ui_contract::primitives::text
