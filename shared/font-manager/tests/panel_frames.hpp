/*
 * A test derives from Frames, draws its piece in draw() and calls frame(), which moves the clock
 * on, calls before() and then draws inside one harness frame. The lookups read the accessibility
 * tree left by the last frame, so a frame has to be drawn before the first lookup or click.
 * Presses, keys and focus requests go through frame() as well, followed by further frames in which
 * their effects settle.
 */
#pragma once
// Headless frames of a piece of the fonts panel under the Linux shell with the default fonts, its
// accessibility tree kept, and the presses and keys a test drives it with.

#include <gui/access.hpp>
#include <gui/containers.hpp>
#include <gui/event.hpp>
#include <gui/ui.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tovrin_host/host.hpp>
#include <tovrin_ui_contract/fonts/defaults.hpp>
#include <tovrin_ui_contract/fonts/fonts.hpp>
#include <tovrin_ui_contract/runtime/focus.hpp>
#include <tovrin_ui_testing/harness.hpp>

#include <gtest/gtest.h>

namespace panel_frames {

using gui::access::Role;

// Starts from the shell of the machine and replaces the system alone, so that the tests see Linux
// behaviour on other platforms too.
inline tovrin_ui_contract::wiring::install::InstallSpec linux_spec() {
  auto spec = tovrin_ui_testing::Harness::test_spec();
  spec.shell = tovrin_host::target::ShellInfo::of_host();
  spec.shell->os = tovrin_host::target::Os::Linux;
  return spec;
}

class Frames {
 public:
  explicit Frames(float width, bool dark = false) : width_(width) {
    tovrin_ui_contract::fonts::load_with(h.ctx(), tovrin_ui_contract::fonts::defaults::deflated_default_definitions(),
                                         {});
    h.frame_input().root.comfortable = true;
    h.frame_input().root.mode = dark ? tovrin_ui_contract::runtime::env::root::Appearance::Dark : tovrin_ui_contract::runtime::env::root::Appearance::Light;
    // The lookups below read the tree without checking that there is one, so this has to stay on.
    h.set_accessibility(true);
  }
  virtual ~Frames() = default;
  Frames(const Frames&) = delete;
  Frames& operator=(const Frames&) = delete;

  tovrin_ui_testing::Harness h{linux_spec()};

  gui::FullOutput frame(std::vector<gui::Event> events = {}, std::optional<gui::Id> focus = std::nullopt) {
    // Time moves by a fixed step and not by the real clock, which keeps anything timed the same
    // from run to run.
    h.advance(0.1);
    before();
    return h.frame(
        [&](const gui::Context& ctx) {
          gui::CentralPanel{}.with_frame(gui::Frame::none()).show(ctx, [&](gui::Ui& ui) {
            // The width is the test's; the height is large, so that long content is laid out in
            // full.
            ui.set_max_rect({{0.0F, 0.0F}, {width_, 2000.0F}});
            // Asked for before draw(), so that the piece already meets the request in the same
            // frame.
            if (focus)
              tovrin_ui_contract::runtime::focus::request_now(ui.ctx(),
                                                              tovrin_ui_contract::runtime::focus::policy::bare(*focus));
            draw(ui);
          });
        },
        std::move(events));
  }
  void frames(int n = 3) {
    for (int i = 0; i < n; ++i) frame();
  }

  // The pointers lead into the harness's current tree. Look nodes up again after drawing a frame
  // instead of keeping them.
  std::vector<const gui::access::Node*> nodes(Role role) const {
    std::vector<const gui::access::Node*> out;
    for (const auto& [id, node] : h.tree_update()->nodes)
      if (node.role == role && !node.hidden) out.push_back(&node);
    return out;
  }
  std::vector<std::string> labels(Role role) const {
    std::vector<std::string> out;
    for (const auto* node : nodes(role)) out.push_back(node->label.value_or(""));
    return out;
  }
  // Every label in the tree's order but the groups', to read what follows what.
  std::vector<std::string> all_labels() const {
    std::vector<std::string> out;
    for (const auto& [id, node] : h.tree_update()->nodes)
      if (node.label && !node.hidden && node.role != Role::Group) out.push_back(*node.label);
    return out;
  }
  bool shows(std::string_view label) const {
    const auto all = all_labels();
    return std::ranges::find(all, label) != all.end();
  }
  const gui::access::Node* find(Role role, std::string_view label, std::size_t nth = 0) const {
    // nth is counted down on matching labels alone, since the comparison comes first: 0 gives the
    // first match and 1 the second.
    for (const auto* node : nodes(role))
      if (node->label == label && nth-- == 0) return node;
    return nullptr;
  }
  bool has(Role role, std::string_view label) const { return find(role, label) != nullptr; }

  // A press and release near the start of the node, then frames for what it changed.
  void click(Role role, std::string_view label, std::size_t nth = 0) {
    const auto* node = find(role, label, nth);
    ASSERT_NE(node, nullptr) << label;
    ASSERT_TRUE(node->bounds);
    // A node from (10, 20) to (90, 40) is pressed at (14, 30).
    const gui::Pos2 at{node->bounds->min.x + 4.0F, (node->bounds->min.y + node->bounds->max.y) / 2.0F};
    // Press and release go into separate frames, so the widget is drawn once while it is held
    // down.
    frame({gui::event::PointerMoved{at}, gui::event::PointerButton{at, gui::PointerButton::Primary, true, {}}});
    frame({gui::event::PointerButton{at, gui::PointerButton::Primary, false, {}}});
    frames(2);
  }
  void key(gui::Key k) {
    frame({gui::event::Key{k, std::nullopt, true, false, {}}, gui::event::Key{k, std::nullopt, false, false, {}}});
    frames(2);
  }
  void focus(std::string_view id) { focus(gui::Id::make(id)); }
  void focus(gui::Id id) {
    // The request is made in this frame; the next one draws the piece with the focus settled.
    frame({}, id);
    frame();
  }

 protected:
  virtual void before() {}
  virtual void draw(gui::Ui& ui) = 0;

 private:
  float width_;
};

}  // namespace panel_frames
