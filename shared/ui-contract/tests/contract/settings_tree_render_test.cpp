// The settings-like tree end to end: six levels of containers with ruled headers, end columns,
// footers, a docked footer, side labels in a label column and gutter scroll bars, drawn headless
// left to right beside right to left at one and two pixels per point and compared with goldens.

#include <gtest/gtest.h>

#include <gui/containers.hpp>
#include <gui/headless.hpp>
#include <gui/output.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "golden.hpp"
#include "label_support.hpp"
#include "settings_tree.hpp"

namespace settings_tree_render_test {
namespace {

struct Rendered {
  gui::ColorImage image;
  std::vector<gui::Rect> ltr;  // the shown controls of the last frame, left to right
  std::vector<gui::Rect> rtl;
};

Rendered render(float zoom) {
  const settings_tree::Shape left = settings_tree::small_shape(false);
  const settings_tree::Shape right = settings_tree::small_shape(true);
  const float w = left.page.x + right.page.x;
  const float h = std::max(left.page.y, right.page.y);
  Rendered out;
  auto surface = gui::headless::Surface::create(static_cast<std::uint32_t>(w * zoom), static_cast<std::uint32_t>(h * zoom));
  if (!surface) {
    ADD_FAILURE() << surface.error();
    return out;
  }
  label_support::Harness harness;  // with fonts: the labels have widths
  harness.ctx().set_zoom_factor(zoom);
  for (int i = 0; i < 3; ++i) {
    out.ltr.clear();
    out.rtl.clear();
    const auto frame = harness.frame([&](const gui::Context& c) {
      gui::CentralPanel().with_frame(gui::Frame::none()).show(c, [&](gui::Ui& ui) {
        settings_tree::Shape l = left;
        l.controls = &out.ltr;
        gui::Ui a = ui.new_child(gui::UiBuilder{}.rect(gui::Rect::from_min_size({0, 0}, l.page)));
        settings_tree::show(a, l);
        settings_tree::Shape r = right;
        r.controls = &out.rtl;
        gui::Ui b = ui.new_child(gui::UiBuilder{}.rect(gui::Rect::from_min_size({l.page.x, 0}, r.page)));
        settings_tree::show(b, r);
      });
    });
    out.image = surface->render(frame, gui::Color32{255, 255, 255, 255});
  }
  return out;
}

TEST(SettingsTreeRender, BothDirectionsAtOneAndTwoPixelsPerPoint) {
  for (const float zoom : {1.0F, 2.0F}) {
    SCOPED_TRACE(zoom);
    const Rendered r = render(zoom);
    golden::expect_matches_golden(r.image, zoom == 1.0F ? "settings_tree_1x" : "settings_tree_2x");
  }
}

// The controls of the last shown pass: the list holds one run of them per shown pass.
std::vector<gui::Rect> last_pass(const std::vector<gui::Rect>& all, std::size_t per_pass) {
  if (all.size() < per_pass) return all;
  return {all.end() - static_cast<std::ptrdiff_t>(per_pass), all.end()};
}

// In each form the fields whose labels share the label column start at one line (end at one line
// right to left); the field whose label goes before it keeps its control's own width at the row's
// end; and right to left mirrors left to right.
TEST(SettingsTreeRender, FormsLineTheirFieldsUpAndRightToLeftMirrors) {
  const settings_tree::Shape shape = settings_tree::small_shape(false);
  const std::size_t forms = shape.groups * shape.sections * shape.blocks * shape.forms;
  const std::size_t count = forms * shape.fields;
  const Rendered r = render(1.0F);
  const std::vector<gui::Rect> ltr = last_pass(r.ltr, count);
  const std::vector<gui::Rect> rtl = last_pass(r.rtl, count);
  ASSERT_EQ(ltr.size(), count);
  ASSERT_EQ(rtl.size(), count);
  const float width = shape.page.x * 2.0F;
  for (std::size_t f = 0; f < forms; ++f) {
    const std::size_t first = f * shape.fields;
    for (std::size_t i = first; i < first + shape.fields; ++i) {
      const std::size_t field = i - first;
      EXPECT_FLOAT_EQ(ltr[i].width(), settings_tree::FIELD_WIDTHS[field]) << "field " << i;
      EXPECT_GT(ltr[i].height(), 0.0F) << "field " << i;
      if (field > 0) {
        EXPECT_GE(ltr[i].min.y, ltr[i - 1].max.y) << "field " << i << " below the one before";
      }
      if (field < 4) {
        EXPECT_FLOAT_EQ(ltr[i].min.x, ltr[first].min.x) << "field " << i << " starts at the column's line";
        EXPECT_FLOAT_EQ(rtl[i].max.x, rtl[first].max.x) << "field " << i << " ends at the column's line";
      } else {
        EXPECT_GT(ltr[i].min.x, ltr[first].max.x) << "the field after a before-label sits at the row's end";
      }
      EXPECT_FLOAT_EQ(ltr[i].min.x + rtl[i].max.x, width) << "field " << i << " mirrored";
      EXPECT_FLOAT_EQ(ltr[i].min.y, rtl[i].min.y) << "field " << i;
    }
  }
}

// Once the first frames have measured the tree, a frame serves every body its kept measure: no
// container body runs in a measuring sweep, frame after frame, in either direction.
TEST(SettingsTreeWarm, SteadyFramesSweepNoBody) {
  for (const bool rtl : {false, true}) {
    SCOPED_TRACE(rtl ? "right to left" : "left to right");
    label_support::Harness harness;
    std::int64_t swept = 0;
    settings_tree::Shape shape = settings_tree::small_shape(rtl);
    shape.swept = &swept;
    std::vector<std::int64_t> per_frame;
    for (int i = 0; i < 6; ++i) {
      swept = 0;
      harness.frame([&](const gui::Context& c) {
        gui::CentralPanel().with_frame(gui::Frame::none()).show(c, [&](gui::Ui& ui) { settings_tree::show(ui, shape); });
      });
      harness.advance(1.0 / 60.0);
      per_frame.push_back(swept);
    }
    EXPECT_GT(per_frame.front(), 0) << "the first frame measures";
    for (std::size_t i = 2; i < per_frame.size(); ++i) EXPECT_EQ(per_frame[i], 0) << "frame " << i;
  }
}

TEST(SettingsTree, TheDefaultShapeIsAboutTwoHundredContainersSixDeep) {
  EXPECT_EQ(settings_tree::Shape{}.containers(), 201U);
  EXPECT_EQ(settings_tree::small_shape(false).containers(), 18U);
}

}  // namespace
}  // namespace settings_tree_render_test
