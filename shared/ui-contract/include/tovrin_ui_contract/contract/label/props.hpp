#pragma once
// The label props of labelled components: what a side label shows (`LabelKind`), where it goes
// (`LabelPlace`), glyphs and the label a field draws inside itself, and the application value
// through which containers choose their children's label scheme.

#include <gui/geometry.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "tovrin_ui_contract/contract/cx/decls.hpp"
#include "tovrin_ui_contract/contract/erased.hpp"
#include "tovrin_ui_contract/contract/props.hpp"
#include "tovrin_ui_contract/layout/track.hpp"
#include "tovrin_ui_contract/primitives/icon.hpp"
#include "tovrin_ui_contract/runtime/env/app_values.hpp"

namespace tovrin_ui_contract::runtime::env {
class Env;
}  // namespace tovrin_ui_contract::runtime::env

namespace tovrin_ui_contract::contract::label::props {

using contract::props::Label;
using primitives::icon::IconMark;
using primitives::icon::IconSource;
using primitives::icon::IconSpec;

// Labels compare by content: the same text, or the same word.
bool same_label(const Label& a, const Label& b);
bool same_tooltip(const std::optional<TooltipSpec>& a, const std::optional<TooltipSpec>& b);
// The label as a static or shared text: a word becomes its translation, shared, or its English text.
Label resolved_label(const runtime::env::Env& env, const Label& label);

// An icon shown as a glyph: tint, source, mark and two flags.
struct IconGlyph {
  std::optional<gui::Color32> tint{};
  IconSource source{};
  std::optional<IconMark> mark{};
  bool keep_direction = false;
  bool single_colour = false;

  IconSpec spec() const;
  friend bool operator==(const IconGlyph&, const IconGlyph&) = default;
};

// A resolved glyph: an icon, or a static or shared text.
struct Glyph {
  std::variant<IconGlyph, Label> v{};

  bool is_icon() const { return std::holds_alternative<IconGlyph>(v); }
  const IconGlyph* icon() const { return std::get_if<IconGlyph>(&v); }
  // The text of a text glyph; empty for an icon.
  std::string_view text() const;
};

struct GlyphLabel {
  std::variant<IconGlyph, Label> v{};

  static GlyphLabel icon(IconGlyph g) { return GlyphLabel{std::move(g)}; }
  static GlyphLabel text(Label l) { return GlyphLabel{std::move(l)}; }
  Glyph resolved(const runtime::env::Env& env) const;
  friend bool operator==(const GlyphLabel& a, const GlyphLabel& b);
};

namespace kind {
struct Own {
  friend bool operator==(Own, Own) = default;
};
struct Hidden {
  friend bool operator==(Hidden, Hidden) = default;
};
struct GlyphKind {
  GlyphLabel glyph{};
  friend bool operator==(const GlyphKind&, const GlyphKind&) = default;
};
struct Custom {
  Label label{};
  friend bool operator==(const Custom& a, const Custom& b) { return same_label(a.label, b.label); }
};
}  // namespace kind

struct LabelKind {
  std::variant<kind::Own, kind::Hidden, kind::GlyphKind, kind::Custom> v{};

  bool hidden() const { return std::holds_alternative<kind::Hidden>(v); }
  const kind::GlyphKind* glyph() const { return std::get_if<kind::GlyphKind>(&v); }
  const kind::Custom* custom() const { return std::get_if<kind::Custom>(&v); }
  friend bool operator==(const LabelKind&, const LabelKind&) = default;
};

namespace place {
struct Column {
  friend bool operator==(Column, Column) = default;
};
struct Above {
  friend bool operator==(Above, Above) = default;
};
// `Exact` caps the label's width at `value`; the other kinds place like `Above`.
struct Sized {
  layout::body::TrackKind kind = layout::body::TrackKind::Content;
  float value = 0.0F;  // the kinds that carry a value
  friend bool operator==(const Sized& a, const Sized& b);
};
struct After {
  friend bool operator==(After, After) = default;
};
struct Before {
  friend bool operator==(Before, Before) = default;
};
struct Inside {
  friend bool operator==(Inside, Inside) = default;
};
}  // namespace place

struct LabelPlace {
  std::variant<place::Column, place::Above, place::Sized, place::After, place::Before, place::Inside> v{};

  bool column() const { return std::holds_alternative<place::Column>(v); }
  bool after() const { return std::holds_alternative<place::After>(v); }
  bool before() const { return std::holds_alternative<place::Before>(v); }
  bool inside() const { return std::holds_alternative<place::Inside>(v); }
  friend bool operator==(const LabelPlace&, const LabelPlace&) = default;
};

struct SideLabel {
  bool scrub = false;
  bool resettable = false;
  LabelKind kind{};
  LabelPlace place{};
  std::optional<IconSpec> icon{};
  std::optional<Label> note{};
  std::optional<TooltipSpec> tooltip{};
  bool link = false;

  friend bool operator==(const SideLabel& a, const SideLabel& b);
};

// A label a field draws inside itself.
struct InsideLabel {
  Glyph glyph{};
  std::optional<TooltipSpec> tooltip{};
  bool scrub = false;
};

// Only a glyph placed inside: the glyph resolved, the tooltip copied, the scrub flag where allowed.
std::shared_ptr<const InsideLabel> inside(const runtime::env::Env& env, const SideLabel& side, bool scrub_allowed);

// How a container's children place their labels. Stored and keyed as its byte.
struct LabelScheme {
  enum class Kind : std::uint8_t {
    Default,    // column labels end at one line beside their fields, with a separator
    Column,     // no separator, labels start at one line; marks an inside label for the column
    OwnWidths,  // column labels keep their own width and start at one line
  };
  Kind value = Kind::Default;

  static void write_key(const LabelScheme& s, runtime::env::app_values::KeySink sink) {
    runtime::env::app_values::write_le(sink, static_cast<std::uint8_t>(s.value), 1);
  }
  friend bool operator==(LabelScheme, LabelScheme) = default;
};
// The scheme in force; none when no container set one.
std::optional<LabelScheme::Kind> label_scheme(const runtime::env::Env& env);
bool in_bar(const runtime::env::Env& env);

// The gap between a label and its field: the inline gap, the bar gap inside a bar.
float label_gap(const runtime::env::Env& env);

}  // namespace tovrin_ui_contract::contract::label::props
