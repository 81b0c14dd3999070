#pragma once
// A specimen: one line of sample text in one font face, on the baseline every specimen of its size
// shares, cut with "…" and shrunk until its ink fits the row. It never waits for a face: until the
// face is registered it keeps its place and draws nothing.

#include <gui/access.hpp>
#include <gui/fonts.hpp>
#include <gui/geometry.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <span>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <absl/functional/function_ref.h>

#include <tovrin_ui_contract/widget.hpp>

#include "panel/faces.hpp"
#include "tovrin_font_manager/panel/samples.hpp"

namespace tovrin_font_manager::panel::specimen {

using namespace tovrin_ui_contract::widget;

namespace contract = tovrin_ui_contract::contract;

// Which face a specimen draws in; everything is borrowed from the owner for the frame.
struct SampleFace {
  struct None {};
  struct Shown {
    faces::Owner owner = faces::Owner::Installed;
    const faces::SharedCatalog* catalog = nullptr;
    const faces::FaceInfo* face = nullptr;
  };
  struct Subset {
    std::string_view name;
    const faces::Bytes* bytes = nullptr;
  };
  // A family the fonts already know.
  struct Family {
    gui::FontFamily family;
  };
  std::variant<None, Shown, Subset, Family> kind{};
};

// What an owner keeps between frames to fill a specimen's face; never copies the font bytes.
struct HeldFace {
  struct Shown {
    std::unique_ptr<const faces::FaceInfo> face;
    faces::SharedCatalog catalog;
    faces::Owner owner = faces::Owner::Installed;
  };
  struct Subset {
    std::string name;
    faces::Bytes bytes;
  };
  std::variant<Shown, Subset> held;

  SampleFace sample_face() const;
};
// An absent held face shows none.
SampleFace sample_face(const std::optional<HeldFace>& held);

class FontSampleStyle final : public StyleOf<FontSampleStyle> {
 public:
  gui::Color32 ink{};
};

struct FontSample : Component<FontSample> {
  static constexpr TypeFacts FACTS{.type_name = "tovrin_font_manager::panel::specimen::FontSample",
                                   .role = gui::access::Role::Label,
                                   .flags = Flags{}.with(Flag::Veiled)};
  using Style = FontSampleStyle;
  static Styled<FontSampleStyle> style(const StyleCx& cx);

  // Borrowed or owned.
  std::variant<std::string_view, std::string> text{};
  // Absent: the size's own row, which holds the usual faces' ink at that size (`faces::sample_row`).
  std::optional<float> line_height{};
  SampleFace face{};
  // What is shown when the face cannot draw the text whole; off, the text is shown as it is.
  samples::Fallback fallback{};
  faces::Variations variations{};
  float size = 14.0F;
  // White behind black text whatever the theme.
  bool paper = false;
  // The label ends in the text: where the face shows another one, that one takes its place there.
  bool label_ends_in_text = false;

  float line_box(float pixels_per_point) const {
    return line_height.value_or(faces::sample_row(size, pixels_per_point).height);
  }
  std::string_view text_view() const;
  // The label tells assistive technology what the sample shows; on screen the sample is itself.
  bool shows_label() const { return true; }

  gui::Vec2 measure(MeasureCx<FontSample>& m) const;
  void paint(gui::Ui& ui, Cx<FontSample>& cx) const;
  // The node's text is the text drawn, which the fallback may have chosen in place of the one asked.
  void access(Access& a, const Cx<FontSample>& cx) const;
};

// Specimens keep their face and lines between frames; a context keeps at least this many of
// them, and past it only those shown in the last two passes.
inline constexpr std::size_t MEMO_ROOM = 256;
std::size_t kept_memos(const gui::Context& ctx);

// The face's family for this frame; none while it loads, when it failed, or without a face.
std::optional<gui::FontFamily> resolve(const gui::Context& ctx, const SampleFace& face);

// A line of a face's own characters: `count` of those in its main script, the script most of its
// letters, digits and symbols are in (emoji counted as one script of their own, the common and
// inherited characters only when nothing else is there; geometric shapes never), a space between
// them: the script's letters (for emoji, its pictographs) in code point order, then, where they run
// short, its other characters in that order; with that script's four-letter code (empty for emoji).
struct OwnLine {
  std::string script;
  std::string text;
};
OwnLine own_line(std::span<const char32_t> characters, std::size_t count);

// The text a face shows for `text`: `text` when the face draws it whole (`covers`), else the first
// of the fallback's others it draws, else the built-in sample of its main script when it draws
// that, else a line of its own characters (`characters`: those the face maps, in order).
std::string shown_text(std::string_view text, const samples::Fallback& fallback,
                       absl::FunctionRef<bool(std::string_view)> covers,
                       absl::FunctionRef<std::vector<char32_t>()> characters);

}  // namespace tovrin_font_manager::panel::specimen

TOVRIN_UI_COMPONENT(tovrin_font_manager::panel::specimen::FontSample);
