#pragma once
// Keeps a file mapping from killing the process when its file shrinks underneath it: reading a page
// past the file's new end raises SIGBUS. Such a page of a guarded mapping reads as zeros instead
// (a font then reads as damaged and falls back); faults anywhere else go to the handler before.

#include <cstddef>

namespace gui::mapped_guard {

// False when the table of guarded mappings is full: the caller must not rely on the mapping then.
bool guard(const void* start, std::size_t size);
void unguard(const void* start);

}  // namespace gui::mapped_guard
