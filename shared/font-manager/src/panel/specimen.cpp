#include "tovrin_font_manager/panel/specimen.hpp"

#include <gui/context.hpp>
#include <gui/painter.hpp>
#include <gui/ui.hpp>

#include <limits>
#include <unordered_map>

#include <tovrin_ui_contract/primitives/content/doc_text.hpp>
#include <tovrin_ui_contract/widget_source.hpp>

TOVRIN_UI_COMPONENT_SOURCE(tovrin_font_manager::panel::specimen::FontSample);

namespace tovrin_font_manager::panel::specimen {

using namespace tovrin_ui_contract::widget;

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

namespace specimen_detail {
namespace {

// The memos of one context's specimens, by specimen id. Past MEMO_ROOM of them, those no pass
// showed since the last one are dropped, so a long scrolled list keeps only what it shows.
struct SpecimenMemos {
  struct Kept {
    std::shared_ptr<faces::SampleMemo> memo;
    std::uint64_t pass = 0;
  };
  std::unordered_map<std::uint64_t, Kept> by_id;
  std::uint64_t swept = 0;
};

const gui::Id MEMOS_ID = gui::Id::make("tovrin_font_manager::panel::specimen::memos");

std::shared_ptr<SpecimenMemos> memos_of(const gui::Context& ctx) {
  return ctx.data_mut([&](auto& data) {
    auto& slot = data.template get_temp_mut_or_default<std::shared_ptr<SpecimenMemos>>(MEMOS_ID);
    if (!slot) slot = std::make_shared<SpecimenMemos>();
    return slot;
  });
}

std::shared_ptr<faces::SampleMemo> memo_of(const gui::Context& ctx, gui::Id id) {
  const std::uint64_t pass = ctx.cumulative_pass_nr_for(ctx.viewport_id());
  const auto memos = memos_of(ctx);
  if (memos->by_id.size() > MEMO_ROOM && memos->swept != pass) {
    memos->swept = pass;
    std::erase_if(memos->by_id, [&](const auto& kept) { return kept.second.pass + 1 < pass; });
  }
  auto& kept = memos->by_id[id.value()];
  if (!kept.memo) kept.memo = std::make_shared<faces::SampleMemo>();
  kept.pass = pass;
  return kept.memo;
}

const gui::FontFamily* resolve_kept(const gui::Context& ctx, const SampleFace& face, faces::SampleMemo& memo) {
  return std::visit(
      [&](const auto& k) -> const gui::FontFamily* {
        using K = std::decay_t<decltype(k)>;
        if constexpr (std::is_same_v<K, SampleFace::Shown>) {
          if (!k.catalog || !*k.catalog || !k.face) return nullptr;
          return faces::shown_kept(ctx, k.owner, *k.catalog, *k.face, memo);
        } else if constexpr (std::is_same_v<K, SampleFace::Subset>) {
          if (!k.bytes || !*k.bytes) return nullptr;
          return faces::subset_kept(ctx, k.name, *k.bytes, memo);
        } else if constexpr (std::is_same_v<K, SampleFace::Family>) {
          if (!memo.family || *memo.family != k.family || !memo.registry_key.empty()) {
            memo.family = k.family;
            memo.registry_key.clear();
            for (auto& line : memo.lines) line.valid = false;
          }
          return &*memo.family;
        } else {
          return nullptr;
        }
      },
      face.kind);
}

}  // namespace
}  // namespace specimen_detail

std::size_t kept_memos(const gui::Context& ctx) { return specimen_detail::memos_of(ctx)->by_id.size(); }

Styled<FontSampleStyle> FontSample::style(const StyleCx& cx) {
  FontSampleStyle s;
  s.ink = premultiply(cx.tokens().color.text.normal);
  return {s, false};
}

std::string_view FontSample::text_view() const {
  return std::visit([](const auto& t) { return std::string_view(t); }, text);
}

gui::Vec2 FontSample::measure(MeasureCx<FontSample>& m) const {
  const float line = line_box();
  const std::optional<float> offered = m.room.width;
  const auto& ctx = m.ui.ctx();
  const auto memo = specimen_detail::memo_of(ctx, m.id());
  if (!specimen_detail::resolve_kept(ctx, face, *memo)) return {offered.value_or(0.0F), line};
  const auto* tokens = m.tokens();
  const auto& laid = faces::sample_line_kept(ctx, *memo, text_view(), m.style().ink, variations, offered, line, size,
                                             [&](const content::DocText& d) { return d.layout(ctx, *tokens, false); });
  return {laid.layout.width(), line};
}

void FontSample::paint(gui::Ui& ui, Cx<FontSample>& cx) const {
  const gui::Rect r = cx.rect();
  const gui::Painter painter = ui.painter().with_clip_rect(r);
  gui::Color32 ink = cx.style().ink;
  if (paper) {
    painter.rect_filled(r, gui::CornerRadius{}, gui::Color32{255, 255, 255, 255});
    ink = gui::Color32{0, 0, 0, 255};
  }
  const auto& ctx = cx.ctx();
  const auto memo = specimen_detail::memo_of(ctx, cx.id());
  if (!specimen_detail::resolve_kept(ctx, face, *memo)) return;
  const auto& tokens = *cx.env().inherited().tokens;
  const gui::Rect content_rect = cx.content_rect();
  const auto& line = faces::sample_line_kept(ctx, *memo, text_view(), ink, variations, content_rect.width(),
                                             content_rect.height(), size,
                                             [&](const content::DocText& d) { return d.layout(ctx, tokens, false); });
  faces::paint_line(painter, content_rect, text_view(), line, ink);
}

}  // namespace tovrin_font_manager::panel::specimen
