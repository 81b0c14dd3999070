#pragma once
// Document text: runs in any registered family with their own variation coordinates, laid out
// outside the run model and the text memo (font samples, specimens).

#include <gui/geometry.hpp>

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tovrin_ui_contract/fonts/fonts.hpp"
#include "tovrin_ui_contract/primitives/text/run.hpp"
#include "tovrin_ui_contract/runtime/theme/tokens.hpp"

namespace gui {
class Context;
}  // namespace gui

namespace tovrin_ui_contract::primitives::content {

using fonts::FontRef;

struct DocRun {
  fonts::FontRef family{};
  std::string text{};
  std::vector<std::pair<std::array<char, 4>, float>> variations{};
  float size = 14.0F;
  gui::Color32 colour{};
  float leading = 0.0F;  // space before the run's text in its row
  std::uint16_t weight = 400;  // 600 or more asks for semibold
  bool italic = false;
  bool underline = false;
  bool strike = false;
};

struct DocText {
  bool wrap = false;
  float width = 0.0F;
  std::vector<DocRun> runs{};
  bool single_row = false;  // one row, broken anywhere
  text::Align align = text::Align::Start;

  text::TextLayout layout(const gui::Context& ctx, const tovrin_ui_contract::runtime::theme::tokens::UiTokens& tokens, bool rtl) const;
};

}  // namespace tovrin_ui_contract::primitives::content
