#pragma once
// The key-chord display: a command's bound chord, a given chord or a plain shortcut text, shown as
// one line of text or as a row of key caps, with named keys in the interface language.

#include <tovrin_ui_contract/widget.hpp>
#include <gui/ui.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <tovrin_behavior/sense.hpp>
#include <tovrin_keymap/chord.hpp>
#include <tovrin_keymap/command.hpp>
#include <tovrin_keymap/layout.hpp>

#include "display/words.hpp"

namespace tovrin_ui_widgets::display::kbd {

using namespace tovrin_ui_contract::widget;

namespace contract = tovrin_ui_contract::contract;
namespace look = tovrin_ui_contract::style::look;
using tovrin_keymap::chord::Chord;
using tovrin_keymap::chord::Trigger;
using tovrin_keymap::command::CommandRef;
using words::DisplayWords;

enum class KbdLook : std::uint8_t { Inline = 0, Caps = 1 };

// The keys worked out for one pass: one part per key cap, modifiers first. `glyphs` joins them with
// nothing instead of "+".
struct Keys {
  std::vector<std::string> parts;
  bool glyphs = false;
  friend bool operator==(const Keys&, const Keys&) = default;
};

struct KbdStyleKey {
  KbdLook look = KbdLook::Inline;
  bool cap = false;
  friend bool operator==(KbdStyleKey, KbdStyleKey) = default;
};

struct KbdStyle final : StyleOf<KbdStyle> {
  std::array<float, 4> padding{};  // left, right, top, bottom
  std::optional<SurfaceLook> surface_look{};
  TextLook text{};
  float gap = 0.0F;
  StyleMetrics block{};

  const SurfaceLook* surface() const override { return surface_look ? &*surface_look : nullptr; }
  std::span<const TextLook> texts() const override { return {&text, 1}; }
  StyleMetrics metrics() const override { return block; }
};

// What a display reads of its environment at every measure, paint and report.
struct Naming {
  bool words = true;  // word naming ("Ctrl+S"); false is glyph naming
  const tovrin_keymap::layout::Layout* layout = nullptr;
  std::shared_ptr<const DisplayWords> display{};

  static Naming of(const Env& env);
};

struct Kbd : Component<Kbd> {
  static constexpr TypeFacts FACTS{
      .type_name = "tovrin_ui_widgets::display::kbd::Kbd",
      .role = gui::access::Role::Label,
      .extra_roles = {role::NO_NODE, gui::access::Role::Unknown, gui::access::Role::Unknown},
      .extra_role_count = 1,
      .flags = Flags{}.with(Flag::Unfocusable)};
  using Style = KbdStyle;
  using StyleKey = KbdStyleKey;

  Label text{};
  KbdLook look = KbdLook::Inline;
  bool cap = false;
  std::optional<Chord> chord{};
  // The bound command as the builder was given it: the run takes the common props before the
  // measure step, which still needs to know the display shows a command.
  std::shared_ptr<const CommandRef> bound{};

  Kbd() = default;
  static Kbd of_text(Label text) {
    Kbd k;
    k.text = std::move(text);
    return k;
  }
  static Kbd of_chord(Chord c) {
    Kbd k;
    k.chord = c;
    return k;
  }
  [[nodiscard]] Kbd with_look(KbdLook l) && {
    look = l;
    return std::move(*this);
  }
  [[nodiscard]] Kbd command(std::shared_ptr<const CommandRef> ref) && {
    bound = ref;
    return static_cast<contract::props::Props<Kbd>&&>(*this).command(std::move(ref));
  }

  KbdStyleKey style_key() const { return {look, cap}; }
  static Styled<KbdStyle> style(const KbdStyleKey& key, const StyleCx& cx);

  // `command` is the command resolved for the display this pass, if any.
  Keys keys(const ResolvedCommand* command, const Naming& naming) const;

  // Never clicked, even when it shows a command: it senses the pointer only for its tooltip.
  tovrin_behavior::sense::Sense sense(const Cx<Kbd>& cx) const {
    return cx.has_tooltip() ? tovrin_behavior::sense::Sense::HOVER : tovrin_behavior::sense::Sense{};
  }
  gui::Vec2 measure(MeasureCx<Kbd>& m) const;
  void paint(PaintUi& p, Cx<Kbd>& cx) const;
  void access(Access& a, Cx<Kbd>& cx) const;
};

// The one-string form of a trigger: press, double press ("Ctrl+K Ctrl+K") or hold ("Hold Space"),
// named keys in the display words. `enter_glyph` picks "⏎" over "↩" under glyph naming.
std::string text(const Trigger& trigger, bool words, const DisplayWords& display, bool enter_glyph);

}  // namespace tovrin_ui_widgets::display::kbd

TOVRIN_UI_COMPONENT(tovrin_ui_widgets::display::kbd::Kbd);
