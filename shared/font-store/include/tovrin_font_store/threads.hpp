#pragma once
// Where the font store's background work runs: each download's fetch, the preview workers and the
// font folder's refresh. Its owner hands the store a `Start` (`http::Options::start`); without one,
// each runs on a detached thread of its own.

#include <functional>
#include <string>

namespace tovrin_font_store::threads {

using Work = std::move_only_function<void()>;
// Runs the work once, off the calling thread, under the name (15 bytes of it show). One that cannot
// drops the work unrun, or throws `std::system_error` as a thread that cannot be made does.
using Start = std::function<void(std::string name, Work work)>;

// A detached thread of its own, named; throws `std::system_error` when none can be made.
void own_thread(std::string name, Work work);

}  // namespace tovrin_font_store::threads
