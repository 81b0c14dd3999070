/*
 * Runs test bodies inside a frame and builds the environments and side labels they work on.
 * in_frame reads the Env from the panel's Ui and passes it to the body, which can derive others
 * from it through with_value. Each derived Env is a copy, so calls can be chained, a scheme first
 * and then a bar, without touching the one they started from. The small placement and kind helpers
 * each return one alternative, and side joins a placement with a kind into a SideLabel.
 */
#pragma once
// What the label tests share: a frame with the root environment, environments with a label scheme
// or inside a bar, and side labels by placement.

#include <gui/containers.hpp>
#include <gui/ui.hpp>

#include <functional>
#include <memory>
#include <optional>

#include <tovrin_ui_testing/harness.hpp>

#include "tovrin_ui_contract/contract/label/props.hpp"
#include "tovrin_ui_contract/fonts/defaults.hpp"
#include "tovrin_ui_contract/fonts/fonts.hpp"
#include "tovrin_ui_contract/runtime/env/env.hpp"
#include "tovrin_ui_contract/runtime/env/values.hpp"

namespace label_support {

namespace lp = tovrin_ui_contract::contract::label::props;
using tovrin_ui_contract::runtime::env::Env;

// A harness with the embedded default fonts, so labels have widths.
class Harness : public tovrin_ui_testing::Harness {
 public:
  // The fonts are loaded into the context here, before a test can run its first frame, since
  // measured text depends on them.
  Harness() {
    tovrin_ui_contract::fonts::load_with(ctx(), tovrin_ui_contract::fonts::defaults::deflated_default_definitions(), {});
  }
};

// Runs exactly one frame with the given events. Calling it again on the same harness continues
// with the same context, which is how tests carry state from one pass to the next.
inline void in_frame(tovrin_ui_testing::Harness& h, const std::function<void(gui::Ui&, const Env&)>& body,
                     std::vector<gui::Event> events = {}) {
  h.frame([&](const gui::Context& c) {
    gui::CentralPanel{}.show(c, [&](gui::Ui& ui) { body(ui, Env::of(ui)); });
  }, std::move(events));
}

// A copy of the environment with an application value set.
template <class T>
Env with_value(const Env& env, T value) {
  auto copy = std::make_shared<tovrin_ui_contract::runtime::env::Scoped>(*env);
  copy->inherited_mut().values.set(std::move(value));
  // The key is recomputed after the value is set. Otherwise the copy would still carry the key of
  // the environment it was made from.
  copy->recompute_key();
  return Env(std::move(copy));
}
inline Env with_scheme(const Env& env, std::optional<std::uint8_t> scheme) {
  // Without a scheme the environment comes back as it is; 0 is a scheme like any other and is set.
  return scheme ? with_value(env, lp::LabelScheme{static_cast<lp::LabelScheme::Kind>(*scheme)}) : env;
}
inline Env in_bar(const Env& env) { return with_value(env, tovrin_ui_contract::runtime::env::values::InBar{true}); }

inline lp::SideLabel side(lp::LabelPlace place, lp::LabelKind kind = {}) {
  lp::SideLabel s;
  s.place = place;
  s.kind = std::move(kind);
  return s;
}
inline lp::LabelPlace column() { return {lp::place::Column{}}; }
inline lp::LabelPlace above() { return {lp::place::Above{}}; }
inline lp::LabelPlace after() { return {lp::place::After{}}; }
inline lp::LabelPlace before() { return {lp::place::Before{}}; }
inline lp::LabelPlace inside() { return {lp::place::Inside{}}; }
inline lp::LabelPlace sized(tovrin_ui_contract::layout::body::TrackKind kind, float value) { return {lp::place::Sized{kind, value}}; }
inline lp::LabelKind hidden() { return {lp::kind::Hidden{}}; }
inline lp::LabelKind custom(lp::Label l) { return {lp::kind::Custom{std::move(l)}}; }
inline lp::LabelKind text_glyph(std::string_view t) {
  return {lp::kind::GlyphKind{lp::GlyphLabel::text(lp::Label::text(t))}};
}
inline lp::LabelKind icon_glyph(std::string name) {
  lp::IconGlyph g;
  g.source.v = tovrin_ui_contract::primitives::icon::source::Named{std::move(name)};
  return {lp::kind::GlyphKind{lp::GlyphLabel::icon(std::move(g))}};
}

}  // namespace label_support
