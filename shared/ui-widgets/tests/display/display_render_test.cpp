// The display widgets drawn headless and compared with small golden images: a settings-like column
// (wrapped text, a muted caption cut in the middle, a path cut at its folders, an icon, a warning
// badge, a menu rule and a right-to-left row) in the light and dark themes, and bars, spinners and
// fetched pictures (one still loading, one failed) at fixed clocks.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <gui/headless.hpp>
#include <gui/output.hpp>

#include <tovrin_ui_contract/contract/container.hpp>
#include <tovrin_ui_contract/primitives/textures/loader.hpp>
#include <tovrin_ui_contract/runtime/theme/color.hpp>
#include <tovrin_ui_widgets/display/badge.hpp>
#include "display/divider.hpp"
#include <tovrin_host/queue.hpp>
#include <tovrin_ui_widgets/display/icon.hpp>
#include <tovrin_ui_widgets/display/picture.hpp>
#include <tovrin_ui_widgets/display/progress.hpp>
#include <tovrin_ui_widgets/display/spinner.hpp>
#include <tovrin_ui_widgets/display/text.hpp>

#include "display_fixture.hpp"
#include "golden.hpp"

namespace display_render_test {
namespace {

namespace text = tovrin_ui_widgets::display::text;
namespace badge = tovrin_ui_widgets::display::badge;
namespace icon = tovrin_ui_widgets::display::icon;
namespace divider = tovrin_ui_widgets::display::divider;
namespace progress = tovrin_ui_widgets::display::progress;
namespace spinner = tovrin_ui_widgets::display::spinner;
using display_fixture::Fixture;
using display_fixture::Setting;
using display_fixture::Size;
namespace color = tovrin_ui_contract::runtime::theme::color;

// The surface size in pixels and also the painted background in points. Keep both whole numbers,
// since `render` casts them to integers. The columns drawn on it are W - 16 = 224 points wide.
constexpr float W = 240.0F;
constexpr float H = 220.0F;

// Draws `content` in a fresh harness and answers the last of three images. If no surface can be
// made, it records a test failure and answers an empty image.
gui::ColorImage render(bool dark, double clock, const std::function<void(gui::Ui&)>& content) {
  auto surface = gui::headless::Surface::create(static_cast<std::uint32_t>(W), static_cast<std::uint32_t>(H));
  if (!surface) {
    ADD_FAILURE() << surface.error();
    return {};
  }
  Fixture f;
  // `advance` takes a step, not a time, so the step is the difference between `clock` and the
  // harness's present time.
  f.h.advance(clock - f.h.time());
  const Setting s{.size = Size::Comfortable, .dark = dark, .width = W - 16};
  gui::ColorImage image;
  // Every frame is rendered: the first carries the font atlas.
  for (int i = 0; i < 3; ++i) {
    // `show` answers only its last output, so each call asks for a single frame. One call for
    // three frames would drop the first two outputs before the surface saw them.
    const gui::FullOutput out = f.show(s, [&](gui::Ui& ui) {
      const auto env = tovrin_ui_contract::runtime::env::Env::of(ui);
      // The fixture's panel has no frame, so the background is painted here, before the content
      // that must lie on top of it. Its colour comes from the tokens the setting put in the
      // environment, so it follows `dark`.
      ui.painter().rect_filled({{0, 0}, {W, H}}, {},
                               color::token(*env.inherited().tokens->tokens, color::ColorToken::SurfacePanel));
      content(ui);
    }, 1);
    // Magenta is the clear colour, so a spot the background rectangle fails to cover stands out in
    // the golden image.
    image = surface->render(out, gui::Color32{255, 0, 255, 255});
  }
  return image;
}

void settings_column(gui::Ui& ui) {
  using text::Text;
  (void)Text::of("Updates are downloaded in the background and installed when you quit.").show(ui);
  (void)Text::of("Checked every hour while the launcher runs, and at each start")
      .role(text::TextRole::Caption)
      .shade(text::TextShade::Muted)
      .overflow(text::TextOverflow::Middle)
      .show(ui);
  (void)Text::of("/home/user/Library/Application Support/Palevo/profiles/default/settings.toml")
      .overflow(text::TextOverflow::Path)
      .show(ui);
  ui.horizontal([&](gui::Ui& row) {
    (void)icon::Icon::named("warning").tone(tovrin_theme::variant::Tone::Warn).show(row);
    (void)badge::Badge::of("Restart needed")
        .variant(badge::Variant{badge::Variant::Look{tovrin_theme::variant::Emphasis::Soft, tovrin_theme::variant::Tone::Warn}})
        .tooltip_text("The update is installed when the launcher starts again")
        .show(row);
  });
  // No size is given, so the nested setting keeps the outer tokens, light or dark, and adds just
  // the menu mark for this one rule.
  display_fixture::in_setting(ui, {.width = W - 16, .scope = [](tovrin_ui_contract::runtime::env::Scoped& sc) {
                                     sc.inherited_mut().values.set(tovrin_ui_contract::contract::container::InMenu{true});
                                   }},
                              [](gui::Ui& menu) { (void)divider::Divider().show(menu); });
  // This column is 224 wide again, but its layout aligns to the maximum edge, so the text and the
  // badge are placed from the right.
  display_fixture::in_setting(ui, {.rtl = true, .width = W - 16}, [](gui::Ui& rtl) {
    (void)Text::of("A row laid out from the right edge")
        .overflow(text::TextOverflow::End)
        .show(rtl);
    (void)badge::Badge::of("New").show(rtl);
  });
}

TEST(DisplayRender, ASettingsColumnInTheLightAndDarkThemes) {
  golden::expect_matches_golden(render(false, 0.0, settings_column), "display_column_light");
  golden::expect_matches_golden(render(true, 0.0, settings_column), "display_column_dark");
}

namespace picture = tovrin_ui_widgets::display::picture;
namespace tex = tovrin_ui_contract::primitives::textures;

// Lanes that never run (the picture stays a placeholder) or run at once.
class Lanes final : public tovrin_host::Jobs {
 public:
  explicit Lanes(bool run) : run_(run) {}
  // The name is ignored. With `run_` set, the job is called on the caller's thread before `spawn`
  // returns, so thread timing can't change the image; without it, the job is dropped when the call
  // ends.
  void spawn(std::string, tovrin_host::Job job) override {
    if (run_) job();
  }

