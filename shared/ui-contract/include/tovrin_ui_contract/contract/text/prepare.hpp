#pragma once
// The preparation half of a component's text: focus, caret blink, colour, selection requests and
// the hand-over to the text adapter (`prepare`), the arrival policy (`arrive`), the report to
// assistive technology (`facts`), and whether an edit is open (`run_open`, in state.hpp).

#include <gui/geometry.hpp>
#include <gui/id.hpp>
#include <gui/shape.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tovrin_ui_contract/contract/text/facts.hpp"
#include "tovrin_ui_contract/contract/text/job.hpp"
#include "tovrin_ui_contract/contract/text/state.hpp"
#include "tovrin_ui_contract/contract/text/value.hpp"
#include "tovrin_ui_contract/primitives/text_adapter.hpp"

namespace gui {
class Ui;
}  // namespace gui

namespace tovrin_ui_contract::contract {
struct CxCore;
}  // namespace tovrin_ui_contract::contract

namespace tovrin_ui_contract::contract::text {

// The step's input besides the declaration.
struct StepInput {
  gui::Rect rect{};
  std::optional<gui::Color32> caret_colour{};  // premultiplied; none: the toolkit style's
  float caret_width = 0.0F;
  bool primary_color = false;  // the editor draws in the primary text colour
};

// Where the component's press on the text stands: none, under way, or ended this pass.
enum class TextPress : std::uint8_t { None = 0, UnderWay = 2, Ended = 4 };

// What `prepare` needs of the component beyond its pass core, and what it leaves there.
struct TextCore {
  CxCore* core = nullptr;
  bool enabled = true;
  bool read_only = false;
  bool senses_presses = false;
  TextPress press = TextPress::None;
  bool disabled_focusable = false;  // a disabled-state tooltip or a description
  // Whether the component's focus sits on one of its declared parts.
  std::function<bool()> focus_on_part{};
  // Focus is away for a menu and will come back here.
  bool focus_returns = false;
  // Out.
  bool in_edit = false;
  std::optional<std::size_t> shape_slot{};
};

struct Prepared {
  primitives::text_adapter::RunReport run{};
  // The text the adapter left: the edit's, else the declaration's or its idle text, which outlive
  // the run.
  std::optional<std::string> edited{};
  std::string_view unedited{};
  gui::Id text_id{};
  bool read_only = false;
  bool holds_anchored_layer = false;
  bool caret_visible = true;
  bool commit = false;
  bool editing_before = false;
  bool press_cancelled = false;
  bool menu_open = false;
  bool moved_to_part = false;
  bool interactive_now = true;

  std::string_view shown() const { return edited ? std::string_view(*edited) : unedited; }
};

// The caret blink's half period, in seconds.
inline constexpr double BLINK_HALF = 0.53;

// The widget-memory slot that remembers whether the text was edited before the press in progress.
struct InEditBeforePress {
  bool value = false;
  friend bool operator==(InEditBeforePress, InEditBeforePress) = default;
};

Prepared prepare(TextCore& core, gui::Ui& ui, const TextDecl& decl, TextState& state, const StepInput& input,
                 bool commit_request);
void arrive(const gui::Context& ctx, gui::Id text_id, gui::Id component, const TextDecl& decl, TextState& state,
            bool pointer_inside, bool select_all_done);
// Publishes the text to assistive technology; none when no node was created.
std::optional<TextFacts> facts(const gui::Context& ctx, TextState& state, gui::Id text_id, const Prepared& prepared,
                               gui::Vec2 offset, bool password);

}  // namespace tovrin_ui_contract::contract::text
