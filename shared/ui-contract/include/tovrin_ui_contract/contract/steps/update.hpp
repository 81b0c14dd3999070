#pragma once
// The update step's pieces that components and their owners share: popup ids, popup declarations
// and the modifier word of a keyboard activation.

#include <gui/id.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <tovrin_keymap/chord.hpp>

#include "tovrin_ui_contract/contract/erased.hpp"

namespace tovrin_ui_contract::contract::steps::update {

// The id of a component's popup: every shower and closer derives it so.
gui::Id popup_id(gui::Id component, std::string_view name, std::uint64_t at = 0);

// Declares a popup of the component for this pass (from its parts step); the update step opens and
// closes it and writes `open`.
void declare_popup(CxCore& core, PopupDecl decl);
// The popups as the update step left them.
const std::vector<PopupDecl>& popups(const CxCore& core);

// A keyboard activation's modifier word: bit 0 command, 1 control, 2 alt, 3 shift.
std::uint32_t mods_word(const tovrin_keymap::chord::Mods& m);

// The environment's focus-group override: `component` registers its stops in `group` instead of
// its own groups.
struct GroupOverride {
  gui::Id component{};
  gui::Id group{};
  friend bool operator==(const GroupOverride&, const GroupOverride&) = default;
};

// The ids of a component's focus group and of the group its members rove in; a body hands the
// second to its children's environment as their member context.
gui::Id focus_group_id(gui::Id component);
gui::Id roving_group_id(gui::Id component);
// The roving group the component is a member of: the environment's member context, for shapes
// that are members.
std::optional<gui::Id> member_of(const runtime::env::Env& env, bool member);
// Names, from the component's update, the member focus enters its roving group at and the group
// that group nests in.
void roving_anchors(CxCore& core, std::optional<gui::Id> entry, std::optional<gui::Id> parent = std::nullopt);

// The environment's canvas document: `component` is a canvas showing the document `name`.
struct CanvasDocument {
  gui::Id component{};
  std::string name{};
  friend bool operator==(const CanvasDocument&, const CanvasDocument&) = default;
};
// The id a text editor keeps its text state under, in widget memory and in the toolkit.
gui::Id text_id(gui::Id component, std::string_view text);
// The id of a selection stop of a selectable part.
gui::Id selection_id(gui::Id focus, const tovrin_behavior::part::PartRef& part);

}  // namespace tovrin_ui_contract::contract::steps::update
