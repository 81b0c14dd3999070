#pragma once
// What a window's passes took and asked, for the thread that drives the window to wait on: a
// plug-in of the window's context counts the root window's passes and the input they took, keeps
// where the pointer was last seen and where the window stands, and notes whether a pass came to
// rest (asked for no pass at once, nor the window manager for a change, nor waits for one). A driver
// that sent input waits for a rest whose counts hold it: the window took it, and whatever it set
// moving (a hover's fade, a menu opening, a field taking focus, a maximize) has ended. Never the
// clock: a busy machine only makes the rest come later. The counts are those of the rest lines a
// window program prints (tovrin_test_support/rest_lines.hpp).

#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <gui/context.hpp>
#include <gui/event.hpp>
#include <gui/output.hpp>
#include <gui/plugin.hpp>
#include <gui_sdl/window_manager.hpp>
#include <tovrin_test_support/rest_lines.hpp>
#include <tovrin_test_support/wait.hpp>

namespace gui_sdl_test {

struct PassReport {
  std::uint64_t pass = 0;  // root passes so far
  // Counted from the start, the pointer in the window's pixels (none before the first move and once
  // it left): pointer moves, buttons pressed and released, keys pressed (repeats aside), characters
  // typed, wheel events and assistive actions.
  tovrin_test_support::rest_lines::Input taken;
  std::optional<gui::Rect> window;          // the root window's content on the desktop, points
  float native_pixels_per_point = 1.0F;     // the desktop's, which the windows' places are in
  std::map<std::string, gui::Rect> others;  // the content of the app's other windows, by title
  bool focused = false;
  bool maximized = false;  // as the pass saw the root
  bool rest = false;       // the pass asked for no pass at once, and the window waits for no answer
  bool idle = false;       // nor for any later one

  // Whether the pointer stands at this place of the window, in its pixels.
  bool pointer_at(float x, float y) const {
    const auto& p = taken.pointer;
    return p && std::abs(static_cast<float>(p->first) - x) <= 1.5F &&
           std::abs(static_cast<float>(p->second) - y) <= 1.5F;
  }

  // Whether the window's content (the root's, or the one of this title) stands at this place and
  // size of the desktop, in its pixels.
  bool window_at(int x, int y, int w, int h, const std::optional<std::string>& title = std::nullopt) const {
    const auto it = title ? others.find(*title) : others.end();
    const std::optional<gui::Rect> r = title ? (it == others.end() ? std::nullopt : std::optional(it->second)) : window;
    if (!r) return false;
    const float n = native_pixels_per_point;
    return std::lround(r->min.x * n) == x && std::lround(r->min.y * n) == y && std::lround(r->width() * n) == w &&
           std::lround(r->height() * n) == h;
  }

  std::string describe() const {
    const auto num = [](float v) { return std::to_string(std::lround(v)); };
    std::string s = "pass " + std::to_string(pass) +
                    (idle   ? " idle"
                     : rest ? " at rest"
                            : " moving") +
                    ", " + taken.describe();
    const auto place = [&](const gui::Rect& r) {
      return num(r.width()) + "x" + num(r.height()) + " at " + num(r.min.x) + "," + num(r.min.y);
    };
    if (window) s += ", window " + place(*window) + (maximized ? " maximized" : "");
    for (const auto& [title, r] : others) s += ", \"" + title + "\" " + place(r);
    s += focused ? ", focused" : ", not focused";
    return s;
  }
};

class PassWatch final : public gui::Plugin {
 public:
  // A watch on the context's passes, added to it once.
  static std::shared_ptr<PassWatch> install(const gui::Context& ctx) {
    if (auto there = ctx.plugin<PassWatch>()) return there;
    auto made = std::make_shared<PassWatch>();
    ctx.add_plugin(made);
    return made;
  }

  std::string_view debug_name() const override { return "pass watch"; }

