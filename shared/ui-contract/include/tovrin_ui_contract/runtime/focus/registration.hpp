#pragma once
// What components register with the focus runtime: a focus stop with its key settings and key
// facts, a focus group, and two facts kept between passes in the toolkit's memory (the list a text
// entry drives, a list's tree facts).

#include <gui/id.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <tovrin_behavior/intent.hpp>
#include <tovrin_behavior/keys.hpp>
#include <tovrin_behavior/nav/step.hpp>
#include <tovrin_keymap/chord.hpp>

#include "tovrin_ui_contract/runtime/focus/key_role.hpp"
#include "tovrin_ui_contract/runtime/focus/policy.hpp"

namespace gui {
class Context;
}  // namespace gui

namespace tovrin_ui_contract::runtime::focus::registration {

using Chords = std::vector<tovrin_keymap::chord::Chord>;

// How keys act on a stop: the behaviour library's settings and the runtime's own flags.
struct KeySettings {
  tovrin_behavior::keys::KeyAccepts accepts{};
  bool space_acts = false;
  bool ctrl_tab_leaves = false;
  bool scroll_keys = false;
  bool takes_text = false;
  bool takes_digits = false;
  bool owner_steps_off = false;
  bool moves_before_commands = false;
  bool hosts_editor = false;
};

// Who takes the keys at the focus: a stop's own kind (a control, a text entry, a surface that
// takes raw chords) or the overlay layer that receives keys, in the layer's order; `Blocked` while
// another viewport's modal holds the keys.
enum class KeyOwner : std::uint8_t { Widget, Text, Recorder, App, Popup, PassivePopup, Menu, Dialog, Blocked = 255 };

// A component's own key declarations.
struct KeyFacts {
  std::shared_ptr<const Chords> claimed_chords{};  // shared with the declaration
  tovrin_behavior::intent::EditCommands edit_mask{};
  tovrin_behavior::intent::EditCommands closed_edits{};  // offered, yet not possible now
  KeyOwner key_kind = KeyOwner::Widget;
  KeptKeys keeps_keys = KeptKeys::None;
  bool enter_activates = false;
  bool space_activates = false;
  bool canvas = false;
  bool takes_end = false;
  bool alt_tap_mark = false;
  bool editor_keys = false;       // a text entry: only its editor's chords count as its typing
  std::uint16_t scroll_mods = 0;  // a canvas: bit cmd + 2 ctrl + 4 alt + 8 shift scrolls the window
  std::array<std::uint8_t, 4> more{};  // further bytes components carry through unchanged

  bool claims(tovrin_keymap::chord::Key key) const;
  friend bool operator==(const KeyFacts&, const KeyFacts&) = default;
};

// One focus stop as a component registers it in a pass.
struct Stop {
  std::optional<PartRef> part{};
  KeySettings key_settings{};
  KeyFacts key_facts{};
  gui::Id id{};      // the component: the stop id
  gui::Id widget{};  // the toolkit widget that carries focus for the stop
  std::shared_ptr<const std::string> name{};
  std::optional<gui::Id> group{};
  gui::Id group_owner{};
  gui::Id restore_to{};
  bool tab_always = false;
  bool unreachable = false;
  bool preferred = false;
  bool editor = false;
  bool selection = false;  // a selectable text part of its component
  bool bound = false;      // the component shows a bound value
  std::pair<KeyRole, std::uint8_t> key_role{KeyRole::None, 0};  // its shape's: role, key-routing byte

  Target target() const { return Target{id, part}; }
};

// Whether a group handles page moves with its own page size.
enum class GroupKind : std::uint8_t { Plain, Paged };

// The arrows a group takes, numbered as a container's roving words give them.
enum class GroupAxes : std::uint8_t { Both = 0, Horizontal = 1, Vertical = 2 };

// A focus group: members step among themselves with arrows, pages, Home and End.
struct Group {
  GroupKind kind = GroupKind::Plain;
  std::optional<std::size_t> first_column{};
  tovrin_behavior::nav::step::NavShape step{};
  std::uint32_t page = 0;
  bool wraps = false;
  bool home_end = false;
  bool bubbles = false;
  bool no_current = false;
  bool jump_moves = false;
  GroupAxes axes = GroupAxes::Both;
  std::optional<Target> remembered{};
  gui::Id id{};
  gui::Id owner{};
  gui::Id parent{};
  bool row = false;
  bool mirrored = false;
};

// The list a text entry drives, and whether Home and End go to it.
struct Drive {
  gui::Id list{};
  std::uint64_t pass = 0;
  bool home_end = false;
};

// A list's tree facts: whether Left and Right go to the list.
struct TreeFact {
  std::uint64_t pass = 0;
  bool left_right = false;
};

void record_tree(const gui::Context& ctx, gui::Id list, bool left_right);
void drive(const gui::Context& ctx, gui::Id entry, gui::Id list, bool home_end);
// The facts as readers take them: only while at most one pass old.
std::optional<Drive> drive_of(const gui::Context& ctx, gui::Id entry);
std::optional<TreeFact> tree_of(const gui::Context& ctx, gui::Id list);

struct Dropdown {
  gui::Id scope{};
  gui::Id list{};
  policy::FocusPolicy policy{};
};
// The anchored layer opened last from the stop, when its list target is a stop.
std::optional<Dropdown> dropdown_target(const gui::Context& ctx, gui::Id stop, const std::optional<PartRef>& part);

}  // namespace tovrin_ui_contract::runtime::focus::registration
