// The UI framework inside the launcher's real window under a virtual X server with openbox: the
// shell, the window object and the framework installed as the program installs it, driven with
// xdotool and read back from the X server's screenshots. A framework leaf draws in the launcher's
// pinned muted ink; a framework text field focused inside the launcher's own uninstall dialog keeps
// an Escape for itself while it holds Escape and has text, and otherwise lets one Escape close that
// dialog and a second do nothing more; Ctrl+Plus twice zooms the window.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gui/access.hpp>
#include <gui/containers.hpp>
#include <gui/event.hpp>
#include <gui/input_state.hpp>
#include <gui/context.hpp>
#include <gui/fonts.hpp>
#include <gui/style.hpp>
#include <gui/text.hpp>
#include <gui/ui.hpp>
#include <gui_sdl/runner.hpp>
#include <gui_sdl/waker.hpp>
#include <palevo_launcher_ui/app.hpp>
#include <palevo_launcher_ui/framework.hpp>
#include <tovrin_behavior/codec.hpp>
#include <tovrin_test_support/test_support.hpp>
#include <tovrin_ui_contract/contract/component_source.hpp>
#include <tovrin_ui_contract/contract/cx/parts.hpp>
#include <tovrin_ui_contract/contract/steps/text.hpp>
#include <tovrin_ui_contract/primitives/text_adapter.hpp>
#include <tovrin_ui_contract/runtime/theme/color.hpp>
#include <tovrin_ui_contract/style/cx.hpp>

#include "palevo_launcher_app/launcher.hpp"
#include "settings_file.hpp"
#include "shell.hpp"
#include "palevo_launcher_app/window_run.hpp"
#include "support/fake_backend.hpp"
#include "wm_session.hpp"

namespace framework_window_e2e_test {

namespace {

using namespace std::chrono_literals;
namespace contract = tovrin_ui_contract::contract;
namespace ts = tovrin_ui_contract::contract::steps::text;
namespace ct = tovrin_ui_contract::contract::text;
namespace ui_app = palevo_launcher_ui::app;
using tovrin_ui_contract::runtime::theme::color::ColorToken;

const gui::Id FIELD = gui::Id::make("framework_window_e2e_test.field");
const gui::Id WORD_AREA = gui::Id::make("framework_window_e2e_test.word");
constexpr gui::Pos2 WORD_AT{40.0F, 120.0F};
constexpr gui::Vec2 SWATCH{48.0F, 48.0F};
constexpr float WORD_SIZE = 56.0F;

struct PlainStyle final : tovrin_ui_contract::style::look::StyleOf<PlainStyle> {
  gui::Color32 ink{};
};
struct PlainKey {
  friend bool operator==(PlainKey, PlainKey) = default;
};

// The theme's muted text colour, as the framework resolves it for the window.
tovrin_ui_contract::style::cache::Styled<PlainStyle> muted_style(const PlainKey&,
                                                                 const tovrin_ui_contract::style::cx::StyleCx& cx) {
  PlainStyle s;
  s.ink = tovrin_ui_contract::runtime::theme::color::token(cx.tokens(), ColorToken::TextMuted);
  return {s, false};
}

// A framework leaf: a swatch and a word, both in its style's ink.
struct MutedWord : contract::Component<MutedWord> {
  static constexpr contract::TypeFacts FACTS{.type_name = "framework_window_e2e_test::MutedWord",
                                             .role = gui::access::Role::Label};
  using Style = PlainStyle;
  using StyleKey = PlainKey;
  static tovrin_ui_contract::style::cache::Styled<PlainStyle> style(const PlainKey& k,
                                                                    const tovrin_ui_contract::style::cx::StyleCx& cx) {
    return muted_style(k, cx);
  }

