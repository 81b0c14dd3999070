#pragma once
// Pictures produced away from the UI thread and brought into a texture store. Components ask for a
// picture by key and revision every frame they show it; a load job is queued only for what is
// asked, work nobody asked for in the current or previous frame is dropped or cancelled, and
// finished pictures enter the store within its per-frame upload limits.

#include <gui/texture.hpp>

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <variant>

#include <tovrin_host/queue.hpp>

#include "tovrin_ui_contract/primitives/textures/load_job.hpp"
#include "tovrin_ui_contract/primitives/textures/store.hpp"

namespace gui {
class Context;
}  // namespace gui

namespace tovrin_ui_contract::primitives::textures::loader {

// What a queued job hands back: the revision it was made for, and its result.
using JobResult = std::pair<Revision, LoadResult>;

template <class K>
using Queue = tovrin_host::queue::JobQueue<K, JobResult>;

// The allowance of pictures a widget produces on the UI thread itself; the loader never reads it.
struct LoadBudget {
  std::optional<std::uint64_t> frame{};
  std::uint64_t produced = 0;
  std::uint64_t max_per_frame = 0;
  std::uint32_t max_side = 0;
  bool paused = false;
};
struct SharedBudget {
  std::mutex mutex;
  LoadBudget value{};
};

template <class K>
struct TextureLoader {
  store::TextureStore<K> store{};
  std::shared_ptr<Queue<K>> queue{};
  // 0: one waiting job runs per frame on the UI thread (and on lanes, where the queue has some);
  // otherwise jobs run on the queue's lanes.
  std::uint64_t lanes = 1;
  std::shared_ptr<SharedBudget> budget = std::make_shared<SharedBudget>();

  // The frame's work, at most once per frame however many pictures call it.
  void run_frame_work(const gui::Context& ctx) const;
  // Records the ask and queues the job; the key's state as it was before. Nothing is queued while
  // measuring.
  TextureState submit(const gui::Context& ctx, const K& key, Revision revision, LoadJob job) const;
  // True when the key is already asked at the revision; the ask is refreshed for this frame.
  bool renew(const gui::Context& ctx, const K& key, Revision revision) const;
};

extern template struct TextureLoader<std::uint64_t>;

}  // namespace tovrin_ui_contract::primitives::textures::loader
