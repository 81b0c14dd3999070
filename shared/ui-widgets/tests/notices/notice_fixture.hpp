#pragma once
// A harness with the Linux shell and the default fonts, and the means to plan a notice by hand in
// a frame: its style, a measure context over the frame's ui, its texts and its plan.

#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui/event.hpp>
#include <gui/ui.hpp>

#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <tovrin_host/host.hpp>
#include <tovrin_theme/variant.hpp>

#include <tovrin_ui_contract/fonts/defaults.hpp>
#include <tovrin_ui_contract/fonts/fonts.hpp>
#include <tovrin_ui_contract/runtime/env/env.hpp>
#include <tovrin_ui_testing/harness.hpp>

#include <tovrin_ui_widgets/notices/notice.hpp>
#include "notices/words.hpp"

#include "../sheet_harness.hpp"

namespace notice_fixture {

namespace nn = tovrin_ui_widgets::notices::notice;
namespace contract = tovrin_ui_contract::contract;
using nn::Notice;
using nn::NoticeKind;
using nn::NoticePlan;
using nn::NoticeStyle;
using nn::Texts;
using tovrin_theme::variant::Tone;
using tovrin_ui_contract::runtime::env::Env;
using tovrin_ui_testing::Harness;
using Label = tovrin_ui_contract::runtime::env::label::Label;

inline constexpr float UNBOUNDED = std::numeric_limits<float>::infinity();

inline Label text(std::string s) { return Label::shared(std::move(s)); }

struct Fixture {
  Fixture() : h(sheet_harness::linux_spec()) { sheet_harness::prepare(h); }
  gui::FullOutput frame(const std::function<void(gui::Ui&)>& f, std::vector<gui::Event> events = {}) {
    h.advance(0.05);
    return h.frame([&](const gui::Context& ctx) { gui::CentralPanel{}.show(ctx, [&](gui::Ui& ui) { f(ui); }); },
                   std::move(events));
  }
  Harness h;
};

inline NoticeStyle style_of(gui::Ui& ui, const Notice& n) {
  return Notice::style(n.style_key(), tovrin_ui_contract::style::cx::StyleCx(*Env::of(ui).inherited().tokens,
                                                                              tovrin_theme::variant::Variant{}, tovrin_ui_contract::style::cx::ControlSize::Small, {}))
      .style;
}

// What planning a notice by hand gives: its style, texts and plan at one width.
struct Planned {
  NoticeStyle style;
  NoticePlan plan;
  Texts texts;
};

// Calls `f` with a measure context for the notice in the frame's ui.
template <class F>
auto with_measure(gui::Ui& ui, const Notice& /*n*/, std::string_view message, const NoticeStyle& s, F f,
                  std::optional<float> proposed = std::nullopt) {
  const Env env = Env::of(ui);
  contract::run::ContentRoom room;
  room.id = gui::Id::make("notice_fixture.notice");
  room.env = &env;
  room.width = proposed;
  contract::MeasureCx<Notice> m(ui, room, proposed.value_or(0.0F), s, nullptr);
  m.set_label(message);
  return f(m, env);
}

inline Planned plan_of(gui::Ui& ui, const Notice& n, std::string_view message, float width) {
  Planned out{style_of(ui, n), {}, {}};
  with_measure(ui, n, message, out.style, [&](contract::MeasureCx<Notice>& m, const Env& env) {
    n.measure_content(m);
    using tovrin_ui_widgets::notices::words::NoticeWords;
    const std::string more =
        env.inherited().words ? env.inherited().words->set<NoticeWords>()->more : NoticeWords::english().more;
    out.texts = n.texts(env, more, env.inherited().format.get(), message);
    out.plan = n.plan(m, out.texts, width);
    return 0;
  });
  return out;
}

// A hosted piece of a fixed size that notes where it was painted.
struct Piece final : nn::Hosted {
  gui::Vec2 size{};
  std::vector<gui::Rect>* painted = nullptr;
  Piece(gui::Vec2 s, std::vector<gui::Rect>* p) : size(s), painted(p) {}
  gui::Vec2 measure(contract::MeasureCx<Notice>&, const tovrin_behavior::part::PartRef&) const override { return size; }
  void paint(contract::steps::paint::PaintUi&, const tovrin_behavior::part::PartRef&, gui::Rect r) && override {
    if (painted != nullptr) painted->push_back(r);
  }
};

}  // namespace notice_fixture
