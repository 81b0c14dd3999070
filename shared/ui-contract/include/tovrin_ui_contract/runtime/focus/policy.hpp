#pragma once
// What a focus request names and the focus policy of a scope.

#include <gui/id.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include <tovrin_behavior/part.hpp>

namespace tovrin_ui_contract::runtime::focus {

using tovrin_behavior::part::PartRef;

// A stop, or one part of it. Parts match by key text and item index.
struct Target {
  gui::Id id{};
  std::optional<PartRef> part{};
  friend bool operator==(const Target&, const Target&) = default;
};

}  // namespace tovrin_ui_contract::runtime::focus

namespace tovrin_ui_contract::runtime::focus::policy {

// A document a canvas registers under a text key.
struct DocKey {
  std::string key;
  friend bool operator==(const DocKey&, const DocKey&) = default;
};

// A stop with its part, a bare stop id (no part), or a document.
using FocusTarget = std::variant<Target, DocKey>;

inline FocusTarget stop(gui::Id id, std::optional<PartRef> part) { return Target{id, std::move(part)}; }
inline FocusTarget bare(gui::Id id) { return Target{id, std::nullopt}; }
inline FocusTarget doc(std::string key) { return DocKey{std::move(key)}; }

// What a scope focuses when it shows up.
enum class Initial : std::uint8_t {
  None,
  First,           // the first stop, or its group's arrival stop
  FirstTabAlways,  // the first text input, else the first preferred stop
  FirstPreferred,  // the first preferred stop, else the first stop
  Named,           // the first stop whose name is the policy's name
  Anchored,        // a layer anchored to the stop it was opened from; no initial focus
};

// What a scope is to focus return and dismissal.
enum class ScopeRole : std::uint8_t { Pane = 1, Dialog = 2, Menu = 4, Plain = 5 };

// How a scope takes Escape: eagerly, also from the window's cancel (a modal dialog with it is
// reported by `escaping_dialog`); only with the focus inside; or not at all.
enum class EscapeMode : std::uint8_t { Eager = 0, Inside = 1, Off = 2 };

// When a scope focuses its initial stop by its policy: never, at each pop that passes it, or when
// the scope shows up after a frame without it.
enum class Autofocus : std::uint8_t { Never = 0, AtPop = 1, OnShowing = 2 };

struct FocusPolicy {
  Initial initial = Initial::None;
  std::shared_ptr<const std::string> name{};  // read only when `initial` is Named
  std::optional<gui::Id> list_target{};       // an anchored layer's stop that takes list keys
  bool trap = false;
  bool returns_focus = false;
  bool flag_a = false;
  bool flag_b = false;
  // An anchored layer found from a text entry: whether Enter goes to its list; none: it is no dropdown.
  std::optional<bool> entry_enter{};
  bool flag_c = false;
  EscapeMode escape_mode = EscapeMode::Off;
  ScopeRole role = ScopeRole::Plain;

  static FocusPolicy plain() { return {}; }
  // A component with this policy and no list target opens no scope of its own.
  bool opens_no_scope() const { return *this == plain() && !list_target; }

  // The name counts only for a named initial focus.
  friend bool operator==(const FocusPolicy& a, const FocusPolicy& b) {
    if (a.initial != b.initial || a.list_target != b.list_target || a.trap != b.trap ||
        a.returns_focus != b.returns_focus || a.flag_a != b.flag_a || a.flag_b != b.flag_b ||
        a.entry_enter != b.entry_enter || a.flag_c != b.flag_c || a.escape_mode != b.escape_mode || a.role != b.role) {
      return false;
    }
    if (a.initial != Initial::Named) return true;
    const std::string_view an = a.name ? std::string_view(*a.name) : std::string_view();
    const std::string_view bn = b.name ? std::string_view(*b.name) : std::string_view();
    return an == bn;
  }
};

}  // namespace tovrin_ui_contract::runtime::focus::policy
