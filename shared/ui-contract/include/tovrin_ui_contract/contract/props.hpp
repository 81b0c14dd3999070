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

// Setting bytes that mean "take the environment's".
inline constexpr std::uint8_t INHERIT_FLAG = 2;
inline constexpr std::uint8_t INHERIT_OPTION = 2;
inline constexpr std::uint8_t INHERIT_SECOND_OPTION = 255;

struct Common {
  IdKey id{};
  Label label{};
  std::shared_ptr<const tovrin_keymap::command::CommandRef> command{};
  std::uint8_t show_shortcut = 0;
  std::uint8_t flag = INHERIT_FLAG;  // 1 set, 0 clear, 2 the environment's
  std::uint8_t option = INHERIT_OPTION;
  std::uint8_t second_option = INHERIT_SECOND_OPTION;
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
  [[nodiscard]] W show_shortcut(bool on = true) && { return set([&](Common& c) { c.show_shortcut = on ? 1 : 0; }); }
  [[nodiscard]] W tooltip(Label l) && { return set([&](Common& c) { c.tooltip = std::move(l); }); }
  [[nodiscard]] W tooltip_disabled(Label l) && { return set([&](Common& c) { c.tooltip_disabled = std::move(l); }); }
  [[nodiscard]] W description(Label l) && { return set([&](Common& c) { c.description = std::move(l); }); }
  [[nodiscard]] W fill(Fill f) && { return set([&](Common& c) { c.fill = f; }); }
  [[nodiscard]] W flag(bool on) && { return set([&](Common& c) { c.flag = on ? 1 : 0; }); }
  [[nodiscard]] W option(std::uint8_t v) && { return set([&](Common& c) { c.option = v; }); }
  [[nodiscard]] W second_option(std::uint8_t v) && { return set([&](Common& c) { c.second_option = v; }); }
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