  gui::Vec2 measure(contract::MeasureCx<MutedWord>&) const { return {SWATCH.x + 240.0F, 80.0F}; }
  void paint(gui::Ui& ui, contract::Cx<MutedWord>& cx) const {
    const gui::Rect r = cx.rect();
    const gui::Color32 ink = cx.style().ink;
    ui.painter().rect_filled(gui::Rect::from_min_size(r.min, SWATCH), {}, ink);
    auto galley = gui::fonts(ui.ctx())->layout(
        gui::LayoutJob::single_line("Muted", gui::FontId::proportional(WORD_SIZE), ink), ui.ctx().pixels_per_point());
    ui.painter().galley({r.min.x + SWATCH.x + 16.0F, r.min.y}, std::move(galley), ink);
  }
};

// A framework text field over a text the test owns, its text run through the text step.
struct Field : contract::Component<Field> {
  static constexpr contract::TypeFacts FACTS{.type_name = "framework_window_e2e_test::Field",
                                             .role = gui::access::Role::TextInput};
  using Style = PlainStyle;
  using StyleKey = PlainKey;
  static tovrin_ui_contract::style::cache::Styled<PlainStyle> style(const PlainKey& k,
                                                                    const tovrin_ui_contract::style::cx::StyleCx& cx) {
    return muted_style(k, cx);
  }
  using Value = std::string;
  std::string* value = nullptr;
  bool escape_holds = false;
  tovrin_behavior::sense::Sense sense() const {
    return tovrin_behavior::sense::Sense::CLICK | tovrin_behavior::sense::Sense::FOCUS;
  }
  gui::Vec2 measure(contract::MeasureCx<Field>&) const { return {320.0F, 30.0F}; }
  void parts(contract::cx::PartsCx& parts, contract::Cx<Field>&) const {
    ct::TextDecl decl;
    decl.name = "main";
    decl.text = *value;
    decl.resolver = ct::resolver(tovrin_behavior::codec::PlainText{}, ct::ResolverSettings<std::string>{});
    decl.value_ops = ct::ValueOps::of<std::string>();
    ts::TextJob job = ts::TextJob::of<std::string>(std::move(decl));
    job.escape_holds = escape_holds;
    parts.text(std::move(job), gui::shrink(parts.rect(), gui::Margin::same(4.0F)));
  }
  void paint(gui::Ui& ui, contract::Cx<Field>& cx) const {
    ui.painter().rect_stroke(cx.rect(), gui::CornerRadius::same(4), {1.0F, cx.style().ink}, gui::StrokeKind::Inside);
  }
};

// What the window showed in its last pass, for the driver thread.
struct Seen {
  std::mutex mutex;
  std::uint64_t frames = 0;
  bool installed = false;
  float pixels_per_point = 0.0F;
  std::optional<float> applied_scale;
  bool dialog_open = false;
  std::optional<gui::Rect> word;
  std::optional<gui::Rect> field;
  bool field_focused = false;  // the field's text editor has the keyboard
  ui_app::Page page = ui_app::Page::Apps;
  bool details_open = false;
  std::size_t escapes_in = 0;    // Escape presses the window's raw input brought
  std::size_t escapes_shown = 0;  // those the toolkit still held when the window's frame began
};

// What the driver asks of the window's thread.
struct Asks {
  std::atomic<bool> open_dialog{false};
  std::atomic<bool> close{false};
};

Seen* SEEN = nullptr;
std::string FIELD_TEXT = "Framework field";
std::atomic<bool> FIELD_HOLDS{false};  // the field keeps Escape while it has text

// The launcher's own bodies, the uninstall dialog's with the framework field under its text.
const ui_app::DialogBodies& bodies() {
  static const ui_app::DialogBodies WITH_FIELD = [] {
    ui_app::DialogBodies all = ui_app::dialog_bodies();
    static ui_app::DialogBody uninstall = nullptr;
    const std::size_t kind = ui_app::Dialog{ui_app::Dialog::Uninstall{}}.kind();
    uninstall = all[kind];
    all[kind] = [](gui::Ui& ui, bool& close, ui_app::LauncherUi& w, palevo_launcher_ui::settings::Settings& settings,
                   ui_app::Dialog& d, ui_app::Host& host) {
      uninstall(ui, close, w, settings, d, host);
      ui.add_space(12.0F);
      Field field;
      field.value = &FIELD_TEXT;
      field.escape_holds = FIELD_HOLDS.load();
      const auto shown = std::move(field).id(FIELD).show(ui);
      std::lock_guard lock(SEEN->mutex);
      SEEN->field = shown.rect();
    };
    return all;
  }();
  return WITH_FIELD;
}

std::size_t escape_presses(const std::vector<gui::Event>& events) {
  std::size_t n = 0;
  for (const auto& e : events) {
    const auto* k = std::get_if<gui::event::Key>(&e);
    if (k != nullptr && k->key == gui::Key::Escape && k->pressed) ++n;
  }
  return n;
}

// The program's shell, and the framework leaf above the page; what each pass showed goes to `Seen`.
class Probe final : public gui_sdl::App {
 public:
  Probe(palevo_launcher_app::launcher::Launcher& launcher, gui::Context ctx, Seen& seen, Asks& asks)
      : launcher_(launcher),
        shell_(launcher, std::make_shared<palevo_launcher_app::shell::WindowPlatform>(std::move(ctx)), true, true),
        seen_(seen),
        asks_(asks) {}

