// The update and state steps over whole frames: activation by click and by Enter, popup triggers,
// a disabled leaf, two fields bound to one value, the hover amount under reduced motion, and a
// row's moves and reveals reaching the containers that scroll it.

#include <gtest/gtest.h>

#include <gui/containers.hpp>
#include <gui/context.hpp>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <tovrin_log/log.hpp>
#include <tovrin_ui_testing/harness.hpp>

#include "leaves.hpp"
#include "tovrin_ui_contract/contract/component.hpp"
#include "tovrin_ui_contract/contract/overlay/popups.hpp"
#include "tovrin_ui_contract/contract/steps/scroll_owner.hpp"
#include "tovrin_ui_contract/contract/steps/update.hpp"
#include "tovrin_ui_contract/runtime/focus.hpp"
#include "tovrin_ui_contract/runtime/keys/stage.hpp"
#include "tovrin_ui_contract/runtime/memory/stage.hpp"

namespace update_state_test {
namespace {

namespace contract = tovrin_ui_contract::contract;
namespace runtime = tovrin_ui_contract::runtime;
namespace values = contract::values;
namespace so = contract::steps::scroll_owner;
using tovrin_behavior::part::PartKey;
using tovrin_behavior::part::PartRef;
using tovrin_behavior::sense::Sense;
using tovrin_ui_testing::Harness;

constexpr gui::Id BUTTON = gui::Id::from_hash(0xb701);
constexpr gui::Id OTHER = gui::Id::from_hash(0xb702);
constexpr gui::Id LIST = gui::Id::from_hash(0xb703);
constexpr gui::Id BODY = gui::Id::from_hash(0xb704);
const PartKey ARROW("arrow");

// What a leaf saw in its last pass.
struct Seen {
  std::vector<contract::Activation::Kind> activations{};
  bool popup_open = false;
  float hover = -1.0F;
  std::uint8_t mode = 255;
  std::optional<int> value{};
};

// A button-like leaf; with `popup` it declares a popup triggered by its arrow part.
struct Button : contract::Component<Button> {
  static constexpr contract::TypeFacts FACTS{
      .type_name = "update_state_test::Button", .role = 1, .flags = contract::Flags{}.with(contract::Flag::OwnsPopups)};
  using Style = contract_leaves::TipStyle;
  using StyleKey = contract_leaves::TipKey;
  static tovrin_ui_contract::style::cache::Styled<Style> style(const StyleKey& k,
                                                               const tovrin_ui_contract::style::cx::StyleCx& c) {
    return contract_leaves::TipText::style(k, c);
  }
  Seen* seen = nullptr;
  bool popup = false;

  gui::Vec2 measure(contract::MeasureCx<Button>&) const { return {100, 30}; }
  Sense sense() const { return Sense::CLICK | Sense::FOCUS; }
  runtime::focus::registration::KeyFacts keys() const {
    runtime::focus::registration::KeyFacts k;
    k.activation_keys = 3;  // Enter and Space
    return k;
  }
  void parts(contract::cx::PartsCx& p, contract::Cx<Button>& cx) const {
    if (!popup) return;
    const gui::Rect r = p.rect();
    (void)p.part(ARROW, {{r.max.x - 20, r.min.y}, r.max}).sense(Sense::CLICK);
    contract::steps::update::declare_popup(cx.core(), {PartRef{ARROW, std::nullopt}, "menu", 0, false, false});
  }
  void update(gui::Ui&, contract::Cx<Button>& cx) const {
    if (seen == nullptr) return;
    const auto kind = cx.core().activation.kind;
    if (kind != contract::Activation::Kind::None) seen->activations.push_back(kind);
    const auto& popups = contract::steps::update::popups(cx.core());
    seen->popup_open = !popups.empty() && popups[0].open;
  }
  void paint(gui::Ui&, contract::Cx<Button>& cx) const {
    if (seen == nullptr) return;
    seen->hover = cx.core().steps.hover;
    seen->mode = cx.core().steps.mode;
  }
  contract::Response finish(contract::Cx<Button>&& cx) && { return std::move(cx).response(); }
};

// A number field bound to the host; `edit_to` sets it in its update.
struct Field : contract::Component<Field> {
  static constexpr contract::TypeFacts FACTS{.type_name = "update_state_test::Field", .role = 1};
  using Style = contract_leaves::TipStyle;
  using StyleKey = contract_leaves::TipKey;
  using Value = int;
  static tovrin_ui_contract::style::cache::Styled<Style> style(const StyleKey& k,
                                                               const tovrin_ui_contract::style::cx::StyleCx& c) {
    return contract_leaves::TipText::style(k, c);
  }
  values::Bind<int> bound{};
  std::optional<int> edit_to{};
  Seen* seen = nullptr;
  values::BindMut<int> binding() const { return bound.binding(); }
  gui::Vec2 measure(contract::MeasureCx<Field>&) const { return {60, 20}; }
  void update(gui::Ui&, contract::Cx<Field>& cx) const {
    if (edit_to) cx.set(*edit_to);
  }
  void paint(gui::Ui&, contract::Cx<Field>& cx) const {
    if (seen != nullptr && cx.value() != nullptr) seen->value = *cx.value();
  }
  contract::Response finish(contract::Cx<Field>&& cx) && { return std::move(cx).response(); }
};

gui::Event move(float x, float y) { return gui::event::PointerMoved{{x, y}}; }
gui::Event button(float x, float y, bool down) {
  return gui::event::PointerButton{{x, y}, gui::PointerButton::Primary, down, {}};
}
gui::Event key(gui::Key k) { return gui::event::Key{k, std::nullopt, true, false, {}}; }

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
};

struct Scene {
  Harness h;
  Seen seen;
  bool popup = false;
  bool disabled = false;
  std::uint8_t motion_mode = 0;
  std::optional<tovrin_behavior::intent::AccessRequest> access{};
  std::function<void(gui::Ui&)> before{};

