#pragma once
// The text adapter: once per pass and editable text, it picks the working text, applies what
// changes it outside the toolkit editor's own keys (input method, insertions, edit commands,
// completions, replace requests), decides Escape, Tab and commit characters, shows the toolkit
// editor, and records the edit and how it ended in the component's `TextState`. Also the read-only
// selectable variant and the two small helpers every change goes through.
//
// Character indices count Unicode scalar values; offsets are UTF-8 bytes. An index past the end
// maps to the end. UI thread only.

#include <gui/geometry.hpp>
#include <gui/id.hpp>
#include <gui/shape.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "tovrin_ui_contract/primitives/text/run.hpp"
#include "tovrin_ui_contract/primitives/text_input.hpp"
#include "tovrin_ui_contract/runtime/access/text.hpp"
#include "tovrin_ui_contract/runtime/any_box.hpp"

namespace gui {
class Context;
class Ui;
}  // namespace gui

namespace tovrin_ui_contract::runtime::keys::intents {
struct Intents;
}  // namespace tovrin_ui_contract::runtime::keys::intents

namespace tovrin_ui_contract::primitives::text_adapter {

using text_input::TextOptions;

// How an edit ended; the adapter only sets it, the contract's text step consumes it.
// How the text's edit ended this pass; `None` while it goes on. `TabLeft`: focus left by Tab
// without the key (set by others).
enum class Outcome : std::uint8_t {
  TabLeft = 0,
  Tab = 1,
  Submitted = 2,
  Committed = 3,
  FocusLost = 4,
  Escaped = 5,
  Reverted = 6,
  None = 255,
};

// The edit actions of edit intents, in the order of the library edit commands.
namespace action {
inline constexpr std::uint8_t CUT = 0;
inline constexpr std::uint8_t COPY = 1;
inline constexpr std::uint8_t PASTE = 2;
inline constexpr std::uint8_t SELECT_ALL = 3;
inline constexpr std::uint8_t UNDO = 4;
inline constexpr std::uint8_t REDO = 5;
inline constexpr std::uint8_t DELETE = 6;
}  // namespace action

namespace completion {

struct Completions {
  std::optional<std::size_t> pick{};
  std::optional<std::pair<std::size_t, std::size_t>> range{};  // bytes
  std::vector<text_input::Completion> candidates{};
  std::string query{};
  std::optional<std::string> accepted{};
  bool open = false;

  void close() {
    candidates.clear();
    open = false;
    range.reset();
    query.clear();
  }
  friend bool operator==(const Completions&, const Completions&) = default;
};

}  // namespace completion

struct Rows {
  std::vector<runtime::access::text::Line> lines{};
  std::vector<std::uint64_t> starts{};  // byte offset at which each row starts
  friend bool operator==(const Rows&, const Rows&) = default;
};

struct Composition {
  std::string preedit{};
  std::size_t start = 0;  // character index
  friend bool operator==(const Composition&, const Composition&) = default;
};

struct SubmitMods {
  bool primary = false;
  bool ctrl = false;
  bool alt = false;
  bool shift = false;
  friend bool operator==(SubmitMods, SubmitMods) = default;
};

// A request from the component, taken by the next run.
struct ReplaceRequest {
  struct None {
    friend bool operator==(None, None) = default;
  };
  struct Revert {
    friend bool operator==(Revert, Revert) = default;
  };
  struct Replace {
    std::string text{};
    friend bool operator==(const Replace&, const Replace&) = default;
  };
  std::variant<None, Revert, Replace> kind{};
  bool is_none() const { return std::holds_alternative<None>(kind); }
  friend bool operator==(const ReplaceRequest&, const ReplaceRequest&) = default;
};

using SharedValue = std::shared_ptr<const runtime::AnyBox>;

// The adapter's memory of one editable text; copies copy the strings and share the values.
struct TextState {
  std::optional<std::size_t> last_caret{};
  completion::Completions completions{};
  std::optional<std::pair<std::size_t, std::size_t>> held_selection{};  // (caret, anchor)
  std::optional<std::string> edit_text{};
  std::optional<std::string> pending_text{};
  std::optional<Composition> composition{};
  std::optional<Rows> access_rows{};
  ReplaceRequest replace_request{};
  SharedValue held_value{};
  SharedValue synced_value{};
  // The shown value `synced_value` was boxed from: held, so the same pointer is the same value.
  std::shared_ptr<const void> synced_from{};
  // The shared text last declared and its content key: held, its address cannot come to stand for
  // another text while the key lives.
  std::shared_ptr<const std::string> keyed_text{};
  std::uint64_t text_key = 0;
  double blink_epoch = 0.0;
  SubmitMods submit_mods{};
  bool edited = false;
  // The caret is to be brought into view once the text is laid out whole.
  bool reveal_pending = false;
  bool keep_focus = false;
  Outcome outcome = Outcome::None;
  // The contract's text step's own flags; the adapter never touches them.
  bool replaced_externally = false;
  bool select_all_pending = false;
  bool pointer_arrival_pending = false;
  bool completions_wished = false;  // the completions popup was asked open

