// Golden images of whole pages: a form with each widget, a modal over a page, and a table.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "golden.hpp"
#include "gui/headless.hpp"
#include "gui/images.hpp"
#include "gui/widgets.hpp"
#include "widgets_harness.hpp"

namespace widgets_render_test {

namespace {

using widgets_test::Frames;
using widgets_test::rect;

// Size of both the surface and each test's screen rectangle; keep them equal so that the page
// fills the picture.
constexpr std::uint32_t W = 320;
constexpr std::uint32_t H = 240;

class GuiWidgetsRender : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so render() may dereference surface_
  // unchecked.
  void SetUp() override {
    auto s = gui::headless::Surface::create(W, H);
    ASSERT_TRUE(s.has_value()) << s.error();
    surface_.emplace(std::move(*s));
  }

  // Runs a few frames (areas learn their sizes first) and renders each; the last is the picture.
  gui::ColorImage render(Frames& f, const std::function<void(const gui::Context&)>& run, int frames = 3) {
    gui::ColorImage image;
    // No events and a step of 0 keep the clock at zero, so whatever moves with time, such as the
    // spinner, is drawn at the same moment in every run.
    for (int i = 0; i < frames; ++i) image = surface_->render(f.frame_ctx(run, {}, 0.0), gui::BLACK);
    return image;
  }