  void raw_input_hook(const gui::Context& ctx, gui::RawInput& input) override {
    const std::size_t escapes = escape_presses(input.events);
    if (escapes > 0) {
      std::lock_guard lock(seen_.mutex);
      seen_.escapes_in += escapes;
    }
    shell_.raw_input_hook(ctx, input);
  }
  void logic(const gui::Context& ctx, gui_sdl::Frame& frame) override { shell_.logic(ctx, frame); }
  void ui(const gui::Context& ctx, gui_sdl::Frame& frame) override {
    if (asks_.open_dialog.exchange(false)) {
      launcher_.ui.dialog = ui_app::Dialog{ui_app::Dialog::Uninstall{"lumetto"}};
    }
    // The framework's key routing has had the pass's keys by now.
    const std::size_t shown = ctx.input([](const gui::InputState& in) { return escape_presses(in.events); });
    shell_.ui(ctx, frame);
    std::optional<gui::Rect> word;
    gui::Area(WORD_AREA).order(gui::Order::Middle).fixed_pos(WORD_AT).show(ctx, [&](gui::Ui& ui) {
      word = MutedWord{}.show(ui).rect();
    });
    if (asks_.close.exchange(false)) ctx.send_viewport_cmd_to(gui::ViewportId::ROOT, gui::viewport_command::Close{});
    std::lock_guard lock(seen_.mutex);
    ++seen_.frames;
    seen_.escapes_shown += shown;
    seen_.installed = palevo_launcher_ui::framework::installed(ctx);
    seen_.pixels_per_point = ctx.pixels_per_point();
    seen_.applied_scale = launcher_.ui.framework.applied_scale;
    seen_.dialog_open = launcher_.ui.dialog.has_value();
    if (!seen_.dialog_open) seen_.field.reset();
    seen_.word = word;
    seen_.field_focused = ctx.focused() == tovrin_ui_contract::primitives::text_adapter::editor_id(FIELD, "main");
    seen_.page = launcher_.ui.page;
    seen_.details_open = launcher_.ui.details_app.has_value();
    // Keep drawing while the driver reads: frames only follow input otherwise.
    ctx.request_repaint_after(100ms);
  }
  std::array<float, 4> clear_color() const override { return shell_.clear_color(); }

