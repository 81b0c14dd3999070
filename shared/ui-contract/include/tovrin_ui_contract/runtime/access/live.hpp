#pragma once
// Live announcements: per viewport the texts queued in this frame become the name of the
// viewport's live status node. The same text in consecutive frames alternates with a form ending
// in a zero-width space, so each repetition is announced again.

#include <gui/id.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tovrin_ui_contract/runtime/pass_state.hpp"

namespace tovrin_ui_contract::runtime::access::live {

inline constexpr std::string_view MARKER = "\u200B";

struct Announced {
  static constexpr pass_state::Slot PASS_SLOT = pass_state::Slot::LiveAnnounced;
  std::vector<std::pair<std::string, bool>> pending{};  // (text, assertive)
  std::string last{};
  std::string current{};
  std::uint64_t frame = 0;
  bool last_marked = false;
  bool current_marked = false;
};

void begin_pass(Announced& record, std::uint64_t frame);
// The status node's text and whether it is assertive.
std::pair<std::string, bool> end_pass(Announced& record);

// Queues a text for the current viewport's status node in this frame.
void announce(const gui::Context& ctx, std::string text, bool assertive);

// The frame loop's steps: at the beginning of a pass, and at its end (writes the status node).
void begin_step(const gui::Context& ctx);
void end_step(const gui::Context& ctx);

}  // namespace tovrin_ui_contract::runtime::access::live
