#pragma once
// A headless toolkit context for tests of the UI framework: a scripted clock, frames of the root
// viewport whose input lists every open viewport, and immediate viewports whose passes run inside
// the root's pass as a platform with native windows runs them.
//
// Until the runtime installs itself, the harness runs the frame loop's pass steps that exist: the
// frame state's steps, the viewport record's clock, the running record, holding and releasing the
// pass state, pruning on a frame's first root pass, and the registered begin hooks and end sweeps.

#include <gui/context.hpp>

#include <functional>
#include <vector>

namespace tovrin_ui_testing {

class Harness {
 public:
  Harness();
  ~Harness();
  Harness(const Harness&) = delete;
  Harness& operator=(const Harness&) = delete;

  const gui::Context& ctx() const { return ctx_; }

  // The scripted clock: the input time of the next frame, in seconds.
  double time() const { return *now_; }
  void advance(double seconds) { *now_ += seconds; }

  // Viewports the platform reports besides the root; an immediate viewport shown by a frame's ui
  // must be open to run as a native window's pass.
  void open_viewport(gui::ViewportId id);
  void close_viewport(gui::ViewportId id);

  // One frame of the root viewport, with reruns while passes ask to be discarded.
  gui::FullOutput frame(const std::function<void(const gui::Context&)>& ui, std::vector<gui::Event> events = {});

 private:
  std::shared_ptr<double> now_;
  gui::Context ctx_;
  std::vector<gui::ViewportId> open_{};
};

}  // namespace tovrin_ui_testing