  friend bool operator==(const TextState&, const TextState&) = default;
};

struct RunRequest {
  gui::Rect rect{};
  std::string_view placeholder_text{};
  std::string_view name{};
  std::string_view value_text{};
  std::uint64_t value_key = 0;  // the content key of `value_text`; 0: none
  double time = 0.0;
  const gui::Context* ctx = nullptr;
  gui::Ui* ui = nullptr;
  gui::Id id{};
  const TextOptions* decl = nullptr;
  runtime::keys::intents::Intents* intents = nullptr;
  gui::Color32 ink{};
  // The caret: none keeps the toolkit style's colour and width.
  std::optional<gui::Color32> caret_colour{};
  float caret_width = 0.0F;
  std::uint32_t style_word = 0;
  bool primary_color = false;  // the editor draws in the primary text colour
  bool read_only = false;
  bool editable = true;
  bool display_enabled = true;
  bool interactive = true;
  bool right_to_left = false;
  bool focused = false;
  bool popup_open = false;
  bool keep_selection = false;
  bool anchored_layer_held = false;
  bool caret_visible = true;
  bool reveal_caret = false;
};

struct RunReport {
  std::optional<float> first_baseline{};
  text::TextLayout layout{};
  bool focused = false;
  bool pressed = false;
  std::optional<bool> tab{};  // a reported Tab: true for Tab, false for Shift+Tab
};

// The editor id of a component's text.
gui::Id editor_id(gui::Id component, std::string_view name);

RunReport run(const RunRequest& request, TextState& state);

// Replaces the characters between a and b (either order) with `replacement`; the caret goes after it.
void replace_selection(const gui::Context& ctx, gui::Id editor, std::string& text, std::size_t a, std::size_t b,
                       std::string_view replacement);
// The caret's byte offset in `text`; none without a stored editor state or cursor.
std::optional<std::size_t> caret_byte(const gui::Context& ctx, gui::Id editor, std::string_view text);

struct SelectableSpec {
  gui::Id editor_id{};
  gui::Id component_id{};
  text::TextLayout layout{};
  const text::TextRun* run = nullptr;
  gui::Rect rect{};
  gui::Vec2 offset{};
  gui::Color32 ink{};
  bool enabled = true;
};

void show_selectable(gui::Ui& ui, const SelectableSpec& spec);
// An edit action on a read-only text shown under `editor`: select all, or copy (cut copies).
void select_or_copy(const gui::Context& ctx, gui::Id editor, std::string_view text, std::uint8_t edit_action);

// The input stage of a run (step 4), exposed for the run itself.
namespace input_stage {
struct Stage {
  const RunRequest& request;
  TextState& state;
  gui::Id editor;
  std::string& text;
  bool& changed;
};
void apply(Stage& stage);
}  // namespace input_stage

}  // namespace tovrin_ui_contract::primitives::text_adapter
