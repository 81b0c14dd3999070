#pragma once
// The props every component carries at its start, and the builders that set them.

#include <gui/id.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include <tovrin_theme/variant.hpp>

#include "tovrin_ui_contract/contract/fill.hpp"
#include "tovrin_ui_contract/runtime/env/label.hpp"
#include "tovrin_ui_contract/style/control_size.hpp"

namespace tovrin_keymap::command {
struct CommandRef;
}  // namespace tovrin_keymap::command

namespace tovrin_ui_contract::contract::props {

struct AutoId {
  friend constexpr bool operator==(AutoId, AutoId) = default;
};
struct SaltId {
  std::uint64_t salt = 0;
  friend constexpr bool operator==(SaltId, SaltId) = default;
};
using IdKey = std::variant<AutoId, SaltId, gui::Id>;

// The one label type, for the props and everything else the user reads.
using runtime::env::label::Label;

using style::control_size::ControlSize;

struct Common {
  IdKey id{};
  Label label{};
  std::shared_ptr<const tovrin_keymap::command::CommandRef> command{};
  bool show_shortcut = false;
  // Absent: the scope's, as are the style salt's.
  std::optional<ControlSize> control_size{};
  // Folded into the component's style key, so that components that differ in it cache their styles
  // apart.
  std::optional<std::uint8_t> style_salt{};
  Fill fill = Fill::None;
  Label tooltip{};
  Label tooltip_disabled{};
  Label description{};
  // The component's own variant request; it wins over the environment's variant provider, which
  // answers where the component asks none.
  std::optional<tovrin_theme::variant::Variant> variant{};

  // What `take_common` leaves behind: every prop at its default except the fill setting and the
  // variant request, which the run reads from the component after taking its props.
  Common taken() && {
    Common out = std::move(*this);
    *this = Common{};
    fill = out.fill;
    variant = out.variant;
    return out;
  }
};

// The builders every component gets; each takes the component and answers it with one prop set.
template <class W>
class Props {
 public:
  [[nodiscard]] W id(gui::Id explicit_id) && { return set([&](Common& c) { c.id = explicit_id; }); }
  [[nodiscard]] W salt(std::uint64_t s) && { return set([&](Common& c) { c.id = SaltId{s}; }); }
  [[nodiscard]] W label(Label l) && { return set([&](Common& c) { c.label = std::move(l); }); }
  [[nodiscard]] W command(std::shared_ptr<const tovrin_keymap::command::CommandRef> ref) && {
    return set([&](Common& c) { c.command = std::move(ref); });
  }
  [[nodiscard]] W show_shortcut(bool on = true) && { return set([&](Common& c) { c.show_shortcut = on; }); }
  [[nodiscard]] W tooltip(Label l) && { return set([&](Common& c) { c.tooltip = std::move(l); }); }
  [[nodiscard]] W tooltip_disabled(Label l) && { return set([&](Common& c) { c.tooltip_disabled = std::move(l); }); }
  [[nodiscard]] W description(Label l) && { return set([&](Common& c) { c.description = std::move(l); }); }
  [[nodiscard]] W fill(Fill f) && { return set([&](Common& c) { c.fill = f; }); }
  [[nodiscard]] W control_size(ControlSize size) && { return set([&](Common& c) { c.control_size = size; }); }
  [[nodiscard]] W style_salt(std::uint8_t salt) && { return set([&](Common& c) { c.style_salt = salt; }); }
  [[nodiscard]] W variant(tovrin_theme::variant::Variant v) && {
    return set([&](Common& c) { c.variant = std::move(v); });
  }

  const Common& common() const { return common_; }
  Common& common_mut() { return common_; }

 private:
  template <class F>
  W&& set(F&& f) {
    f(common_);
    return static_cast<W&&>(*this);
  }
  Common common_{};
};

}  // namespace tovrin_ui_contract::contract::props