  // Empty until SetUp has created the surface, which can fail.
  std::optional<gui::headless::Surface> surface_;
};

// An 8 by 8 PNG, blue with an orange top left quarter; being uneven, it would show a flip or a
// turn in the golden image.
std::shared_ptr<const std::vector<std::uint8_t>> swatch() {
  gui::ColorImage img = gui::ColorImage::filled(8, 8, {40, 120, 200, 255});
  for (std::size_t y = 0; y < 4; ++y) {
    // Pixels lie row by row: x = 2, y = 3 is index 3 * 8 + 2 = 26.
    for (std::size_t x = 0; x < 4; ++x) img.pixels[y * 8 + x] = {230, 160, 30, 255};
  }
  return std::make_shared<const std::vector<std::uint8_t>>(gui::png::encode(img));
}

TEST_F(GuiWidgetsRender, AFormWithEachWidget) {
  Frames f(rect(0, 0, W, H));
  // Registered before the first frame under the very address that the two images below ask for.
  gui::images::include_bytes(f.ctx, "bytes://swatch.png", swatch());
  gui::set_app_link_scheme(f.ctx, "palevo");
  // The state lives outside the lambda because the page is built anew in each frame and the
  // widgets take these by reference.
  bool check = true;
  bool off = false;
  std::size_t channel = 1;
  auto run = [&](const gui::Context& c) {
    gui::CentralPanel{}.show(c, [&](gui::Ui& ui) {
      ui.heading("Settings");
      ui.horizontal([&](gui::Ui& r) {
        r.label("Channel");
        // With channel at 1 the box reads "Beta". No click is sent, so the list stays closed and
        // its builder can be empty.
        gui::ComboBox::from_id_salt("channel").selected_text(channel == 1 ? "Beta" : "Stable").show_ui(r, [](gui::Ui&) {});
        r.button("Apply");
        r.add_enabled(false, gui::Button(gui::RichText("Disabled")));
      });
      ui.checkbox(check, "Check for updates");
      ui.checkbox(off, "Follow nightly builds");
      ui.horizontal([&](gui::Ui& r) {
        r.radio_value_label(true, "Light");
        r.radio_value_label(false, "Dark");
        // The value equal to channel is drawn as chosen: 1 matches here, 2 on the next line does
        // not.
        r.selectable_value(channel, std::size_t{1}, "Selected");
        r.selectable_value(channel, std::size_t{2}, "Not");
      });
      ui.separator();
      ui.horizontal([&](gui::Ui& r) {
        r.hyperlink_to("Release notes", "https://tovrin.example/notes");
        r.add(gui::Spinner{}.with_size(16));
        r.add(gui::Image("bytes://swatch.png").fit_to_exact_size({16, 16}));
        // The same picture again with a tint, so that both ways of drawing it stand side by side.
        r.add(gui::Image("bytes://swatch.png").fit_to_exact_size({16, 16}).with_tint({120, 255, 120, 255}));
      });
      gui::CollapsingHeader("Advanced").default_open(true).show(ui, [](gui::Ui& in) {
        in.add(gui::Label("A long explanation that is cut where the room ends, with an ellipsis").truncate());
      });
      // Eight rows do not fit in 36 points, so the area overflows and shows its bar. The bar takes
      // its room only once the overflow is known, which is one reason to render more than one
      // frame.
      gui::ScrollArea::vertical().max_height(36).show(ui, [](gui::Ui& s) {
        for (int i = 0; i < 8; ++i) s.label(fmt::format("Scrolled row {}", i));
      });
    });
  };
  golden::expect_matches_golden(render(f, run), "widgets_form");
}

TEST_F(GuiWidgetsRender, AModalOverAPage) {
  Frames f(rect(0, 0, W, H));
  auto run = [&](const gui::Context& c) {
    // Panels take their edge in the order they are shown, so the bar must precede the central
    // panel, which fills what is left.
    gui::Panel::top("bar").show(c, [](gui::Ui& ui) { ui.heading("Library"); });
    gui::CentralPanel{}.show(c, [](gui::Ui& ui) {
      for (int i = 0; i < 6; ++i) ui.button(fmt::format("App {}", i));
    });
    // Shown after the page, with an id that stays the same from frame to frame so the context can
    // recognise the modal again.
    gui::Modal(gui::Id::make("remove")).show(c, [](gui::Ui& ui) {
      ui.strong("Remove Palevo Notes?");
      ui.label("The app moves to the Trash.");
      ui.horizontal([](gui::Ui& r) {
        r.button("Cancel");
        r.button("Remove");
      });
    });
  };
  golden::expect_matches_golden(render(f, run), "widgets_modal");
}

TEST_F(GuiWidgetsRender, ATable) {
  Frames f(rect(0, 0, W, H));
  // Must follow the construction of Frames, whose constructor sets the light theme.
  gui::set_theme_preference(f.ctx, gui::ThemePreference::Dark);
  const char* names[] = {"Notes", "Mail", "Calendar", "Photos", "Maps", "Music", "Books", "Weather", "Clock", "Files",
                         "Terminal", "Paint"};
  auto run = [&](const gui::Context& c) {
    gui::CentralPanel{}.show(c, [&](gui::Ui& ui) {
      // The first two columns ask for 90 and 60 points; the last gets what remains of the width
      // after them and the gaps.
      gui::Table("apps")
          .column(gui::Column::initial(90))
          .column(gui::Column::exact(60))
          .column(gui::Column::remainder())
          .striped(true)
          .max_height(180)
          .show(
              ui,
              [](gui::TableRow& h) {
                h.col([](gui::Ui& c) { c.strong("App"); });
                h.col([](gui::Ui& c) { c.strong("Version"); });
                h.col([](gui::Ui& c) { c.strong("Status"); });
              },
              std::size(names),
              [&](gui::TableRow& r) {
                // The row count passed above is the size of names, so this index stays within the
                // array.
                const auto i = r.index();
                r.col([&](gui::Ui& c) { c.label(names[i]); });
                // The index becomes the middle number: row 0 reads 1.0.0 and row 11 reads 1.11.0.
                r.col([&](gui::Ui& c) { c.monospace(fmt::format("1.{}.0", i)); });
                // Rows 0, 3, 6 and 9 get the long text, meant to be cut with an ellipsis in the
                // last column; the others get the short one, so the picture holds both cases.
                r.col([&](gui::Ui& c) { c.add(gui::Label(i % 3 == 0 ? "Update available to a much newer release" : "Up to date").truncate()); });
              });
    });
  };
  golden::expect_matches_golden(render(f, run), "widgets_table");
}

}  // namespace

}  // namespace widgets_render_test
