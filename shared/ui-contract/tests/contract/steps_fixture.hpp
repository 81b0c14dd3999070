#pragma once
// What the update, state, apply and scroll-owner tests share: one body run inside a frame, pointer
// and key events, the rerun lines of the log, and the style every test leaf borrows.

#include <gui/containers.hpp>
#include <gui/context.hpp>

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <tovrin_log/log.hpp>
#include <tovrin_ui_testing/harness.hpp>

#include "leaves.hpp"

namespace steps_fixture {

// Runs `body` once, in the first pass of a frame's central panel, then moves the clock on.
inline void in_frame(tovrin_ui_testing::Harness& h, const std::function<void(gui::Ui&)>& body) {
  bool ran = false;
  h.frame([&](const gui::Context& c) {
    gui::CentralPanel{}.show(c, [&](gui::Ui& ui) {
      if (!ran) body(ui);
      ran = true;
    });
  });
  h.advance(0.05);
}

inline gui::Event move(float x, float y) { return gui::event::PointerMoved{{x, y}}; }
inline gui::Event button(float x, float y, bool down) {
  return gui::event::PointerButton{{x, y}, gui::PointerButton::Primary, down, {}};
}
inline gui::Event key(gui::Key k) { return gui::event::Key{k, std::nullopt, true, false, {}}; }

// Keeps the rerun lines of the log.
struct RerunLines : tovrin_log::Sink {
  std::mutex mutex;
  std::vector<std::string> lines;
  bool enabled(tovrin_log::Level level, std::string_view target) const override {
    return level == tovrin_log::Level::Debug && target == "tovrin_ui::rerun";
  }
  void write(const tovrin_log::Record& r) override {
    std::lock_guard lock(mutex);
    lines.emplace_back(r.message);
  }
  std::size_t count(std::string_view text) {
    std::lock_guard lock(mutex);
    std::size_t n = 0;
    for (const std::string& l : lines) n += l.find(text) != std::string::npos ? 1 : 0;
    return n;
  }
};

// The style of the test text leaf, for leaves that paint nothing of their own.
struct Styled {
  using Style = contract_leaves::TipStyle;
  using StyleKey = contract_leaves::TipKey;
  static tovrin_ui_contract::style::cache::Styled<Style> style(const StyleKey& k,
                                                               const tovrin_ui_contract::style::cx::StyleCx& c) {
    return contract_leaves::TipText::style(k, c);
  }
};

}  // namespace steps_fixture
