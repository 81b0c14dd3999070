#pragma once
// Frames of the window's per-frame logic against scripted back ends: events handed to the next
// poll, the window's focus as the platform reports it, the actions flushed as the window's pass
// ends; and a log recorder.

#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <gui/context.hpp>
#include <tovrin_log/log.hpp>
#include <tovrin_test_support/log_capture.hpp>

#include "window_kit.hpp"

namespace launcher_ui_support {

// Runs one frame of `logic`, with these events waiting in the main and the nightly back end.
inline gui::FullOutput logic_frame(Window& w, std::vector<proto::Event> main = {},
                                   std::vector<proto::Event> developer = {}, bool focused = true) {
  if (!main.empty()) w.script->polls.push_back(std::move(main));
  if (!developer.empty() && w.script->developer) w.script->developer->polls.push_back(std::move(developer));
  w.ui.begin_actions_frame(++w.frame_nr);
  gui::RawInput in;
  in.time = static_cast<double>(w.frame_nr);
  in.screen_rect = gui::Rect::from_min_size({0, 0}, {960, 640});
  in.focused = focused;
  return w.frames.ctx.run(std::move(in), [&](const gui::Context& c) {
    w.ui.logic(c, w.host);
    w.ui.flush_actions();
  });
}

using RecordLog = tovrin_test_support::LogCapture;

}  // namespace launcher_ui_support
