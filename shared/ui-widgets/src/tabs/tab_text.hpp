#pragma once
// What the tab's measure, parts and paint steps share: its part names, its runs and their widths.

#include <gui/context.hpp>

#include <string>
#include <string_view>

#include <tovrin_behavior/part.hpp>

#include "tovrin_ui_contract/widget.hpp"
#include "tovrin_ui_widgets/tabs/tab.hpp"

namespace tovrin_ui_widgets::tabs::tab::text_of {

using namespace tovrin_ui_contract::widget;

using tovrin_behavior::part::PartKey;

inline constexpr PartKey TEXT{"text"};
inline constexpr PartKey CLOSE{"close"};
inline constexpr PartKey PROGRESS{"progress"};

// The fixed chrome: end padding, the icon and its gap, the close part and its gap.
inline float chrome(const TabStyle& s, bool has_icon, bool closable) {
  float w = s.end_padding;
  if (has_icon) w += s.icon_size + s.gap;
  if (closable) w += s.gap + s.close_size;
  return w;
}

TextRun title_run(const ShownTitle& title, TextRole role);
TextRun count_run(std::string_view count);
TextRun mark_run(TextRole role);

struct Measured {
  ShownTitle title{};
  std::string_view count{};  // empty without a count
  TextWidths widths{};
};
// The tab's texts and their widths in the environment's fonts; `storage` keeps a translated count.
Measured measure(const Tab& tab, const TabStyle& s, const gui::Context& ctx, const Env& env, std::string_view label,
                 bool rtl, std::shared_ptr<const std::string>& storage);

}  // namespace tovrin_ui_widgets::tabs::tab::text_of
