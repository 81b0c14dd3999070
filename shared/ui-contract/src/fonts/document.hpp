#pragma once
// Document faces: fonts the UI draws samples with that are not part of its own stack. Each face is
// known by a text key ("face:{id}"); a caller's job produces its bytes on the job queue
// "tovrin-document-faces", whose lanes are tasks of the context's executor (runtime/toolkit/work.hpp)
// and whose results the executor posts, and the begin-of-pass step serves what arrived under a
// named family whose name is the key. Keys not asked for during a frame are forgotten and their jobs dropped or
// cancelled; faces not drawn recently are unloaded when their bytes pass the budget, when more of them
// are kept than the bound, and once no frame has drawn them for a while.
//
// Locking: the registry's lock is taken before the queue's, never the other way round. Serving
// faces, the served-store update and the provider reload run after both are released, and no lock
// here is held while a job runs.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>

#include <gui/work.hpp>
#include <tovrin_host/queue.hpp>

#include "tovrin_ui_contract/fonts/document_faces.hpp"
#include "tovrin_ui_contract/runtime/toolkit/fonts.hpp"

namespace tovrin_ui_contract::fonts::document {

inline constexpr std::string_view QUEUE_NAME = "tovrin-document-faces";
inline constexpr std::uint32_t PRIORITY = 300;
inline constexpr std::uint64_t BUDGET = std::uint64_t{512} << 20;
// Faces kept that the last frame did not draw: past this many, the least recently drawn go until half
// of them are left. Each holds its bytes and the toolkit's faces of it, some 100 KB for a small font:
// a list scrolled past thousands of families would otherwise keep them all.
inline constexpr std::size_t MAX_UNDRAWN = 64;
// A face no frame has drawn for this many frames goes, whatever the bound, looked for every
// EXPIRY_FRAMES frames.
inline constexpr std::uint64_t KEPT_FRAMES = 600;
inline constexpr std::uint64_t EXPIRY_FRAMES = 64;

using Queue = tovrin_host::queue::Shared<std::string, Result>;

struct Registered {
  FaceBytes face{};
  // The frame the face was last drawn at.
  std::uint64_t drawn = 0;
};

// One per toolkit context.
struct Registry {
  absl::flat_hash_map<std::string, Registered> registered{};
  // Keys whose job gave no face; they stay failed for the context's life.
  absl::flat_hash_set<std::string> failed{};
  // Key → the frame it was last asked for at.
  absl::flat_hash_map<std::string, std::uint64_t> pending{};
  // The queue's owner handle and its lane limit, made on first use.
  std::optional<std::pair<std::shared_ptr<tovrin_host::queue::JobQueue<std::string, Result>>, std::size_t>> queue{};
  // Where its lanes run: a queue of the context's executor, kept here and not by the lanes waiting
  // in it, so that it closes with the context.
  std::shared_ptr<gui::work::Queue> lanes{};
  std::uint64_t budget = BUDGET;
  // The context's cumulative frame number at the last begin pass.
  std::uint64_t frame = 0;
  bool hooked = false;
  // The registered byte slices with the number of faces sharing each, and their total size, kept
  // as faces come and go so that a pass need not walk every face.
  absl::flat_hash_map<const gui::FontBytes*, std::size_t> slices{};
  std::uint64_t total = 0;
  // The faces drawn at `frame` and at the frame before, kept likewise, so that a pass tells how many
  // faces the last frame did not draw without walking them.
  std::size_t drawn_now = 0;
  std::size_t drawn_before = 0;
  // The frame from which faces drawn too long ago are looked for again.
  std::uint64_t expiry_due = 0;

  // The counts moved on to the frame `now`.
  void begin_frame(std::uint64_t now);
  // The faces the last frame did not draw, as the counts tell.
  std::size_t undrawn() const;
  // The face and, one level deep, the registered faces it falls back to were drawn this frame.
  void mark_drawn(const std::string& key);
  // Registers (or replaces) the face under the key.
  void put(const std::string& key, FaceBytes face, std::uint64_t drawn);
  // Unregisters the key; true when its byte slice is no longer held by any face.
  bool unload(const std::string& key);
};

// Processors − 1, clamped to 2..8; 4 when the count is unknown (0).
std::size_t lane_limit(unsigned processors);

// The registry's queue, made on first use. Called under the registry's lock.
std::shared_ptr<Queue> queue_of(const gui::Context& ctx, Registry& registry);

// The begin-of-pass step: forgets keys not asked for, takes finished jobs, registers and serves
// arrived faces, and keeps the bytes within the budget and the faces not drawn within their bound.
void begin_pass(const gui::Context& ctx);

}  // namespace tovrin_ui_contract::fonts::document
