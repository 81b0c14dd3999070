// A repaint asked for from a background thread reaches the window while it lives and does nothing
// once it is gone.

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "fixture.hpp"
#include <tovrin_ui_contract/widget_calls.hpp>

namespace repaint_test {
namespace {

using sections_fixture::Fixture;

TEST(PanelRepaint, FromAnotherThreadWhileTheWindowLivesAndNotAfter) {
  std::function<void()> wake;
  {
    auto f = std::make_unique<Fixture>();
    (void)f->frame([&](gui::Ui& ui) { wake = tovrin_ui_contract::widget::repaint_from_any_thread(ui.ctx()); });
    std::atomic<int> asked{0};
    f->h.ctx().set_request_repaint_callback([&](const gui::RepaintRequest&) { ++asked; });
    std::thread([&] { wake(); }).join();
    EXPECT_GE(asked.load(), 1);
    f->h.ctx().set_request_repaint_callback(nullptr);
  }
  // The window's context is gone: the call reaches nothing.
  std::thread([&] { wake(); }).join();
}

}  // namespace
}  // namespace repaint_test
