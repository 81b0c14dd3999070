#pragma once
// The focus state of one viewport: the stops, groups, rows, documents and scopes registered in this
// pass and the last, which toolkit widget stands for which stop, and the records of the pass flow.
// Every focus decision is made here and comes out as a list of acts for the toolkit.

#include <gui/geometry.hpp>
#include <gui/id.hpp>

#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>
#include <absl/container/inlined_vector.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tovrin_ui_contract/runtime/focus/policy.hpp"
#include "tovrin_ui_contract/runtime/focus/registration.hpp"
#include "tovrin_ui_contract/runtime/pass_state.hpp"
#include "tovrin_ui_contract/runtime/toolkit/focus.hpp"
#include "tovrin_ui_contract/runtime/toolkit/memory.hpp"

namespace tovrin_ui_contract::runtime::focus {

using KeyFilter = toolkit::focus::KeyFilter;

// How focus arrived at a stop.
enum class FocusOrigin : std::uint8_t { Pointer = 0, Keyboard = 1, Program = 2, Restored = 3 };

// A focus act for the toolkit; `focus::apply` is the only place that carries it out.
struct Act {
  enum class Kind : std::uint8_t { Focus, Release };
  Kind kind = Kind::Focus;
  gui::Id widget{};
  KeyFilter filter{};  // Focus only

  static Act focus(gui::Id widget, KeyFilter filter = {}) { return {Kind::Focus, widget, filter}; }
  static Act release(gui::Id widget) { return {Kind::Release, widget, {}}; }
  friend bool operator==(const Act&, const Act&) = default;
};
using Acts = absl::InlinedVector<Act, 2>;

// A registered stop: the registration, the innermost scope open when it registered, and whether it
// reports its position in its group.
struct StopRec : registration::Stop {
  gui::Id scope{};
  bool takes_position = false;
};

struct RowGroups {
  std::vector<gui::Id> rows{};  // ascending by value
  gui::Id owner{};
  bool flag = false;
};

struct ScopeRec {
  std::optional<Target> came_from{};
  policy::FocusPolicy policy{};
  gui::Id parent{};
  bool closing = false;
  policy::Autofocus autofocus = policy::Autofocus::Never;
  std::shared_ptr<const std::string> label{};
};

struct MovedTo {
  Target target{};
  std::uint64_t pass = 0;
  FocusOrigin origin = FocusOrigin::Keyboard;
};

// What a press does to focus: it takes it, the focus stays, neither takes nor keeps it, or the
// press hit no stop.
enum class PressFocus : std::uint8_t { Takes = 0, Stays = 1, Neither = 2, HitNothing = 3 };

// What the pass's press does to focus, decided at the pass start and carried out at its end.
struct SettlePlan {
  std::optional<PartRef> part{};
  gui::Id stop{};
  gui::Id fallback{};
  gui::Id pane{};
  bool keep = false;
  PressFocus origin = PressFocus::Stays;
};

struct TabOff {
  gui::Id widget{};
  std::optional<bool> forward{};  // none: no Tab left the widget
};

// The focused stop as the pass end leaves it, for the next pass's input, routing and commands.
struct FocusedRecord {
  std::shared_ptr<const registration::Chords> chords{};
  std::optional<registration::KeyFacts> editor_facts{};
  gui::Id stop{};
  gui::Id widget{};  // 0 when it is the stop id or the stop is a text input
  gui::Id menu_owner{};
  gui::Id fallback_stop{};
  bool toolkit_editor = false;
  bool ctrl_tab_leaves = false;
  bool toolkit_keys = false;
  bool toolkit_tab = false;
  bool toolkit_moves = false;
  bool text_edit = false;
  bool toolkit_copy = false;
};

struct BarReturn {
  gui::Id bar{};
  Target target{};
};

// One entry of the Tab order: a plain stop, or a group's arrival stop tagged with the group.
struct Entry {
  const StopRec* stop = nullptr;
  gui::Id group{};
};

using IdHash = toolkit::memory::IdHash;
using GroupMap = absl::flat_hash_map<gui::Id, registration::Group, IdHash>;
using ScopeMap = absl::flat_hash_map<gui::Id, ScopeRec, IdHash>;

struct State {
  static constexpr pass_state::Slot PASS_SLOT = pass_state::Slot::FocusStates;

