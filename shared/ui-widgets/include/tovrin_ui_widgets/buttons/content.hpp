#pragma once
// A button's content: the icon (or a picture in its place), the label, the shortcut hint, a trailing
// icon and a detail line; their lines, measure, placement in a row or a stack, the metrics and
// looks a button style holds, and the content's painting.

#include <gui/geometry.hpp>

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include <absl/container/inlined_vector.h>

#include <tovrin_ui_contract/widget.hpp>

namespace gui {
class Context;
}  // namespace gui

namespace tovrin_ui_widgets::buttons::content {

using namespace tovrin_ui_contract::widget;

namespace look = tovrin_ui_contract::style::look;
namespace text = tovrin_ui_contract::primitives::text;
using tovrin_ui_contract::style::cx::VariantParts;

// One measure, placement or paint's description of the content; it borrows its texts and icons.
struct ContentSpec {
  std::optional<std::size_t> mnemonic{};     // in characters of `label`
  std::optional<float> picture_aspect{};     // width over height of a picture in the icon slot
  std::string_view label{};
  const IconSpec* icon = nullptr;
  const IconSpec* trailing_icon = nullptr;
  std::optional<std::string_view> hint{};
  std::string_view detail{};
  bool stacked = false;
  bool busy = false;
  Align align = Align::Start;
  std::optional<TextRole> role{};

  // The whole label on one row, cut with an ellipsis.
  TextRun run() const;
  // The label as the stacked content breaks it: none, one or two runs.
  absl::InlinedVector<TextRun, 2> lines() const;
  bool has_icon() const { return icon != nullptr || picture_aspect.has_value(); }
  bool shows_hint() const { return !label.empty() && hint && !hint->empty() && !busy; }
};

struct ContentSlots {
  std::optional<gui::Rect> icon{};
  std::optional<gui::Rect> label{};
  std::optional<gui::Rect> hint{};
  std::optional<gui::Rect> trailing{};
  gui::Rect row{};
};

struct ContentStack {
  absl::InlinedVector<gui::Rect, 2> lines{};
  gui::Vec2 size{};
  std::optional<gui::Rect> icon{};
  std::optional<gui::Rect> trailing{};
};

// What lays the content's text out: the measure context's fonts or the painter's.
struct ContentText {
  const gui::Context* ctx = nullptr;
  RunLook look{};
  TextLayout layout(const TextRun& run, float width) const { return run.layout(*ctx, look, width); }
  std::pair<TextLayout, float> least(const TextRun& run) const { return run.least(*ctx, look); }
};

struct ContentLook {
  StateColors quiet_ink{};
  float gap = 0.0F;
  float stacked_icon = 0.0F;
  float tight_gap = 0.0F;

  static ContentLook of(const StyleCx& cx);
  friend bool operator==(const ContentLook&, const ContentLook&) = default;
};

// The run of the hint or the detail: one plain caption piece, unwrapped; the hint always left to right.
TextRun hint_run(std::string_view hint);
TextRun detail_run(std::string_view detail);

// The inline icon size of the control size.
float measured_icon(const StyleCx& cx);

// The measure room: the width offered (none: unbounded) and whether the least width is asked.
struct Room {
  std::optional<float> width{};
  bool least = false;
};

// The content's size; `icon` is the inline icon size, `look` gives the gap and stacked icon.
gui::Vec2 measure(const ContentText& text, const Room& room, const ContentSpec& spec, const ContentLook& look, float icon);

// The slots of one row.
ContentSlots slots(const ContentSpec& spec, bool hint_shown, gui::Rect row, bool rtl, float icon, float trailing, float gap,
                float label_width, float hint_width);
ContentSlots inline_slots(const ContentText& text, const ContentSpec& spec, const ContentLook& look, gui::Rect content, bool rtl,
                       float icon);

// The stack of given line sizes.
ContentStack stack(const ContentSpec& spec, std::span<const gui::Vec2> lines, gui::Rect rect, bool rtl, float icon,
                float trailing, float gap);
ContentStack stacked_in(const ContentText& text, const ContentSpec& spec, const ContentLook& look, gui::Rect content, bool rtl,
                     float trailing);

// Insets, height and gap of a button of the context's size class; `radius` is the variant's corner.
StyleMetrics metrics(const StyleCx& cx, float radius);

// The top at which `laid` is drawn so its first baseline sits where an x centred in `rect` would.
float text_top(const ContentText& text, gui::Rect rect, const TextLayout& laid);

// The button's surface on the variant's look: its fill, border and corners, raised and pressed kinds.
SurfaceLook surface(const StyleCx& cx, const VariantParts& parts);
// The text and icon looks in the variant's ink; the icon at the inline icon size.
std::pair<TextLook, IconLook> ink(const StyleCx& cx);
// Parts drawn on a filled button: the soft accent look, or that look on a fill of one colour.
VariantParts on_parts(const StyleCx& cx);
VariantParts filled_parts(const StyleCx& cx, gui::Color32 fill);

// The state the content's colours are resolved for.
struct ContentState {
  tovrin_theme::stateful::State mode = tovrin_theme::stateful::State::Rest;
  tovrin_theme::stateful::Flags flags{};
  tovrin_theme::stateful::Mix mix{};
  gui::Color32 resolve(const StateColors& c) const { return c.resolve(mode, flags, mix); }
};

// Paints the content into the content rectangle: icon (none while busy), label lines or row, hint,
// trailing icon and detail line.
void paint(const Draw& d, const ContentState& state, const TextLook& text_look, const IconLook& icon_look,
           const ContentLook& content_look, const ContentSpec& spec, gui::Rect content);

}  // namespace tovrin_ui_widgets::buttons::content
