#pragma once
// Document faces: fonts the UI draws samples with that are not part of its own stack. Each face is
// known by a text key ("face:{id}"); a caller's job produces its bytes as a task of its key on the
// queue "tovrin-document-faces" of the context's executor (runtime/toolkit/work.hpp), newest first,
// and posts its result, and the begin-of-pass step serves what arrived under a named family whose
// name is the key. Keys not asked for during a frame are forgotten and their jobs dropped or
// cancelled; faces not drawn recently are unloaded when their bytes pass the budget, when more of them
// are kept than the bound, and once no frame has drawn them for a while.
//
// Locking: the registry's lock is taken before the queue's, never the other way round. Serving
// faces, the served-store update and the provider reload run after both are released, and no lock
// here is held while a job runs.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>

#include <gui/work.hpp>

#include "tovrin_ui_contract/fonts/document_faces.hpp"
#include "tovrin_ui_contract/runtime/toolkit/fonts.hpp"

namespace tovrin_ui_contract::fonts::document {

inline constexpr std::string_view QUEUE_NAME = "tovrin-document-faces";
inline constexpr std::uint64_t BUDGET = std::uint64_t{512} << 20;
// Faces kept that the last frame did not draw: past this many, the least recently drawn go until half
// of them are left. Each holds its bytes and the toolkit's faces of it, some 100 KB for a small font:
// a list scrolled past thousands of families would otherwise keep them all.
inline constexpr std::size_t MAX_UNDRAWN = 64;
// A face no frame has drawn for this many frames goes, whatever the bound, looked for every
// EXPIRY_FRAMES frames.
inline constexpr std::uint64_t KEPT_FRAMES = 600;
inline constexpr std::uint64_t EXPIRY_FRAMES = 64;

// Jobs kept waiting: past this many the oldest asked is dropped unrun, and asked again by a frame
// that still wants it. A page asks for far fewer at once; a flood of asks holds no more.
inline constexpr std::size_t MAX_WAITING = 64;

// What the jobs gave, by key, until the next begin pass takes it; filled from the lanes.
struct Arrivals {
  std::mutex mutex;
  std::vector<std::pair<std::string, Result>> finished{};
};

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
  // The faces' queue of the context's executor, made on first use, and closed with the registry;
  // the executor its jobs post through; where they leave their results.
  std::optional<gui::work::Queue> queue{};
  std::shared_ptr<gui::work::Executor> executor{};
  std::shared_ptr<Arrivals> arrivals = std::make_shared<Arrivals>();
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
const gui::work::Queue& queue_of(const gui::Context& ctx, Registry& registry);

// The begin-of-pass step: forgets keys not asked for, takes finished jobs, registers and serves
// arrived faces, and keeps the bytes within the budget and the faces not drawn within their bound.
void begin_pass(const gui::Context& ctx);

}  // namespace tovrin_ui_contract::fonts::document