 private:
  bool run_;
};

// Every picture is a job that fails when it runs.
struct Failing final : picture::PictureSource {
  // The key is the same for every input, so it can't tell two pictures of this source apart. The
  // test gives each loader a single picture.
  std::uint64_t key(std::uint64_t, const picture::PictureRequest&) const override { return 1; }
  // Hands out the work without doing it: the failure arises when a lane runs the job. On lanes
  // that never run, the same source therefore gives a picture that is still loading.
  picture::Prepared prepare(std::uint64_t, const picture::PictureRequest&) override {
    return picture::Job{[](const tovrin_host::queue::Cancel&) -> tex::loader::LoadResult {
      return std::unexpected(tex::LoadFailure{tex::LoadFailure::Kind::Unreadable, {}});
    }};
  }
};

// Builds a loader with its own store id and queue; `run` decides whether queued jobs run at once
// or not at all. The byte limits, 1 << 24 = 16777216, apply to the store and to one frame's
// uploads.
picture::FetchLoader loader_with(bool run, std::uint64_t id) {
  picture::FetchLoader loader{};
  loader.store.id = id;
  loader.store.max_bytes = 1 << 24;
  loader.store.max_entries = 8;
  loader.store.max_uploads_per_frame = 8;
  loader.store.max_upload_bytes_per_frame = 1 << 24;
  loader.queue = std::make_shared<tex::loader::Queue<std::uint64_t>>(
      tovrin_host::queue::Options{.name = "pictures", .jobs = std::make_shared<Lanes>(run), .lane_limit = 1});
  loader.budget->value.max_side = 4096;
  loader.budget->value.max_per_frame = 4;
  return loader;
}

TEST(DisplayRender, BarsAndSpinnersAtFixedClocks) {
  picture::FetchLoader loading = loader_with(false, 0x6c6f);
  picture::FetchLoader failing = loader_with(true, 0x6661);
  Failing source;
  // Called once per frame, three times in all, with the same loaders, so what one frame fetched
  // can show in the next. It captures the loaders and the source by reference, so they must
  // outlive `render`. The last fraction, 1.5, lies beyond a full bar.
  const auto content = [&](gui::Ui& ui) {
    (void)progress::Progress::fraction(0.0F).show(ui);
    (void)progress::Progress::fraction(0.4F).show(ui);
    (void)progress::Progress::fraction(1.5F)
        .variant(progress::Variant{progress::Variant::Look{tovrin_theme::variant::Emphasis::Solid, tovrin_theme::variant::Tone::Good}})
        .show(ui);
    (void)progress::Progress::indeterminate().show(ui);
    // Reduced motion holds for this bar alone; the one before it keeps the normal level at the
    // same clock, so the image shows both.
    display_fixture::in_setting(ui, {.width = W - 16, .scope = [](tovrin_ui_contract::runtime::env::Scoped& sc) {
                                       sc.inherited_mut().motion_mode = tovrin_ui_contract::runtime::motion::MotionLevel::Reduced;
                                     }},
                                [](gui::Ui& still) { (void)progress::Progress::indeterminate().show(still); });
    ui.horizontal([](gui::Ui& row) {
      for (auto size : {spinner::SpinnerSize::Small, spinner::SpinnerSize::Medium, spinner::SpinnerSize::Large,
                        spinner::SpinnerSize::Control}) {
        (void)spinner::Spinner(size).show(row);
      }
    });
    // Source and size are the same for both pictures; the loader makes the difference. The first
    // keeps its placeholder, the second has already failed when the last frame is drawn.
    ui.horizontal([&](gui::Ui& row) {
      constexpr picture::PictureSize thumb{picture::SizeKind::Thumb, picture::ThumbSize::Small};
      (void)picture::Picture::fetched(1, loading, source).size(thumb).salt(1).show(row);
      (void)picture::Picture::fetched(2, failing, source).size(thumb).salt(2).show(row);
    });
  };
  // 0.3125 is 5/16, which a double holds exactly.
  golden::expect_matches_golden(render(false, 0.3125, content), "display_bars_spinners");
  loading.queue->close();
  failing.queue->close();
}

}  // namespace
}  // namespace display_render_test