 private:
  palevo_launcher_app::launcher::Launcher& launcher_;
  palevo_launcher_app::shell::Shell shell_;
  Seen& seen_;
  Asks& asks_;
};

// The X server's picture of the window, and the colour of one of its pixels as "rrggbb".
class Screen {
 public:
  Screen(const gui_sdl_test::WmSession& session, std::string window, std::filesystem::path folder)
      : session_(session), window_(std::move(window)), folder_(std::move(folder)) {}

  // A new screenshot named `name`.png; whether it was taken.
  bool shoot(const std::string& name) {
    last_ = (folder_ / (name + ".png")).string();
    return gui_sdl_test::run_tool(session_.display(), {"import", "-window", window_, last_}).has_value();
  }
  std::string pixel(int x, int y) const {
    const auto hex = gui_sdl_test::run_tool(
        session_.display(),
        {"convert", last_, "-format", "%[hex:p{" + std::to_string(x) + "," + std::to_string(y) + "}]", "info:"});
    return hex ? hex->substr(0, 6) : "";
  }
  // How many pixels of the rectangle are exactly `hex` ("rrggbb").
  std::size_t count(gui::Rect r, const std::string& hex) const {
    const std::string crop = std::to_string(static_cast<int>(r.width())) + "x" +
                             std::to_string(static_cast<int>(r.height())) + "+" +
                             std::to_string(static_cast<int>(r.min.x)) + "+" + std::to_string(static_cast<int>(r.min.y));
    const auto text = gui_sdl_test::run_tool(session_.display(), {"convert", last_, "-crop", crop, "+repage", "txt:-"});
    if (!text) return 0;
    std::size_t n = 0;
    for (auto at = text->find("#" + hex); at != std::string::npos; at = text->find("#" + hex, at + 1)) ++n;
    return n;
  }