  // A pass of another window (an immediate viewport's) may run inside a pass of the root's. The
  // input of every window is counted; the pointer, the place and the rest are the root's.
  void input_hook(const gui::Context&, gui::RawInput& in) override {
    std::lock_guard lock(mutex_);
    const bool root = in.viewport_id == gui::ViewportId::ROOT;
    passes_.push_back(root);
    for (const gui::Event& e : in.events) {
      auto& taken = taking_.taken;
      if (const auto* moved = std::get_if<gui::event::PointerMoved>(&e)) {
        if (root) pointer_ = moved->pos;
        ++taken.moves;
      } else if (const auto* button = std::get_if<gui::event::PointerButton>(&e)) {
        if (root) pointer_ = button->pos;
        ++(button->pressed ? taken.presses : taken.releases);
      } else if (std::holds_alternative<gui::event::PointerGone>(e)) {
        if (root) pointer_.reset();
      } else if (const auto* key = std::get_if<gui::event::Key>(&e)) {
        if (key->pressed && !key->repeat) ++taken.keys;
      } else if (const auto* text = std::get_if<gui::event::Text>(&e)) {
        for (const char c : text->text) taken.text += (static_cast<unsigned char>(c) & 0xC0U) != 0x80U ? 1 : 0;
      } else if (std::holds_alternative<gui::event::MouseWheel>(e)) {
        ++taken.wheel;
      } else if (std::holds_alternative<gui::event::AccessibilityAction>(e)) {
        ++taken.actions;
      }
    }
    if (const gui::ViewportInfo* info = in.viewport(); info != nullptr && root) {
      if (info->inner_rect) taking_.window = info->inner_rect;
      if (info->native_pixels_per_point) taking_.native_pixels_per_point = *info->native_pixels_per_point;
      taking_.others.clear();
      for (const auto& [id, other] : in.viewports) {
        if (id != gui::ViewportId::ROOT && other.title && other.inner_rect)
          taking_.others[*other.title] = *other.inner_rect;
      }
      if (info->focused) taking_.focused = *info->focused;
      taking_.maximized = info->maximized == true;
      awaiting_ = info->awaiting_window_manager == true;
    }
  }

  void output_hook(const gui::Context&, gui::FullOutput& out) override {
    std::lock_guard lock(mutex_);
    const bool root = passes_.empty() || passes_.back();
    if (!passes_.empty()) passes_.pop_back();
    if (!root) return;
    const auto it = out.viewport_output.find(gui::ViewportId::ROOT);
    const gui::Duration delay = it == out.viewport_output.end() ? gui::NEVER : it->second.repaint_delay;
    // A pass that asked to be discarded runs again within the frame, or was cut short and asks
    // for the next frame at once.
    taking_.rest = delay > gui::Duration::zero() && out.platform_output.request_discard_reasons.empty() && !awaiting_ &&
                   !gui_sdl::asks_window_manager(out);
    taking_.idle = taking_.rest && delay == gui::NEVER;
    const float ppp = out.pixels_per_point;
    taking_.taken.pointer.reset();
    if (pointer_) taking_.taken.pointer = {std::lround(pointer_->x * ppp), std::lround(pointer_->y * ppp)};
    ++taking_.pass;
    reported_ = taking_;
    if (keeping_) kept_.push_back(taking_);
  }

  // From now on every root pass's report is kept, in turn.
  void keep_reports() {
    std::lock_guard lock(mutex_);
    keeping_ = true;
  }
  // The reports kept so far.
  std::vector<PassReport> kept() const {
    std::lock_guard lock(mutex_);
    return kept_;
  }

  // The report of the last pass that ended.
  PassReport now() const {
    std::lock_guard lock(mutex_);
    return reported_;
  }

  // For a failure's message.
  std::string last() const { return "the window last reported " + now().describe(); }

  // Waits for a pass at rest whose report `wanted` accepts. None when it came; else a sentence
  // saying what it waited for and the last report it saw.
  std::optional<std::string> rest_until(const std::function<bool(const PassReport&)>& wanted, std::string_view what,
                                        std::chrono::milliseconds limit = std::chrono::seconds(20)) const {
    const auto seen = tovrin_test_support::wait_until([&] { return now(); },
                                                      [&](const PassReport& r) { return r.rest && wanted(r); }, limit);
    if (seen) return std::nullopt;
    return "gave up waiting for " + std::string(what) + "; the window last reported " + seen.last.describe();
  }

  // Waits for a pass at rest after the one `before` reported.
  std::optional<std::string> rest_after(const PassReport& before, std::string_view what,
                                        std::chrono::milliseconds limit = std::chrono::seconds(20)) const {
    return rest_until([&](const PassReport& r) { return r.pass > before.pass; }, what, limit);
  }

 private:
  mutable std::mutex mutex_;
  PassReport taking_;
  PassReport reported_;
  std::optional<gui::Pos2> pointer_;  // the root's, points
  bool awaiting_ = false;             // the root waits for the window manager's answer
  bool keeping_ = false;
  std::vector<PassReport> kept_;
  std::vector<bool> passes_;  // the passes begun and not yet ended, innermost last: whether each is the root's
};

}  // namespace gui_sdl_test
