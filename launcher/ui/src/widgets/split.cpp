/*
 * Decides how two buttons share a width, then draws that decision. `split_layout` measures the
 * label forms and returns the chosen labels with their widths; `split_button` draws them as they
 * are, without measuring again. The caller therefore has to handle `Neither` between the two
 * calls, and keep the label texts alive until the drawing is done, since the layout holds views of
 * them.
 */
#include "widgets/split.hpp"

#include <algorithm>
#include <optional>
#include <vector>

#include <gui/ui.hpp>
#include <tovrin_log/log.hpp>

namespace palevo_launcher_ui::widgets {

namespace {

constexpr float SPLIT_GAP = 1.0F;
constexpr float SPLIT_BUTTON_HEIGHT = 34.0F;
constexpr float LABEL_ROOM = 32.0F;
constexpr std::size_t INLINE_CANDIDATES = 8;

float button_width(const gui::Context& ctx, std::string_view text) {
  return std::max(button_label(ctx, text)->rect.width() + LABEL_ROOM, 0.0F);
}

// Draws the possibly shortened `label` but hands over the part's full text as well, so shortening
// does not change how the button is announced.
gui::Response split_half(gui::Ui& ui, const SplitPart& part, std::string_view label, float min_width) {
  return ui.add_enabled_ui(part.enabled, [&](gui::Ui& inner) {
             return labelled_button(inner, label, part.text, min_width, part.tone);
           }).inner;
}

}  // namespace

SplitLayout split_layout(const gui::Context& ctx, const std::array<std::string_view, 2>& main,
                         std::span<const std::string_view> candidates, bool may_stack, float width) {
  // Each candidate measured once, kept on the stack for the usual few.
  std::array<float, INLINE_CANDIDATES> inline_widths{};
  std::vector<float> more;
  std::span<float> w;
  if (candidates.size() <= INLINE_CANDIDATES) {
    w = std::span(inline_widths).first(candidates.size());
  } else {
    more.resize(candidates.size());
    w = more;
  }
  for (std::size_t i = 0; i < candidates.size(); ++i) w[i] = button_width(ctx, candidates[i]);

  const float avail = width - SPLIT_GAP;
  const float half = avail * 0.5F;
  // Filled on first use: the short form is not measured when the long one fits, and the stacking
  // step reuses what was measured here.
  std::array<std::optional<float>, 2> main_widths{};
  const auto main_width = [&](std::size_t form) {
    if (!main_widths[form]) main_widths[form] = button_width(ctx, main[form]);
    return *main_widths[form];
  };

  // The main form is the outer loop, so every second text is tried beside the long form before the
  // main label is shortened.
  for (std::size_t form = 0; form < main.size(); ++form) {
    const float m = main_width(form);
    for (std::size_t i = 0; i < candidates.size(); ++i) {
      // Equal halves come first. With width 201, `avail` is 200 and `half` 100: needs of 90 and 80
      // give two buttons of 100.
      if (half >= std::max(m, w[i])) return {SplitLayout::Side{main[form], candidates[i], half, avail - half}};
      // Needs of 120 and 60 fail the test for halves but fit in 200: the 20 left over are shared,
      // giving 130 and 70.
      if (avail >= m + w[i]) {
        // Each gets its own width and half of what is left over.
        const float main_side = (avail - m - w[i]) * 0.5F + m;
        return {SplitLayout::Side{main[form], candidates[i], main_side, avail - main_side}};
      }
    }
  }
  if (!may_stack) return {};

  // Stacked labels do not compete for width, so each is chosen alone: the first main form, then
  // the first candidate, that fits the full width.
  std::optional<std::string_view> top;
  for (std::size_t form = 0; form < main.size() && !top; ++form) {
    if (width >= main_width(form)) top = main[form];
  }
  if (!top) return {};
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    if (width >= w[i]) return {SplitLayout::Stacked{width, *top, candidates[i]}};
  }
  return {};
}

std::pair<gui::Response, gui::Response> split_button(gui::Ui& ui, const SplitPart& main, const SplitPart& second,
                                                     const SplitLayout& layout) {
  if (const auto* side = std::get_if<SplitLayout::Side>(&layout.kind)) {
    return ui.scope([&](gui::Ui& s) {
               // Must equal the gap `split_layout` took off the width, or the halves would not
               // fill it exactly. Set inside the scope, it leaves the caller's spacing alone.
               s.spacing_mut().item_spacing.x = SPLIT_GAP;
               auto first = split_half(s, main, side->main_label, side->main_width);
               auto other = split_half(s, second, side->second_label, side->second_width);
               return std::pair{std::move(first), std::move(other)};
             }).inner;
  }
  if (const auto* stacked = std::get_if<SplitLayout::Stacked>(&layout.kind)) {
    // Two 34-point buttons and the gap make 69 points.
    const gui::Vec2 region{stacked->width, 2.0F * SPLIT_BUTTON_HEIGHT + SPLIT_GAP};
    return ui.allocate_ui_with_layout(region, ui.layout(), [&](gui::Ui& s) {
               s.spacing_mut().item_spacing.y = SPLIT_GAP;
               auto first = split_half(s, main, stacked->main_label, stacked->width);
               auto other = split_half(s, second, stacked->second_label, stacked->width);
               return std::pair{std::move(first), std::move(other)};
             }).inner;
  }
  // Reached with `Neither`, for which there are no responses to return.
  tovrin_log::fatal("palevo_launcher_ui::widgets", "split_button needs a side-by-side or stacked layout");
}

}  // namespace palevo_launcher_ui::widgets