 private:
  const gui_sdl_test::WmSession& session_;
  std::string window_;
  std::filesystem::path folder_;
  std::string last_;
};

// What the driver read, for the test's checks once the window is gone.
struct Found {
  std::string swatch;            // the leaf's swatch, "rrggbb"
  std::size_t glyph_pixels = 0;  // pixels of the word exactly in the same ink
  bool held_open = false;        // the Escape the field held left the dialog open
  bool escape_closed = false;    // the first Escape the field let go closed the dialog
  bool ran_on = false;           // the window kept drawing after the second Escape
  bool dialog_after = true;      // after the second Escape
  ui_app::Page page_after = ui_app::Page::Fonts;
  bool details_after = true;
  std::string zoomed;  // the swatch in the zoomed window
};

template <class F>
auto read(Seen& seen, F&& f) {
  std::lock_guard lock(seen.mutex);
  return f(seen);
}

TEST(FrameworkInTheWindow, PinnedInkEscapeHandBackAndZoomInTheRealWindow) {
  if (!gui_sdl_test::openbox_installed()) GTEST_SKIP() << "openbox is not installed";
  gui_sdl_test::WmSession session(1400, 900);
  ASSERT_TRUE(session.ok()) << session.error();
  tovrin_test_support::TempDir dir;

  Seen seen;
  SEEN = &seen;
  Asks asks;
  gui_sdl::Waker waker;

  gui::Context ctx;
  palevo_launcher_ui::settings::Settings stored;
  stored.theme = palevo_launcher_ui::theme::ThemeChoice::Light;
  ui_app::Seams seams;
  seams.system_lang = [] { return palevo_launcher_ui::i18n::lang::Lang(); };
  seams.has_script_font = [](palevo_launcher_ui::i18n::lang::Lang) { return false; };
  seams.dialog_bodies = &bodies();
  ui_app::LauncherUi window(ctx, std::make_unique<launcher_ui_support::FakeBackend>(
                                     std::make_shared<launcher_ui_support::Script>()),
                            stored, seams);
  palevo_launcher_app::desktop_host::Services services;
  services.has_desktops = [] { return false; };
  services.animations_off = [] { return false; };
  services.double_click_time = [] { return std::optional<double>(); };
  palevo_launcher_app::desktop_host::Notifier::Seams quiet;
  quiet.capabilities = [] { return std::vector<std::string>{}; };
  quiet.show = [](const tovrin_platform::notifications::Message&, bool) {
    return std::expected<std::uint32_t, std::string>(1U);
  };
  services.notifier = std::make_shared<palevo_launcher_app::desktop_host::Notifier>(quiet);
  palevo_launcher_app::launcher::Launcher launcher(ctx, std::move(window), std::nullopt, std::nullopt,
                                                   std::move(services));

  std::string failure;
  Found found;
  std::thread driver([&] {
    const auto fail = [&](std::string why) {
      failure = std::move(why);
      asks.close = true;
      waker.wake();
    };
    const auto frames = [&] { return read(seen, [](Seen& s) { return s.frames; }); };
    // Waits for `n` more passes.
    const auto passes = [&](std::uint64_t n) {
      const auto from = frames();
      return gui_sdl_test::wait_for([&] { return frames() >= from + n; }, 10s);
    };
    std::string wid;
    if (!gui_sdl_test::wait_for([&] {
          wid = gui_sdl_test::window_named(session.display(), std::string(palevo_launcher_app::window_run::APP_NAME))
                    .value_or("");
          return !wid.empty() && read(seen, [](Seen& s) { return s.word.has_value(); });
        }, 30s)) {
      return fail("the window never showed the framework leaf");
    }
    (void)session.xdo({"windowfocus", "--sync", wid});
    Screen screen(session, wid, dir.path());

    // 1. The leaf's swatch and the word's glyph cores in the pinned muted ink of the light look.
    gui_sdl_test::wait_for([&] {
      // Where the leaf lies now: the first frames may place it before the window has its size.
      const gui::Rect word = *read(seen, [](Seen& s) { return s.word; });
      const gui::Rect text{{word.min.x + SWATCH.x + 16.0F, word.min.y}, word.max};
      if (!screen.shoot("muted")) return false;
      found.swatch =
          screen.pixel(static_cast<int>(word.min.x + SWATCH.x / 2), static_cast<int>(word.min.y + SWATCH.y / 2));
      found.glyph_pixels = screen.count(text, "666667");
      return found.swatch == "666667" && found.glyph_pixels > 40;
    }, 15s);

    // 2. The framework field focused inside the launcher's dialog, then Escape twice.
    asks.open_dialog = true;
    waker.wake();
    if (!gui_sdl_test::wait_for([&] { return read(seen, [](Seen& s) { return s.field.has_value(); }); }, 10s)) {
      return fail("the dialog never showed the field");
    }
    passes(5);  // the dialog settles in place
    const gui::Rect field = *read(seen, [](Seen& s) { return s.field; });
    (void)session.xdo({"mousemove", "--window", wid, std::to_string(static_cast<int>(field.center().x)),
                       std::to_string(static_cast<int>(field.center().y)), "click", "1"});
    if (!gui_sdl_test::wait_for([&] { return read(seen, [](Seen& s) { return s.field_focused; }); }, 10s)) {
      return fail("the field never took the framework's focus ");
    }
    // The field holds Escape while it has text: the press stays with it and the dialog stays open.
    FIELD_HOLDS = true;
    passes(3);
    (void)session.xdo({"key", "Escape"});
    if (!gui_sdl_test::wait_for([&] { return read(seen, [](Seen& s) { return s.escapes_in >= 1; }); }, 10s)) {
      return fail("the held Escape never reached the window");
    }
    passes(5);
    found.held_open = read(seen, [](Seen& s) { return s.dialog_open; });
    if (!found.held_open) return fail("the Escape the field holds closed the dialog");
    FIELD_HOLDS = false;
    passes(3);
    (void)session.xdo({"key", "Escape"});
    found.escape_closed =
        gui_sdl_test::wait_for([&] { return read(seen, [](Seen& s) { return !s.dialog_open; }); }, 10s);
    if (!found.escape_closed) return fail("one Escape left the dialog open");
    passes(3);
    (void)session.xdo({"key", "Escape"});
    found.ran_on = passes(5);
    read(seen, [&](Seen& s) {
      found.dialog_after = s.dialog_open;
      found.page_after = s.page;
      found.details_after = s.details_open;
    });

    // 3. Ctrl+Plus twice: the whole window, the framework's leaf with it, at 1.2.
    for (int i = 0; i < 2; ++i) {
      (void)session.xdo({"key", "ctrl+plus"});
      passes(3);
    }
    gui_sdl_test::wait_for([&] {
      return read(seen, [](Seen& s) { return std::abs(s.pixels_per_point - 1.2F) < 1e-3F; });
    }, 10s);
    gui_sdl_test::wait_for([&] {
      if (!screen.shoot("zoomed")) return false;
      const gui::Rect word = *read(seen, [](Seen& s) { return s.word; });
      // The swatch's middle, in pixels of the zoomed window (the leaf's place is in points).
      found.zoomed = screen.pixel(static_cast<int>((word.min.x + SWATCH.x / 2) * 1.2F),
                                  static_cast<int>((word.min.y + SWATCH.y / 2) * 1.2F));
      return found.zoomed == "666667";
    }, 10s);
    asks.close = true;
    waker.wake();
  });

  auto options = palevo_launcher_app::window_run::run_options(false, std::nullopt);
  options.window.position = gui::Pos2{40, 40};
  std::optional<std::string> install_error;
  const auto ran = gui_sdl::run(
      std::string(palevo_launcher_app::window_run::APP_NAME), std::move(options), ctx, waker,
      [&](gui_sdl::CreationContext& creation) -> std::expected<std::unique_ptr<gui_sdl::App>, std::string> {
        // As the program's creation step: the framework first, then the window object.
        if (auto installed = palevo_launcher_ui::framework::install(creation.ctx,
                                                                    palevo_launcher_app::settings_file::BUNDLE_ID);
            !installed) {
          install_error = installed.error();
        }
        launcher.ui.attach(creation.ctx);
        return std::make_unique<Probe>(launcher, creation.ctx, seen, asks);
      });
  driver.join();
  session.stop_wm();
  SEEN = nullptr;
  ASSERT_TRUE(ran) << ran.error().message;
  EXPECT_EQ(install_error, std::nullopt);
  ASSERT_TRUE(failure.empty()) << failure;
  EXPECT_TRUE(seen.installed);
  // The pinned muted ink of the light look, on the swatch and in the word's glyph cores.
  EXPECT_EQ(found.swatch, "666667");
  EXPECT_GT(found.glyph_pixels, 40U);
  // The Escape the field held left the dialog open; once the field let Escape go, one Escape closed
  // the dialog and the next reached nothing: the window runs on, on the same page, without a dialog
  // or a drawer.
  EXPECT_TRUE(found.held_open);
  EXPECT_TRUE(found.escape_closed);
  // All three presses reached the window, and the framework took each from the toolkit before the
  // window's frame: the dialog closed on the press handed back.
  EXPECT_EQ(seen.escapes_in, 3U);
  EXPECT_EQ(seen.escapes_shown, 0U);
  EXPECT_TRUE(found.ran_on);
  EXPECT_FALSE(found.dialog_after);
  EXPECT_EQ(found.page_after, ui_app::Page::Apps);
  EXPECT_FALSE(found.details_after);
  // Ctrl+Plus twice: the window's scale and the toolkit's pixels per point at 1.2.
  ASSERT_TRUE(seen.applied_scale);
  EXPECT_NEAR(*seen.applied_scale, 1.2F, 1e-3F);
  EXPECT_NEAR(seen.pixels_per_point, 1.2F, 1e-3F);
  EXPECT_EQ(found.zoomed, "666667");
}

}  // namespace

}  // namespace framework_window_e2e_test
