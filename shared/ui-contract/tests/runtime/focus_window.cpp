// A real window for the focus runtime, for a person to drive and look at: a field, a button, an
// application text edit and button drawn between them, a roving list of three rows and a dialog
// that traps focus and returns it. Tab walks them; Enter on "Open dialog" opens the dialog and
// Escape closes it. The focused stop is drawn selected; the title line names it.
//
//   tovrin_ui_contract_focus_window

#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui/fonts.hpp>
#include <gui/ui.hpp>

#include <cstdint>
#include <cstdio>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include <gui_sdl/runner.hpp>
#include <tovrin_ui_testing/harness.hpp>

#include "tovrin_ui_contract/runtime/focus.hpp"
#include "tovrin_ui_contract/runtime/focus/registration.hpp"

namespace focus_window {

namespace focus = tovrin_ui_contract::runtime::focus;
using focus::registration::Stop;

class App final : public gui_sdl::App {
 public:
  void ui(const gui::Context& ctx, gui_sdl::Frame&) override {
    // Escape and Enter as the component contract would route them; enough for a demonstration.
    const bool escape = ctx.input([](const gui::InputState& i) { return i.key_pressed(gui::Key::Escape); });
    if (escape && dialog_) dialog_ = false;
    const auto rec = focus::focused_rec(ctx);
    if (!rec) {
      focused_name_ = "nothing";
    } else if (const auto it = names_.find(rec->id.value()); it != names_.end()) {
      focused_name_ = it->second;
    } else {
      focused_name_ = "an application widget";
    }
    gui::CentralPanel().show(ctx, [&](gui::Ui& ui) {
      ui.heading("Focus: " + focused_name_);
      stop(ui, "Name field", [](Stop& s) { s.tab_always = true; });
      ui.text_edit_singleline(app_text_);
      if (stop(ui, "Open dialog")) open_ = true;
      (void)ui.button("Application button");
      ui.label("Rows (arrows rove)");
      focus::register_group(ctx, focus::registration::Group{.orientation = 2, .id = gui::Id::make("rows"),
                                                            .owner = gui::Id::make("rows")});
      for (const char* row : {"Row one", "Row two", "Row three"}) {
        stop(ui, row, [](Stop& s) { s.group = gui::Id::make("rows"); });
      }
    });
    if (std::exchange(open_, false)) dialog_ = true;
    if (dialog_) {
      gui::Window("Dialog").fixed_pos({260, 120}).default_size({220, 120}).show(ctx, [&](gui::Ui& ui) {
        focus::policy::FocusPolicy p;
        p.initial = focus::policy::Initial::First;
        p.trap = true;
        p.returns_focus = true;
        p.role = focus::policy::ROLE_DIALOG;
        focus::push_scope_from(ctx, gui::Id::make("dialog"), p, std::nullopt, false, 2);
        ui.label("A trapping dialog");
        stop(ui, "OK");
        stop(ui, "Cancel");
        focus::pop_scope(ctx);
      });
    }
  }

 private:
  // A framework stop drawn as a selectable label; true when it is activated.
  bool stop(gui::Ui& ui, std::string_view label, const std::function<void(Stop&)>& edit = {}) {
    const bool focused = focused_name_ == label;
    const gui::Response r = ui.selectable_label(focused, std::string(label));
    Stop s;
    s.id = s.widget = r.id();
    if (edit) edit(s);
    names_[s.id.value()] = std::string(label);
    focus::register_stop(ui.ctx(), s);
    return r.clicked() || (focused && entered(ui.ctx()));
  }
  static bool entered(const gui::Context& ctx) {
    return ctx.input([](const gui::InputState& i) { return i.key_pressed(gui::Key::Enter); });
  }

  std::string app_text_ = "application text";
  std::string focused_name_ = "nothing";
  std::unordered_map<std::uint64_t, std::string> names_{};
  bool open_ = false;
  bool dialog_ = false;
};

}  // namespace focus_window

int main() {
  const gui::Context ctx;
  gui::set_fonts(ctx, gui::default_font_definitions());
  tovrin_ui_testing::install_pass_steps(ctx);
  gui_sdl::RunOptions options;
  options.window.title = "Focus";
  options.window.inner_size = {560.0F, 380.0F};
  const auto run = gui_sdl::run("tovrin_focus_window", std::move(options), ctx, gui_sdl::Waker{},
                                [](gui_sdl::CreationContext&) -> std::expected<std::unique_ptr<gui_sdl::App>, std::string> {
                                  return std::make_unique<focus_window::App>();
                                });
  if (!run) {
    std::fprintf(stderr, "%s\n", run.error().to_string().c_str());
    return 1;
  }
  return 0;
}
