#pragma once
// What the display widgets' tests share: a harness with the embedded fonts, frames in a column of
// a chosen width under a chosen size set and direction, a host that measures a child by question,
// and the shapes of a frame.

#include <gui/access.hpp>
#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui/shape.hpp>
#include <gui/ui.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <tovrin_host/host.hpp>
#include <tovrin_theme/app_sizes.hpp>
#include <tovrin_theme/builtins.hpp>
#include <tovrin_ui_contract/contract/component_source.hpp>
#include <tovrin_ui_contract/fonts/defaults.hpp>
#include <tovrin_ui_contract/fonts/fonts.hpp>
#include <tovrin_ui_contract/runtime/env/env.hpp>
#include <tovrin_ui_contract/runtime/theme/tokens.hpp>
#include <tovrin_ui_testing/harness.hpp>

namespace display_fixture {

namespace contract = tovrin_ui_contract::contract;
namespace style = tovrin_ui_contract::style;
using tovrin_theme::theme::Size;
using tovrin_ui_contract::runtime::env::Env;

inline std::shared_ptr<const tovrin_ui_contract::runtime::theme::tokens::UiTokens> tokens_of(Size size, bool dark = false) {
  static const tovrin_theme::app_sizes::AppSizes sizes{};
  tovrin_ui_contract::runtime::theme::tokens::Mode mode{.size = size};
  if (dark) mode.dark = true;
  return std::make_shared<const tovrin_ui_contract::runtime::theme::tokens::UiTokens>(
      tovrin_ui_contract::runtime::theme::tokens::UiTokens::of_theme(tovrin_theme::builtins::BUILTINS[0], mode, std::nullopt, sizes));
}

// How a frame's content is set out.
struct Setting {
  std::optional<Size> size{};
  bool dark = false;
  bool rtl = false;
  bool disabled = false;
  float width = 400.0F;
  std::function<void(tovrin_ui_contract::runtime::env::Scoped&)> scope{};
};

// Runs `f` in a column `width` wide, in the setting's tokens, values and direction.
inline void in_setting(gui::Ui& ui, const Setting& s, const std::function<void(gui::Ui&)>& f) {
  auto scope = std::make_shared<tovrin_ui_contract::runtime::env::Scoped>(*Env::of(ui));
  if (s.size) scope->inherited_mut().tokens = tokens_of(*s.size, s.dark);
  if (s.scope) s.scope(*scope);
  scope->recompute_key();
  Env::run_in(ui, Env(std::move(scope)), [&](gui::Ui& in) {
    gui::UiBuilder b;
    const gui::Rect room = in.available_rect_before_wrap();
    b.max_rect = gui::Rect{room.min, {room.min.x + s.width, room.max.y}};
    if (s.rtl) b.layout = gui::Layout::top_down(gui::Align::Max);
    b.disabled = s.disabled;
    gui::Ui column = in.new_child(b);
    f(column);
    in.advance_cursor_after_rect(column.min_rect());
  });
}

struct Fixture {
  tovrin_ui_testing::Harness h;
  // A window of the host's shell on `os`; none: the harness's own, which keys read as a Mac's.
  explicit Fixture(std::optional<tovrin_host::target::Os> os = std::nullopt) : h(spec_for(os)) {
    tovrin_ui_contract::fonts::load_with(h.ctx(), tovrin_ui_contract::fonts::defaults::deflated_default_definitions(),
                                         {});
    if (os) h.command_input().os = *os;
  }
  static tovrin_ui_contract::wiring::install::InstallSpec spec_for(std::optional<tovrin_host::target::Os> os) {
    auto s = tovrin_ui_testing::Harness::test_spec();
    if (os) {
      s.shell = tovrin_host::target::ShellInfo::of_host();
      s.shell->os = *os;
    }
    return s;
  }
  // Runs `frames` frames of the content; answers the last output.
  gui::FullOutput show(const Setting& s, const std::function<void(gui::Ui&)>& f, int frames = 3,
                       std::vector<gui::Event> events = {}) {
    gui::FullOutput out;
    for (int i = 0; i < frames; ++i) {
      out = h.frame(
          [&](const gui::Context& ctx) {
            gui::CentralPanel().with_frame(gui::Frame::none()).show(ctx, [&](gui::Ui& ui) { in_setting(ui, s, f); });
          },
          i + 1 == frames ? std::move(events) : std::vector<gui::Event>{});
    }
    return out;
  }
};

// A leaf that measures a child by question (0 offered, 1 least, 2 at a width) and keeps the sizes.
template <class C>
struct Probe : contract::Component<Probe<C>> {
  static constexpr contract::TypeFacts FACTS{.type_name = "display_fixture::Probe", .role = contract::role::NO_NODE};
  struct ProbeStyle final : style::look::StyleOf<ProbeStyle> {};
  using Style = ProbeStyle;
  struct StyleKey {
    friend bool operator==(StyleKey, StyleKey) = default;
  };
  static style::cache::Styled<ProbeStyle> style(const StyleKey&, const style::cx::StyleCx&) { return {{}, false}; }

  std::function<C()> make;
  std::vector<contract::run::CallRoom> rooms;
  std::vector<gui::Vec2>* out = nullptr;

  gui::Vec2 measure(contract::MeasureCx<Probe>& m) const {
    out->clear();
    std::uint64_t key = 1;
    for (const auto& room : rooms) out->push_back(m.child(key++, make(), room));
    return {10, 10};
  }
};

// No node of its own: none, or a generic container without properties (which assistive
// technology passes over).
inline bool absent(const gui::access::Node* node) {
  return node == nullptr || (node->role == gui::access::Role::GenericContainer && !node->label && !node->value);
}

inline contract::run::CallRoom natural() { return {contract::run::RoomKind::Ideal, 0.0F, 0.0F}; }
inline contract::run::CallRoom least() { return {contract::run::RoomKind::Least, 0.0F, 0.0F}; }
inline contract::run::CallRoom at(float w) { return {contract::run::RoomKind::Width, w, 0.0F}; }

template <class T>
std::vector<T> shapes_of(const gui::FullOutput& out) {
  std::vector<T> found;
  for (const gui::ClippedShape& c : out.flat_shapes()) {
    if (const auto* s = std::get_if<T>(&c.shape.v)) found.push_back(*s);
  }
  return found;
}

}  // namespace display_fixture
