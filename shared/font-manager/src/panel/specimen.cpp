#include "tovrin_font_manager/panel/specimen.hpp"

#include <gui/painter.hpp>
#include <gui/ui.hpp>

#include <limits>

#include <tovrin_ui_contract/primitives/content/doc_text.hpp>
#include <tovrin_ui_contract/runtime/env/env.hpp>
#include <tovrin_ui_contract/runtime/theme/color.hpp>

template class tovrin_ui_contract::contract::Typed<tovrin_font_manager::panel::specimen::FontSample>;
template class tovrin_ui_contract::contract::TypedPass<tovrin_font_manager::panel::specimen::FontSample>;

namespace tovrin_font_manager::panel::specimen {

namespace content = tovrin_ui_contract::primitives::content;

SampleFace HeldFace::sample_face() const {
  if (const auto* shown = std::get_if<Shown>(&held)) {
    if (!shown->face) return {};
    return {SampleFace::Shown{shown->owner, &shown->catalog, shown->face.get()}};
  }
  const auto& subset = std::get<Subset>(held);
  return {SampleFace::Subset{subset.name, &subset.bytes}};
}

SampleFace sample_face(const std::optional<HeldFace>& held) { return held ? held->sample_face() : SampleFace{}; }

std::optional<gui::FontFamily> resolve(const gui::Context& ctx, const SampleFace& face) {
  return std::visit(
      [&](const auto& k) -> std::optional<gui::FontFamily> {
        using K = std::decay_t<decltype(k)>;
        if constexpr (std::is_same_v<K, SampleFace::Shown>) {
          if (!k.catalog || !*k.catalog || !k.face) return std::nullopt;
          return faces::shown(ctx, k.owner, *k.catalog, *k.face);
        } else if constexpr (std::is_same_v<K, SampleFace::Subset>) {
          if (!k.bytes || !*k.bytes) return std::nullopt;
          return faces::subset(ctx, k.name, *k.bytes);
        } else if constexpr (std::is_same_v<K, SampleFace::Family>) {
          return k.family;
        } else {
          return std::nullopt;
        }
      },
      face.kind);
}

tovrin_ui_contract::style::cache::Styled<FontSampleStyle> FontSample::style(const FontSampleStyleKey&,
                                                                            const tovrin_ui_contract::style::cx::StyleCx& cx) {
  FontSampleStyle s;
  s.ink = tovrin_ui_contract::style::color::premultiply(cx.tokens().color.text.normal);
  return {s, false};
}

std::string_view FontSample::text_view() const {
  return std::visit([](const auto& t) { return std::string_view(t); }, text);
}

gui::Vec2 FontSample::measure(contract::MeasureCx<FontSample>& m) const {
  const float line = line_box();
  const std::optional<float> offered = m.room.width;
  const auto family = resolve(m.ui.ctx(), face);
  if (!family) return {offered.value_or(0.0F), line};
  const auto* tokens = m.tokens();
  const auto& ctx = m.ui.ctx();
  const auto laid = faces::sample_line(text_view(), *family, m.style().ink, variations, offered, line, size,
                                       [&](const content::DocText& d) { return d.layout(ctx, *tokens, false); });
  return {laid.layout.width(), line};
}

void FontSample::paint(gui::Ui& ui, contract::Cx<FontSample>& cx) const {
  const gui::Rect r = cx.rect();
  const gui::Painter painter = ui.painter().with_clip_rect(r);
  gui::Color32 ink = cx.style().ink;
  if (paper) {
    painter.rect_filled(r, gui::CornerRadius{}, gui::Color32{255, 255, 255, 255});
    ink = gui::Color32{0, 0, 0, 255};
  }
  const auto family = resolve(cx.ctx(), face);
  if (!family) return;
  const auto& tokens = *cx.env().inherited().tokens;
  const auto& ctx = cx.ctx();
  faces::paint_sample(painter, cx.content_rect(), text_view(), *family, ink, variations, size,
                      [&](const content::DocText& d) { return d.layout(ctx, tokens, false); });
}

}  // namespace tovrin_font_manager::panel::specimen
