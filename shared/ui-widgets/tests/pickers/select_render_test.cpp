// One rendering of selects, light on the left and dark on the right: the field face with a value,
// the placeholder ink, the compact borderless look, a painted preview of the value, a disabled
// one and one laid out right to left; and a select with its popup open, its rows below the face.

#include <gtest/gtest.h>

#include <gui/containers.hpp>
#include <gui/event.hpp>
#include <gui/context.hpp>
#include <gui/headless.hpp>
#include <gui/png.hpp>
#include <gui/ui.hpp>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <tovrin_ui_testing/harness.hpp>

#include "../sheet_harness.hpp"
#include "golden.hpp"
#include "tovrin_ui_widgets/pickers/select.hpp"

namespace select_render_test {
namespace {

namespace sel = tovrin_ui_widgets::pickers::select;
namespace values = tovrin_ui_contract::contract::values;
using V = std::optional<std::string>;
using S = sel::Select<V>;
using E = values::Entry<V>;

// Size of one half. Six faces start at y 10 and follow every 32 pixels, so the last runs from 170
// to 194 and fits in 206; a seventh would need a taller sheet.
constexpr int W = 250;
constexpr int H = 206;
constexpr float FACE_W = 200.0F;

// Each entry uses the same string as its label and its value, so a bound value names the text its
// face shows.
std::vector<E> faces() {
  std::vector<E> out;
  for (const char* n : {"Bold", "Black", "Book", "Light"}) out.push_back(E::make(n, V(n)));
  return out;
}

// A swatch of the value's first letter: dark for B, light otherwise.
std::shared_ptr<const sel::ItemPainter<V>> swatch() {
  return std::make_shared<const sel::ItemPainter<V>>([](const V& v, const tovrin_ui_contract::primitives::draw::Draw& d, gui::Rect r) {
    // A missing or empty value is ruled out before the first letter is read, and gets the light
    // colour.
    const bool dark = v && !v->empty() && (*v)[0] == 'B';
    d.painter.rect_filled(r, gui::CornerRadius::same(2), dark ? gui::Color32{60, 90, 200, 255} : gui::Color32{230, 170, 60, 255});
  });
}

void sheet(gui::Ui& ui) {
  // The entries and values are static because sheet() runs again for every frame of both themes
  // while the selects bind to them.
  static const std::vector<E> list = faces();
  static V bold("Bold");
  // No entry has this value, so the select has nothing to show for it and falls back to the
  // placeholder.
  static V none("Nothing");
  static V black("Black");
  static V book("Book");
  static V light("Light");
  static V rtl("Book");
  const gui::Rect area = ui.max_rect();
  const float x = area.min.x + 10.0F;
  float y = area.min.y + 10.0F;
  // Every call hands out the next row and moves y down by 32, so it must be called once per
  // select. Only the compact face asks for another width, 110.
  const auto at = [&](float w = FACE_W) {
    const gui::Rect r = gui::Rect::from_min_size({x, y}, {w, 24});
    y += 32.0F;
    return r;
  };
  (void)S(values::Bind<V>::value(bold), list).show_at(ui, at());
  S placeholder(values::Bind<V>::value(none), list);
  placeholder.placeholder = sel::Label::text("Pick a style");
  (void)std::move(placeholder).show_at(ui, at());
  S compact(values::Bind<V>::value(black), list);
  compact.compact = true;
  (void)std::move(compact).show_at(ui, at(110.0F));
  S painted(values::Bind<V>::value(book), list);
  painted.item_painter = swatch();
  (void)std::move(painted).show_at(ui, at());
  ui.add_enabled_ui(false, [&](gui::Ui& off) { (void)S(values::Bind<V>::value(light), list).show_at(off, at()); });
  // Kept in a variable because it is needed twice, for the size of the column and for the face. A
  // second at() would give the next row.
  const gui::Rect rtl_at = at();
  // The column's alignment to Max is what makes this select run right to left; nothing is set on
  // the select itself.
  ui.allocate_ui_with_layout(rtl_at.size(), gui::Layout::top_down(gui::Align::Max),
                             [&](gui::Ui& col) { (void)S(values::Bind<V>::value(rtl), list).show_at(col, rtl_at); });
}

gui::ColorImage render(bool dark) {
  auto surface = gui::headless::Surface::create(W, H);
  if (!surface) {
    ADD_FAILURE() << surface.error();
    return {};
  }
  const auto held = sheet_harness::make(dark);
  tovrin_ui_testing::Harness& h = *held;
  // The panel is shown without a frame and paints no background, so the paper colour has to follow
  // the theme.
  const gui::Color32 paper = dark ? gui::Color32{30, 30, 30, 255} : gui::Color32{255, 255, 255, 255};
  const auto frame = [&] {
    h.advance(0.3);
    const auto out =
        h.frame([&](const gui::Context& ctx) { gui::CentralPanel{}.with_frame(gui::Frame::none()).show(ctx, sheet); });
    return surface->render(out, paper);
  };
  gui::ColorImage image;
  // Four frames, 0.3 seconds apart, on one context; the last is kept, so changes that take time
  // have 0.9 seconds after the first frame to finish.
  for (int i = 0; i < 4; ++i) image = frame();
  return image;
}

TEST(SelectRender, FacesLightAndDark) {
  gui::ColorImage both = gui::ColorImage::filled(2 * W, H, {255, 255, 255, 255});
  for (int d = 0; d < 2; ++d) {
    const gui::ColorImage part = render(d == 1);
    ASSERT_EQ(part.size[0], static_cast<std::size_t>(W));
    for (int y = 0; y < H; ++y) {
      // The halves sit side by side, so their rows alternate in memory and have to be copied one
      // at a time. A row of the result is 500 pixels: row 1 of the dark half starts at 1 * 2 * 250
      // + 250 = 750.
      std::copy_n(part.pixels.begin() + static_cast<std::ptrdiff_t>(y) * W, W,
                  both.pixels.begin() + static_cast<std::ptrdiff_t>(y) * 2 * W + d * W);
    }
  }
  (void)gui::png::write_file("/tmp/select_sheet.png", both);
  golden::expect_matches_golden(both, "select_sheet");
}

// A select opened by a click, its popup's rows below the face, the current one checked.
TEST(SelectRender, AnOpenPopupShowsItsRows) {
  constexpr int PW = 260;
  // The face ends at y 34, which leaves 156 pixels below it for the popup's rows.
  constexpr int PH = 190;
  auto surface = gui::headless::Surface::create(PW, PH);
  ASSERT_TRUE(surface) << surface.error();
  const auto held = sheet_harness::make(false);
  tovrin_ui_testing::Harness& h = *held;
  static const std::vector<E> list = faces();
  V value("Black");
  const gui::Rect face = gui::Rect::from_min_size({10, 10}, {FACE_W, 24});
  gui::ColorImage image;
  // Frame 0 draws the closed select, frame 1 moves the pointer there and presses, and frame 2
  // releases. The other seven frames have no input and give the popup 2.1 seconds to open and
  // settle. The fixed id lets the select find its state again in each frame.
  for (int i = 0; i < 10; ++i) {
    std::vector<gui::Event> input;
    if (i == 1) input = {gui::event::PointerMoved{face.center()}, gui::event::PointerButton{face.center(), gui::PointerButton::Primary, true, {}}};
    if (i == 2) input = {gui::event::PointerButton{face.center(), gui::PointerButton::Primary, false, {}}};
    h.advance(0.3);
    const auto out = h.frame(
        [&](const gui::Context& ctx) {
          gui::CentralPanel{}.with_frame(gui::Frame::none()).show(ctx, [&](gui::Ui& ui) {
            (void)S(values::Bind<V>::value(value), list).id(gui::Id::make("select_render_test.open")).show_at(ui, face);
          });
        },
        std::move(input));
    image = surface->render(out, gui::Color32{255, 255, 255, 255});
  }
  (void)gui::png::write_file("/tmp/select_popup.png", image);
  golden::expect_matches_golden(image, "select_popup");
}

}  // namespace
}  // namespace select_render_test
