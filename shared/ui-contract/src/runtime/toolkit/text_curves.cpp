#include "runtime/toolkit/text_curves.hpp"

#include <gui/context.hpp>
#include <gui/style.hpp>

#include <optional>

namespace tovrin_ui_contract::runtime::toolkit::text_curves {

namespace {

// The fixed key of the remembered curves in the toolkit's temporary memory.
constexpr gui::Id TEXT_CURVES_ID = gui::Id::from_hash(0x7E47C0B5E5A1D3C1ULL);

}  // namespace

bool same_curve(gui::AlphaFromCoverage a, gui::AlphaFromCoverage b) {
  if (a.kind != b.kind) return false;
  return a.kind != gui::AlphaFromCoverage::Kind::Gamma || a.gamma == b.gamma;
}

void sync_text_curves(const gui::Context& ctx, bool dark) {
  const auto light_style = gui::style_of(ctx, gui::Theme::Light);
  const auto dark_style = gui::style_of(ctx, gui::Theme::Dark);
  const gui::AlphaFromCoverage light_now = light_style->visuals.text_alpha_from_coverage;
  const gui::AlphaFromCoverage dark_now = dark_style->visuals.text_alpha_from_coverage;
  const std::optional<TextCurves> kept =
      ctx.read([](const gui::ContextState& s) { return s.memory.data.get_temp<TextCurves>(TEXT_CURVES_ID); });

  // A style still carrying what was applied keeps its remembered own curve; any other curve was
  // written by someone else and becomes its own.
  TextCurves next{.light = light_now, .dark = dark_now};
  if (kept) {
    if (same_curve(light_now, kept->applied)) next.light = kept->light;
    if (same_curve(dark_now, kept->applied)) next.dark = kept->dark;
  }
  next.applied = dark ? next.dark : next.light;

  if (!same_curve(light_now, next.applied) || !same_curve(dark_now, next.applied)) {
    for (const gui::Theme theme : {gui::Theme::Dark, gui::Theme::Light}) {
      gui::Visuals visuals = gui::style_of(ctx, theme)->visuals;
      visuals.text_alpha_from_coverage = next.applied;
      gui::set_visuals_of(ctx, theme, std::move(visuals));
    }
  }
  // Unchanged curves stay as remembered: a steady pass stores nothing.
  if (kept && same_curve(kept->light, next.light) && same_curve(kept->dark, next.dark) &&
      same_curve(kept->applied, next.applied)) {
    return;
  }
  ctx.data_mut([&](gui::IdTypeMap& data) { (void)data.insert_temp(TEXT_CURVES_ID, next); });
}

}  // namespace tovrin_ui_contract::runtime::toolkit::text_curves