  std::vector<StopRec> stops{}, last_stops{};
  absl::flat_hash_set<gui::Id, IdHash> stop_ids{}, widget_ids{};
  GroupMap groups{}, last_groups{};
  std::vector<RowGroups> row_groups{}, last_row_groups{};
  // The row lists of dropped row groups, emptied, for the next pass's groups to fill.
  std::vector<std::vector<gui::Id>> spare_rows{};
  absl::flat_hash_map<std::string, gui::Id> docs{}, last_docs{};
  ScopeMap scopes{}, last_scopes{};
  std::vector<gui::Id> opened{}, last_opened{};
  std::vector<std::pair<gui::Id, std::size_t>> scope_stack{};
  absl::flat_hash_map<gui::Id, Target, IdHash> widget_stops{};
  gui::Id focused_widget{};
  std::optional<MovedTo> moved_to{};
  std::optional<Target> reveal{};
  std::optional<Target> deferred{};
  std::uint64_t pass_number = 0;
  gui::Id applied_widget{};

  // Scopes.
  absl::flat_hash_map<gui::Id, std::size_t, IdHash> body_starts{};
  absl::flat_hash_map<gui::Id, std::uint64_t, IdHash> autofocused{};
  bool autofocus_applied = false;
  gui::Id surrender{};

  // Canvases.
  gui::Id held_canvas{};
  absl::InlinedVector<gui::Id, 1> canvases{};

  // The pass flow.
  std::optional<SettlePlan> settle_plan{};
  gui::Id commit{};
  gui::Id held_focus{};
  gui::Id focused_at_start{};
  TabOff tab_off{};
  bool moved_this_pass = false;
  // The pass's Tab rule: whether Tab visits every control, and in a dialog only text.
  bool all_controls = true;
  bool dialog_text_only = false;
  std::optional<policy::FocusTarget> pending{};
  bool focus_visible = false;
  bool requested_in_pass = false;
  std::size_t app_widgets_seen = 0;
  bool toolkit_moves = false;
  gui::Id surrender_later{};
  std::optional<BarReturn> bar_return{};
  std::vector<std::pair<std::optional<PartRef>, gui::Id>> held_parts{}, last_held_parts{};
  FocusedRecord record{};
  // The focused part as its component laid it out in the pass numbered `pass`.
  struct PartRing {
    gui::Id component{};
    gui::Rect rect{};
    std::uint64_t pass = 0;
  };
  std::optional<PartRing> part_ring{};

  // ---- Stops ----
  const StopRec* find_stop(const Target& t) const;
  // The stop the focused widget stands for.
  const StopRec* stop_of_focus() const;
  Acts push_stop(const registration::Stop& stop);
  // A stop of this pass registering: an editor that registers again keeps its place.
  Acts register_stop(const registration::Stop& stop, bool toolkit_focused);
  Acts enter_stop(const StopRec& rec, FocusOrigin origin);
  Acts apply_target(const policy::FocusTarget& target);
  static KeyFilter filter_of(const registration::Stop& stop);

  // ---- Groups, over the previous pass ----
  std::optional<registration::Group> group(gui::Id id) const;
  const StopRec* arrival(const registration::Group& g) const;
  bool is_row_child(const StopRec& stop) const;
  bool in_row_child() const;
  // The Tab order within a scope (0: the whole viewport).
  void entries(gui::Id scope, bool all_controls, std::vector<Entry>& out) const;

  // ---- Scopes ----
  const ScopeRec* scope_rec(gui::Id id) const;
  // The bound on every walk along parent links: a scope made its own parent must not hang a walk.
  std::size_t walk_limit() const { return scopes.size() + last_scopes.size() + 1; }
  bool within(gui::Id a, gui::Id b) const;
  gui::Id menu_scope(gui::Id scope) const;
  gui::Id trap_of(const StopRec* stop) const;
  bool in_trapping_scope() const;
  const StopRec* return_stop(gui::Id scope) const;
  struct WalkOut {
    const StopRec* stop = nullptr;
    absl::InlinedVector<gui::Id, 4> scopes{};
  };
  WalkOut walk_out(gui::Id scope) const;
  const StopRec* restored_focus(gui::Id widget) const;
  // The nearest scope around a stop (previous pass's records) whose policy passes `pred`; 0 when none.
  template <class P>
  gui::Id nearest_last(gui::Id scope, P&& pred) const {
    std::size_t left = walk_limit();
    while (scope != gui::Id{} && left-- > 0) {
      const auto it = last_scopes.find(scope);
      if (it == last_scopes.end()) return {};
      if (pred(it->second)) return scope;
      scope = it->second.parent;
    }
    return {};
  }
  void push_scope(gui::Id id, const policy::FocusPolicy& policy, std::optional<Target> ret, bool closing,
                  policy::Autofocus autofocus, gui::Id toolkit_focused);
  Acts pop_scope(std::uint64_t frame);

  // ---- The pass flow ----
  // Moves this pass's registrations to the previous pass's and starts the pass's records afresh.
  void rotate();
};

}  // namespace tovrin_ui_contract::runtime::focus