  void frame(std::vector<gui::Event> events = {}) {
    h.advance(0.05);
    bool shown = false;
    h.frame(
        [&](const gui::Context& c) {
          gui::CentralPanel{}.show(c, [&](gui::Ui& ui) {
            if (before) before(ui);
            runtime::env::Env env = runtime::env::Env::of(ui);
            env.local_mut().enabled = !disabled;
            env.local_mut().inherited_mut().motion_mode = motion_mode;
            env.local_mut().inherited_mut().motion.hover.millis = 200;
            runtime::env::Env::run_in(ui, env, [&](gui::Ui& ui) {
              Button b;
              b.seen = shown ? nullptr : &seen;  // the first pass of the frame
              b.popup = popup;
              if (access && !shown) {
                // As the key routing hands an assistive request to the component.
                runtime::keys::with_stage(ui.ctx(), [&](runtime::keys::Stage& st) noexcept {
                  st.routed[runtime::keys::NodeKey{BUTTON}].items.push_back(
                      {tovrin_behavior::intent::Intent{tovrin_behavior::intent::Intent::Access{*access}}});
                });
              }
              (void)std::move(b).id(BUTTON).show_at(ui, {{10, 10}, {110, 40}});
            });
            shown = true;
          });
        },
        std::move(events));
    access.reset();
  }
};

using Kind = contract::Activation::Kind;

TEST(UpdateFrames, ClickAndEnterActivateOnceEach) {
  Scene s;
  s.frame();
  s.frame({move(30, 20), button(30, 20, true)});
  s.frame({button(30, 20, false)});
  EXPECT_EQ(s.seen.activations, std::vector<Kind>{Kind::Click});
  s.seen = {};
  s.before = [](gui::Ui& ui) { runtime::focus::request_now(ui.ctx(), runtime::focus::policy::bare(BUTTON)); };
  s.frame();
  s.before = nullptr;
  s.frame({key(gui::Key::Enter)});
  EXPECT_EQ(s.seen.activations, std::vector<Kind>{Kind::Keyboard});
  s.seen = {};
  s.frame();
  EXPECT_TRUE(s.seen.activations.empty()) << "once";
}

TEST(UpdateFrames, ADisabledLeafFiresNothing) {
  Scene s;
  s.disabled = true;
  s.frame();
  s.frame({move(30, 20), button(30, 20, true)});
  s.frame({button(30, 20, false)});
  EXPECT_TRUE(s.seen.activations.empty());
  EXPECT_EQ(s.seen.mode, 3U);
}

TEST(UpdateFrames, APopupTriggerTogglesWithoutActivating) {
  Scene s;
  s.popup = true;
  s.frame();
  s.frame({move(100, 20), button(100, 20, true)});
  s.frame({button(100, 20, false)});
  s.frame();
  EXPECT_TRUE(s.seen.popup_open);
  EXPECT_TRUE(s.seen.activations.empty()) << "the click opened the popup only";
  s.frame({button(100, 20, true)});
  s.frame({button(100, 20, false)});
  s.frame();
  EXPECT_FALSE(s.seen.popup_open);
  // An assistive expand aimed at the whole component opens its one popup.
  s.access = tovrin_behavior::intent::AccessRequest{std::nullopt, 4, std::nullopt};
  s.frame();
  s.frame();
  EXPECT_TRUE(s.seen.popup_open);
}

TEST(StateFrames, ReducedMotionJumpsTheHover) {
  for (const std::uint8_t mode : {0, 1}) {
    Scene s;
    s.motion_mode = mode;
    s.frame();
    EXPECT_EQ(s.seen.hover, 0.0F);
    s.frame({move(30, 20)});
    s.frame();
    if (mode == 0) {
      EXPECT_GT(s.seen.hover, 0.0F) << "fades in over 200 ms";
      EXPECT_LT(s.seen.hover, 1.0F);
    } else {
      EXPECT_EQ(s.seen.hover, 1.0F) << "reduced motion jumps";
    }
    for (int i = 0; i < 5; ++i) s.frame();
    EXPECT_EQ(s.seen.hover, 1.0F) << "settled, motion " << int{mode};
    s.frame({move(300, 300)});
    s.frame();
    if (mode == 0) {
      EXPECT_GT(s.seen.hover, 0.0F) << "fades out from where it stood";
      EXPECT_LT(s.seen.hover, 1.0F);
    } else {
      EXPECT_EQ(s.seen.hover, 0.0F);
    }
  }
}

TEST(ApplyFrames, ASecondEditorOfOneValueRerunsThePassOnce) {
  Harness h;
  auto lines = std::make_shared<RerunLines>();
  const auto previous = tovrin_log::set_sink(lines);
  int host = 1;
  Seen first;
  Seen second;
  int passes = 0;
  const auto frame = [&](std::optional<int> edit) {
    h.advance(0.05);
    passes = 0;
    h.frame([&](const gui::Context& c) {
      gui::CentralPanel{}.show(c, [&](gui::Ui& ui) {
        ++passes;
        Field a;
        a.bound = values::Bind<int>::value(host);
        a.seen = &first;
        (void)std::move(a).id(BUTTON).show(ui);
        Field b;
        b.bound = values::Bind<int>::value(host);
        b.edit_to = edit;
        b.seen = &second;
        (void)std::move(b).id(OTHER).show(ui);
      });
    });
  };
  frame(std::nullopt);
  frame(std::nullopt);
  lines->lines.clear();
  frame(5);
  EXPECT_EQ(host, 5);
  EXPECT_EQ(passes, 2) << "one discard";
  std::size_t wrote = 0;
  for (const std::string& l : lines->lines) {
    if (l.find("which another component read earlier in the pass") != std::string::npos) ++wrote;
  }
  EXPECT_EQ(wrote, 1U) << ::testing::PrintToString(lines->lines);
  EXPECT_EQ(first.value, 5) << "the reader shows the new value in the final pass";
  EXPECT_EQ(second.value, 5);
  lines->lines.clear();
  frame(5);
  EXPECT_EQ(passes, 1) << "an idle frame reruns nothing";
  EXPECT_TRUE(lines->lines.empty());
  tovrin_log::set_sink(previous);
}

TEST(ScrollFrames, ARowsMovesAndRevealsReachItsContainers) {
  Harness h;
  std::vector<so::QueuedMove> moves;
  std::optional<tovrin_behavior::geom::Rect> reveal;
  const auto frame = [&](std::vector<gui::Event> events, bool ask_focus) {
    h.advance(0.05);
    bool done = false;
    h.frame(
        [&](const gui::Context& c) {
          gui::CentralPanel{}.show(c, [&](gui::Ui& ui) {
            if (done) return;
            if (ask_focus) runtime::focus::request_now(ui.ctx(), runtime::focus::policy::bare(BUTTON));
            runtime::env::Env env = runtime::env::Env::of(ui);
            env.local_mut().room.fallback_owner = LIST;
            env.local_mut().room.scroll_owner = BODY;
            runtime::env::Env::run_in(ui, env, [&](gui::Ui& ui) {
              Button b;
              (void)std::move(b).id(BUTTON).show_at(ui, {{10, 10}, {110, 40}});
            });
            const auto got = so::scroll_moves(ui.ctx(), LIST, false);
            moves.insert(moves.end(), got.begin(), got.end());
            if (auto r = so::take_reveal(ui.ctx(), BODY)) reveal = r;
            done = true;
          });
        },
        std::move(events));
  };
  frame({}, false);
  frame({}, true);
  frame({}, false);
  EXPECT_TRUE(reveal) << "a focus request reveals the row";
  frame({key(gui::Key::ArrowDown)}, false);
  ASSERT_EQ(moves.size(), 1U) << "the unused Down arrow goes to the list";
  EXPECT_EQ(moves[0].move, tovrin_behavior::intent::NavMove::Down);
}

}  // namespace
}  // namespace update_state_test
