/*
 * Holds the value logic behind labels: equality, translation, and the label scheme and gap found
 * in the environment. The environment lookups accept an empty environment and answer with a
 * fallback, so callers can use them before anything is installed. Equality compares what a label
 * was built from and not its translated text, so the outcome does not depend on the language.
 */
#include "tovrin_ui_contract/contract/label/props.hpp"

#include <cmath>

#include "tovrin_ui_contract/runtime/env/env.hpp"
#include "tovrin_ui_contract/runtime/env/values.hpp"
#include "tovrin_ui_contract/runtime/theme/tokens.hpp"

namespace tovrin_ui_contract::contract::label::props {

// Emptiness is settled first, so two empty labels match however they were built. After that a word
// key and a plain text differ even when they read the same, because the word key can be
// translated.
bool same_label(const Label& a, const Label& b) {
  if (a.empty() || b.empty()) return a.empty() && b.empty();
  if (const auto* w = a.word_key()) {
    const auto* o = b.word_key();
    return o != nullptr && w->id == o->id && w->english == o->english && w->context == o->context;
  }
  if (b.word_key() != nullptr) return false;
  return a.plain() == b.plain();
}

bool same_tooltip(const std::optional<TooltipSpec>& a, const std::optional<TooltipSpec>& b) {
  if (!a || !b) return !a && !b;
  return same_label(a->main, b->main) && same_label(a->disabled, b->disabled);
}

// The English text stands in when there is no environment, no word table or no translation. A
// label without a word key comes back as it is.
Label resolved_label(const runtime::env::Env& env, const Label& label) {
  if (const auto* w = label.word_key()) {
    if (env && env.inherited().words) {
      if (auto t = env.inherited().words->translated_label(*w)) return Label::shared(std::move(t));
    }
    return Label::text(w->english);
  }
  return label;
}

IconSpec IconGlyph::spec() const {
  IconSpec s;
  s.colour = tint;
  s.source = source;
  s.mark = mark;
  s.keep_direction = keep_direction;
  return s;
}

// An icon glyph has no text and gives an empty view.
std::string_view Glyph::text() const {
  if (const auto* l = std::get_if<Label>(&v)) return l->plain();
  return {};
}

Glyph GlyphLabel::resolved(const runtime::env::Env& env) const {
  if (const auto* icon = std::get_if<IconGlyph>(&v)) return Glyph{*icon};
  return Glyph{resolved_label(env, std::get<Label>(v))};
}

bool operator==(const GlyphLabel& a, const GlyphLabel& b) {
  // The alternatives must match before `std::get` reads `b`, which would throw on the wrong one.
  if (a.v.index() != b.v.index()) return false;
  if (const auto* i = std::get_if<IconGlyph>(&a.v)) return *i == std::get<IconGlyph>(b.v);
  return same_label(std::get<Label>(a.v), std::get<Label>(b.v));
}

namespace place {
bool operator==(const Sized& a, const Sized& b) {
  if (a.kind != b.kind) return false;
  // For a track kind that carries no value the number is ignored, so two such tracks are equal
  // even if `value` differs.
  const bool valued = layout::body::track_carries_value(a.kind);
  return !valued || a.value == b.value;
}
}  // namespace place

bool operator==(const SideLabel& a, const SideLabel& b) {
  // Both notes must be present or both absent before they are compared; the presence test comes
  // first so that neither optional is dereferenced while empty.
  const bool notes = a.note.has_value() == b.note.has_value() && (!a.note || same_label(*a.note, *b.note));
  return a.scrub == b.scrub && a.resettable == b.resettable && a.kind == b.kind && a.place == b.place &&
         a.icon == b.icon && notes && same_tooltip(a.tooltip, b.tooltip) &&
         a.link == b.link;
}

// Gives null unless the label is a glyph placed inside the field. Scrubbing needs both the label's
// wish and the caller's permission.
std::shared_ptr<const InsideLabel> inside(const runtime::env::Env& env, const SideLabel& side, bool scrub_allowed) {
  const kind::GlyphKind* g = side.kind.glyph();
  if (g == nullptr || !side.place.inside()) return nullptr;
  return std::make_shared<const InsideLabel>(
      InsideLabel{g->glyph.resolved(env), side.tooltip, scrub_allowed && side.scrub});
}

// No value means that no scheme was set, which stays distinct from an explicit `Default`; callers
// decide how to treat it.
std::optional<LabelScheme::Kind> label_scheme(const runtime::env::Env& env) {
  if (!env) return std::nullopt;
  const LabelScheme* s = env.inherited().values.find<LabelScheme>();
  if (s == nullptr) return std::nullopt;
  return s->value;
}

bool in_bar(const runtime::env::Env& env) {
  return env && env.inherited().values.get<runtime::env::values::InBar>().value;
}

float label_gap(const runtime::env::Env& env) {
  if (!env || !env.inherited().tokens) return 0.0F;
  const auto& gaps = env.inherited().tokens->tokens->space.gap;
  return in_bar(env) ? gaps.tight : gaps.inline_;
}

}  // namespace tovrin_ui_contract::contract::label::props
