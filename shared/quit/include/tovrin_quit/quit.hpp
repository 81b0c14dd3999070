#pragma once
// Quitting the application a moment later from its own event loop, so that the frame that asked
// for it finishes first and the application ends through its normal path (saving included).

#include <cstdint>

namespace tovrin_quit {

// The SDL event type the window runner ends its loop on; registered once per process.
std::uint32_t quit_event_type();

// Returns at once; callable from any thread. The loop on the main thread does the quitting.
// Does nothing while SDL's event queue is not running.
void terminate_later();

}  // namespace tovrin_quit
