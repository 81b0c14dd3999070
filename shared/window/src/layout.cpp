/*
 * Turns button layout text such as "close:minimize,maximize" into the window buttons of the left
 * and right sides. Layout::parse strips the wrapping, splits at the first colon and has read_side
 * fill each half, the left one first. LayoutWatch takes its starting layout from a policy decision
 * and uses the parser only for its fallback text.
 */
#include "tovrin_window/layout.hpp"

#include <algorithm>

namespace tovrin_window {

namespace {

std::string_view trim(std::string_view s) {
  const auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return s;
}

// The out vector is one of placed's own two sides, so a button accepted earlier on either side is
// dropped: "close:close" gives one button, on the left. Unknown and empty items are skipped.
void read_side(std::string_view side, std::vector<Button>& out, const Layout& placed) {
  while (true) {
    const auto comma = side.find(',');
    const std::string_view item = trim(side.substr(0, comma));
    std::optional<Button> button;
    if (item == "minimize") button = Button::Minimize;
    else if (item == "maximize") button = Button::Maximize;
    else if (item == "close") button = Button::Close;
    if (button) {
      const auto has = [&](const std::vector<Button>& v) { return std::find(v.begin(), v.end(), *button) != v.end(); };
      if (!has(placed.left) && !has(placed.right) && !has(out)) out.push_back(*button);
    }
    // This must come before the prefix is cut: npos + 1 wraps to 0, and the loop would read the
    // same item forever.
    if (comma == std::string_view::npos) break;
    side.remove_prefix(comma + 1);
  }
}

}  // namespace

Layout Layout::parse(std::string_view text) {
  text = trim(text);
  const auto quote = [](char c) { return c == '\'' || c == '"'; };
  while (!text.empty() && quote(text.front())) text.remove_prefix(1);
  while (!text.empty() && quote(text.back())) text.remove_suffix(1);
  Layout out;
  const auto colon = text.find(':');
  // Without a colon, substr(0, npos) is the whole text, so a bare "close" lands on the left.
  read_side(text.substr(0, colon), out.left, out);
  if (colon != std::string_view::npos) read_side(text.substr(colon + 1), out.right, out);
  return out;
}

namespace layout {

LayoutWatch::LayoutWatch(const policy::Decision& decision) : three_buttons_(decision.three_buttons) {
  if (decision.button_layout) {
    layout_ = *decision.button_layout;
  } else if (decision.three_buttons) {
    layout_.right = {Button::Minimize, Button::Maximize, Button::Close};
  } else {
    layout_ = Layout::parse("appmenu:close");
  }
  previous_ = layout_;
}

}  // namespace layout

}  // namespace tovrin_window
