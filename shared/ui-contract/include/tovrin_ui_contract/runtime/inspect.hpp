#pragma once
// The inspection log: for a pass with an open inspection frame, the tree of components that ran
// (their rectangles, accessibility facts and commands), the run steps of each, and findings about
// the tree. A developer aid that stays closed in the product: nothing in the library opens a frame,
// so every gate answers at once that nothing is recorded. Callers test `records_nodes` first.

#include <gui/geometry.hpp>
#include <gui/id.hpp>
#include <gui/shape.hpp>
#include <tovrin_behavior/part.hpp>

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "tovrin_ui_contract/runtime/pass_state.hpp"

namespace tovrin_keymap::command {
struct CommandRef;
}  // namespace tovrin_keymap::command

namespace tovrin_ui_contract::runtime::inspect {

struct Finding {
  std::string kind;
  std::string place;
  std::string message;
  friend bool operator==(const Finding&, const Finding&) = default;
};

// The facts of one accessibility node, as the accessibility report supplies them.
struct Facts {
  std::string role{};
  std::string name{};
  std::vector<gui::Id> labelled_by{};
  std::string value{};
  std::vector<std::string> actions{};
  bool disabled = false;
  bool interactive = false;
  friend bool operator==(const Facts&, const Facts&) = default;
};

struct Element {
  gui::Id widget{};
  std::string_view name{};  // the short type name
  std::size_t level = 0;    // how many elements were open when it opened
  // Handed over when the element closes; empty until then.
  std::array<gui::Rect, 2> bounds{gui::Rect::nothing(), gui::Rect::nothing()};
  std::optional<Facts> facts{};
  std::shared_ptr<const tovrin_keymap::command::CommandRef> command{};
};

// Facts of a node that is not an element of its own: a part of a component.
struct NodeRecord {
  Element element{};
  gui::LayerId layer{};
  tovrin_behavior::part::PartRef part{};
};

// One inspection frame.
struct Open {
  std::vector<std::pair<Element, gui::LayerId>> elements{};  // in opening order
  std::vector<NodeRecord> nodes{};
  std::vector<std::size_t> open{};  // indexes into `elements` of the elements not yet closed
  std::vector<std::pair<gui::Id, gui::Id>> labelled{};  // (widget, label widget)
};

struct Log {
  static constexpr pass_state::Slot PASS_SLOT = pass_state::Slot::InspectLog;
  std::vector<Finding> findings{};
  std::vector<std::string_view> canvas_controls{};
  std::vector<Open> frames{};  // innermost last
  std::unordered_map<gui::Id, std::vector<std::string_view>> steps{};
};

// The part of a full type name after its namespaces, without generic arguments:
// "a::b::Name<c::T>" gives "Name".
std::string_view short_name(std::string_view type_name);

// Whether an inspection frame is open.
bool records_nodes(const gui::Context& ctx);
// The run steps recorded for the widget, leaving an empty list in their place; none (and an empty
// list made) when the widget has no entry.
std::optional<std::vector<std::string_view>> begin(const gui::Context& ctx, gui::Id widget);
void step(const gui::Context& ctx, gui::Id widget, std::string_view step_name);
// Opens an element in the innermost frame; false when no frame is open.
bool open_element(const gui::Context& ctx, std::string_view type_name, gui::Id widget, gui::LayerId layer);
// Closes the widget's element and every element opened after it, keeping the rectangles.
void close_element(const gui::Context& ctx, gui::Id widget, const std::array<gui::Rect, 2>& bounds);
// Attaches facts to the widget's last element (no part) or records them for one of its parts.
void node_facts(const gui::Context& ctx, gui::Id widget, const std::optional<tovrin_behavior::part::PartRef>& part,
                Facts facts);
void note_command(const gui::Context& ctx, gui::Id widget, std::shared_ptr<const tovrin_keymap::command::CommandRef> command);
void labelled(const gui::Context& ctx, gui::Id widget, gui::Id label);
void canvas_control(const gui::Context& ctx, std::string_view name);
// Kept once; dropped when no frame is open.
void finding(const gui::Context& ctx, Finding f);

}  // namespace tovrin_ui_contract::runtime::inspect
