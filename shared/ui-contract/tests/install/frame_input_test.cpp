// The frame's input hook in whole frames of the test harness: held events over passes and cut
// texts reach the toolkit as its input state shows them.

#include <gtest/gtest.h>

#include <gui/context.hpp>
#include <gui/plugin.hpp>

#include <memory>
#include <string>
#include <vector>

#include <tovrin_ui_contract/runtime/env/system.hpp>
#include <tovrin_ui_contract/runtime/frame/input_hook.hpp>
#include <tovrin_ui_testing/harness.hpp>

namespace tovrin_ui_contract::runtime::frame {
namespace frame_input_test {
namespace {

namespace ev = gui::event;

class Hook final : public gui::Plugin {
 public:
  explicit Hook(std::shared_ptr<std::vector<std::vector<gui::Event>>> seen) : seen_(std::move(seen)) {}
  std::string_view debug_name() const override { return "frame_input_test.hook"; }
  void input_hook(const gui::Context& ctx, gui::RawInput& input) override {
    frame::input_hook(ctx, input);
    seen_->push_back(input.events);
  }

 private:
  std::shared_ptr<std::vector<std::vector<gui::Event>>> seen_;
};

struct Window {
  tovrin_ui_testing::Harness h;
  std::shared_ptr<std::vector<std::vector<gui::Event>>> seen = std::make_shared<std::vector<std::vector<gui::Event>>>();
  Window() { (void)h.ctx().add_plugin(std::make_shared<Hook>(seen)); }
  std::vector<gui::Event> pass(std::vector<gui::Event> events) {
    seen->clear();
    h.frame([](const gui::Context&) {}, std::move(events));
    return seen->empty() ? std::vector<gui::Event>{} : seen->front();
  }
};

gui::Event press() { return ev::PointerButton{{5, 5}, gui::PointerButton::Primary, true, {}}; }

TEST(FrameInput, APressSplitsArrivalsOverTwoPasses) {
  Window w;
  const auto first = w.pass({ev::PointerMoved{{1, 1}}, press(), ev::PointerMoved{{2, 2}}});
  ASSERT_EQ(first.size(), 2U);
  EXPECT_TRUE(std::holds_alternative<ev::PointerButton>(first[1]));
  w.h.advance(0.1);
  const auto second = w.pass({ev::PointerMoved{{3, 3}}});
  ASSERT_EQ(second.size(), 2U);
  EXPECT_EQ(std::get<ev::PointerMoved>(second[0]).pos, (gui::Pos2{2, 2}));
  EXPECT_EQ(std::get<ev::PointerMoved>(second[1]).pos, (gui::Pos2{3, 3}));
}

TEST(FrameInput, AnOverlongTextIsCut) {
  Window w;
  const auto events = w.pass({ev::Text{std::string(1'048'577, 'p')}});
  ASSERT_EQ(events.size(), 1U);
  EXPECT_EQ(std::get<ev::Text>(events[0]).text.size(), 1'048'576U);
}

TEST(FrameInput, SystemThemeEventsReachTheAppearanceSource) {
  Window w;
  (void)w.pass({ev::SystemTheme{gui::Theme::Dark}});
  EXPECT_EQ(env::system::system_appearance(w.h.ctx()).dark, 1);
  (void)w.pass({ev::SystemTheme{std::nullopt}});
  EXPECT_EQ(env::system::system_appearance(w.h.ctx()).dark, 1);
  (void)w.pass({ev::SystemTheme{gui::Theme::Light}});
  EXPECT_EQ(env::system::system_appearance(w.h.ctx()).dark, 0);
}

}  // namespace
}  // namespace frame_input_test
}  // namespace tovrin_ui_contract::runtime::frame
