/*
 * Runs picture load jobs through a queue and moves their results into a texture store, a limited
 * amount per frame. submit records the wanted revision and queues the job; the first submit of a
 * frame also runs run_frame_work, which drops abandoned requests, collects finished results and
 * stores those still wanted. Requests and results that wait for upload room live in a pool per
 * context and store id. The pool's lock is held only for bookkeeping, not while the store uploads.
 */
#include "tovrin_ui_contract/primitives/textures/loader.hpp"

#include <gui/context.hpp>

#include <algorithm>
#include <deque>
#include <exception>
#include <limits>
#include <map>
#include <tuple>
#include <unordered_map>
#include <vector>

#include <tovrin_log/log.hpp>

#include "tovrin_ui_contract/runtime/measuring_runs.hpp"
#include "tovrin_ui_contract/runtime/journal.hpp"
#include "tovrin_ui_contract/runtime/toolkit/memory.hpp"
#include "tovrin_ui_contract/runtime/toolkit/repaint.hpp"
#include "tovrin_ui_contract/runtime/toolkit/textures.hpp"

namespace tovrin_ui_contract::primitives::textures::loader {

namespace {

using runtime::toolkit::memory::Service;
namespace tk = runtime::toolkit::textures;

constexpr std::string_view LOADER_TARGET = "tovrin_ui_contract::primitives::textures::loader";

// The revision last asked for under a key and the last frame that asked; a request survives only
// while it is renewed at least every other frame.
struct Asked {
  Revision revision = 0;
  std::uint64_t frame = 0;
};

template <class K>
struct Arrived {
  K key;
  Revision revision = 0;
  LoadResult result;
};

template <class K>
struct Pool {
  // Tells a pool that has not run yet from one that ran in frame 0, since `frame` also starts at
  // 0.
  bool ran = false;
  std::uint64_t frame = 0;
  // Results taken from the queue but not yet stored, oldest first; they wait here when the frame's
  // upload room is used up.
  std::deque<Arrived<K>> arrived{};
  std::shared_ptr<Queue<K>> queue{};
  // Ordered by key, so that the frame's work never depends on hashing.
  std::map<K, Asked> asked{};
};

template <class K>
struct Pools {
  std::unordered_map<std::uint64_t, Pool<K>> pools{};
};

// Runs `step` on the pool of this loader's store under the service lock, creating the pool on
// first use. The step is noexcept, so an exception inside it ends the program.
template <class K, class F>
decltype(auto) loader_with(const gui::Context& ctx, const TextureLoader<K>& loader, F&& step) {
  return Service<Pools<K>>::of(ctx).lock([&](Pools<K>& p) noexcept -> decltype(auto) {
    auto [it, fresh] = p.pools.try_emplace(loader.store.id);
    if (fresh) it->second.queue = loader.queue;
    return step(it->second);
  });
}

// The job as the queue runs it: a throw becomes a failure of its revision.
template <class K>
tovrin_host::queue::QueuedJob<JobResult> loader_wrap(Revision revision, LoadJob job) {
  return [revision, job = std::move(job)](const tovrin_host::queue::Cancel& cancel) mutable -> JobResult {
    try {
      return {revision, job(cancel)};
    } catch (const std::exception& e) {
      tovrin_log::warn(LOADER_TARGET, "a picture's load job failed: {}", e.what());
    } catch (...) {
      tovrin_log::warn(LOADER_TARGET, "a picture's load job failed with an unknown error");
    }
    // Reached only after a throw; the revision travels along so that the failure is matched
    // against the current request like any other result.
    return {revision, std::unexpected(LoadFailure{LoadFailure::Kind::Panicked, {}})};
  };
}

std::uint64_t loader_image_bytes(const gui::ColorImage& image) {
  std::uint64_t out = 0;
  const bool over = __builtin_mul_overflow(static_cast<std::uint64_t>(image.size[0]),
                                           static_cast<std::uint64_t>(image.size[1]), &out) ||
                    __builtin_mul_overflow(out, std::uint64_t{4}, &out);
  // An overflowing size counts as the maximum and so cannot slip under the upload limit as a small
  // number; 100 by 50 pixels give 20000 bytes.
  return over ? std::numeric_limits<std::uint64_t>::max() : out;
}

}  // namespace

// Keeps an outstanding request alive for this frame without a new job. False means that no request
// for this key and revision is open, either because none was made, it lapsed, or its result has
// been stored.
template <class K>
bool TextureLoader<K>::renew(const gui::Context& ctx, const K& key, Revision revision) const {
  const std::uint64_t frame = tk::frame_nr(ctx);
  return loader_with(ctx, *this, [&](Pool<K>& pool) noexcept {
    const auto it = pool.asked.find(key);
    if (it == pool.asked.end() || it->second.revision != revision) return false;
    it->second.frame = frame;
    return true;
  });
}

template <class K>
TextureState TextureLoader<K>::submit(const gui::Context& ctx, const K& key, Revision revision, LoadJob job) const {
  // When effects are off for this pass, the job is dropped and just the stored state is reported.
  if (!runtime::measure::effect(ctx)) {
    job = nullptr;
    return store.state(ctx, key, revision);
  }
  // Runs before the state is read, so a result that finished since the last frame already shows in
  // `before`.
  run_frame_work(ctx);
  TextureState before = store.state(ctx, key, revision);
  const std::uint64_t frame = tk::frame_nr(ctx);
  // Overwrites an older revision's request, whose result is then discarded when it arrives. It is
  // recorded before the job is queued because a result without a request is thrown away.
  loader_with(ctx, *this, [&](Pool<K>& pool) noexcept { pool.asked[key] = Asked{revision, frame}; });
  if (queue) {
    // Takes the place of the key's waiting job and starts a lane if one is free; a closed queue drops
    // the job unrun.
    (void)queue->submit(key, loader_wrap<K>(revision, std::move(job)));
  }
  // Without a queue the job was not handed on, and it is dropped here unrun.
  job = nullptr;
  // Without lanes the next frame's work runs the job.
  if (lanes == 0) runtime::toolkit::repaint::request(ctx);
  tovrin_ui_contract::runtime::journal::note_unsettled(ctx);
  return before;
}

// Does the frame's work once, however often it is called in that frame.
template <class K>
void TextureLoader<K>::run_frame_work(const gui::Context& ctx) const {
  const std::uint64_t frame = tk::frame_nr(ctx);
  const bool first = loader_with(ctx, *this, [&](Pool<K>& pool) noexcept {
    if (pool.ran && pool.frame == frame) return false;
    pool.ran = true;
    pool.frame = frame;
    return true;
  });
  if (!first || !queue) return;

  // Without lanes, one waiting job a frame runs here.
  if (lanes == 0) (void)queue->run_one();

  // Requests last renewed in the previous frame still count, as their key may not have had its
  // turn yet in this one: in frame 10, frame 9 stays and frame 8 goes.
  const std::uint64_t previous = frame == 0 ? 0 : frame - 1;
  std::vector<Arrived<K>> kept;
  loader_with(ctx, *this, [&](Pool<K>& pool) noexcept {
    // The jobs of keys not asked for since the previous frame are dropped, or asked to stop.
    queue->keep([&](const K& key) {
      const auto it = pool.asked.find(key);
      return it != pool.asked.end() && it->second.frame >= previous;
    });
    std::erase_if(pool.asked, [&](const auto& kv) { return kv.second.frame < previous; });
    while (auto f = queue->take_finished()) {
      // New results go behind those left from earlier frames, which therefore get upload room
      // first.
      pool.arrived.push_back(Arrived<K>{std::move(f->key), f->result.first, std::move(f->result.second)});
    }
    while (!pool.arrived.empty()) {
      Arrived<K> a = std::move(pool.arrived.front());
      pool.arrived.pop_front();
      const auto it = pool.asked.find(a.key);
      // A result whose request lapsed or moved on to another revision is dropped here.
      if (it != pool.asked.end() && it->second.revision == a.revision) kept.push_back(std::move(a));
    }
  });

  std::vector<K> stored;
  std::size_t next = 0;
  for (; next < kept.size(); ++next) {
    Arrived<K>& a = kept[next];
    if (!a.result) {
      store.put_marker(ctx, a.key, a.revision, std::move(a.result.error()));
    } else if (std::holds_alternative<Pending>(*a.result)) {
      // A pending result also ends the request; the store then reports loading for this revision.
      store.put_marker(ctx, a.key, a.revision, LoadingMark{});
    } else {
      auto& image = std::get<gui::ColorImage>(*a.result);
      const auto stats = store.stats(ctx);
      // The first upload of a frame passes whatever its size, otherwise a picture above the byte
      // limit would wait forever. Later ones must fit both the count and the byte limit.
      bool allowed = stats.upload_frame != frame || stats.upload_count == 0;
      if (!allowed) {
        const std::uint64_t bytes = loader_image_bytes(image);
        const std::uint64_t total = stats.upload_bytes > std::numeric_limits<std::uint64_t>::max() - bytes ? std::numeric_limits<std::uint64_t>::max() : stats.upload_bytes + bytes;
        allowed = stats.upload_count < store.max_uploads_per_frame && total <= store.max_upload_bytes_per_frame;
      }
      if (!allowed) {
        runtime::toolkit::repaint::request(ctx);
        // Everything behind the refused picture waits too, markers included, and the repaint
        // brings the frame that goes on with it.
        break;
      }
      store.put(ctx, a.key, a.revision, std::move(image));
    }
    stored.push_back(a.key);
  }
  loader_with(ctx, *this, [&](Pool<K>& pool) noexcept {
    for (const auto& key : stored) pool.asked.erase(key);
    // Pushed back from last to first to keep the order: with three results and `next` at 1, the
    // third goes in front, then the second before it. Their requests stay open, so renew still
    // finds them.
    for (std::size_t i = kept.size(); i > next; --i) pool.arrived.push_front(std::move(kept[i - 1]));
  });
}

template struct TextureLoader<std::uint64_t>;

}  // namespace tovrin_ui_contract::primitives::textures::loader
