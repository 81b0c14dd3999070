#pragma once
// A page with one text field, driven by typed text, keys and clicks through the headless harness.

#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui/event.hpp>
#include <gui/ui.hpp>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <tovrin_host/host.hpp>

#include <tovrin_ui_contract/fonts/defaults.hpp>
#include <tovrin_ui_contract/fonts/fonts.hpp>
#include <tovrin_ui_contract/primitives/text_adapter.hpp>
#include <tovrin_ui_testing/harness.hpp>

#include <tovrin_ui_widgets/text/text_field.hpp>

#include "../sheet_harness.hpp"

namespace field_fixture {

namespace tf = tovrin_ui_widgets::text::text_field;
using tf::TextField;

inline const gui::Id FIELD = gui::Id::make("field_fixture.field");
inline const gui::Rect FIELD_RECT = gui::Rect::from_min_size({20, 20}, {240, 24});

inline gui::Event key(gui::Key k, gui::Modifiers mods = {}) { return gui::event::Key{k, std::nullopt, true, false, mods}; }
inline gui::Event typed(std::string text) { return gui::event::Text{std::move(text)}; }

struct Page {
  Page() : h(sheet_harness::linux_spec()) { sheet_harness::prepare(h); }

  // Makes the field of each pass; the caller's binding usually points at `text`.
  std::function<TextField()> make = [this] { return TextField("Name", tf::values::Bind<std::string>::value(text)); };
  gui::Rect rect = FIELD_RECT;
  bool shown = true;
  std::string text{};
  // Every pass of the last frame, in order, and of every frame since `all` was last cleared.
  std::vector<tf::TextFieldResponse> passes{};
  std::vector<tf::TextFieldResponse> all{};

  const tf::TextFieldResponse& last() const { return passes.back(); }
  gui::FullOutput frame(std::vector<gui::Event> events = {}) {
    passes.clear();
    h.advance(0.05);
    return h.frame(
        [&](const gui::Context& ctx) {
          gui::CentralPanel{}.show(ctx, [&](gui::Ui& ui) {
            if (!shown) return;
            passes.push_back(make().id(FIELD).show_at(ui, rect));
            all.push_back(passes.back());
          });
        },
        std::move(events));
  }
  gui::Id text_id() const { return tovrin_ui_contract::primitives::text_adapter::editor_id(FIELD, tf::TEXT_PART); }
  // A pointer move, press and release, one frame each.
  void click(gui::Pos2 at, gui::PointerButton button = gui::PointerButton::Primary) {
    frame({gui::event::PointerMoved{at}});
    frame({gui::event::PointerButton{at, button, true, {}}});
    frame({gui::event::PointerButton{at, button, false, {}}});
  }
  // A click into the text takes the focus; the caret goes to the end.
  void focus() {
    frame();
    click({rect.min.x + 30.0F, rect.center().y});
    frame({key(gui::Key::End)});
  }
  bool focused() const { return h.ctx().has_focus(text_id()); }

  tovrin_ui_testing::Harness h;
};

}  // namespace field_fixture
