#include "fonts/document.hpp"

#include <gui/context.hpp>

#include <absl/strings/string_view.h>

#include <algorithm>
#include <exception>
#include <string_view>
#include <thread>
#include <tuple>

#include "fonts/reader.hpp"
#include "tovrin_ui_contract/runtime/toolkit/repaint.hpp"
#include "tovrin_ui_contract/runtime/toolkit/memory.hpp"
#include "runtime/toolkit/text_layout.hpp"
#include "runtime/toolkit/work.hpp"

namespace tovrin_ui_contract::fonts::document {

namespace document_local {

// A face's job as a task of its key: what it gives (none when it threw) goes where the next begin
// pass takes it, and is posted; a job asked to stop gives nothing.
class FaceTask {
 public:
  FaceTask(std::weak_ptr<Arrivals> arrivals, std::shared_ptr<gui::work::Executor> executor, std::string key, Job job)
      : arrivals_(std::move(arrivals)), executor_(std::move(executor)), key_(std::move(key)), job_(std::move(job)) {}
  void operator()(const gui::work::Cancel& cancel) {
    Result result;
    try {
      result = job_(cancel);
    } catch (...) {
      // A failed job ends without a face; its key fails.
    }
    job_ = nullptr;
    if (cancel->load()) return;
    if (const auto arrivals = arrivals_.lock()) {
      std::lock_guard lock(arrivals->mutex);
      arrivals->finished.emplace_back(std::move(key_), std::move(result));
    }
    executor_->post();
  }

 private:
  std::weak_ptr<Arrivals> arrivals_;
  std::shared_ptr<gui::work::Executor> executor_;
  std::string key_;
  Job job_;
};

}  // namespace document_local

namespace {

namespace toolkit_fonts = runtime::toolkit::fonts;
using runtime::toolkit::memory::Service;

std::uint64_t frame_number(const gui::Context& ctx) { return ctx.cumulative_frame_nr_for(ctx.viewport_id()); }

std::uint64_t size_of(const FaceBytes& face) { return face.bytes ? face.bytes->size() : 0; }

// A face drawn at `drawn` counted in (`by` 1) or out (-1) of the registry's counts.
void count_drawn(Registry& r, std::uint64_t drawn, int by) {
  std::size_t* counted = drawn >= r.frame ? &r.drawn_now : drawn + 1 == r.frame ? &r.drawn_before : nullptr;
  if (counted == nullptr) return;
  if (by > 0) ++*counted;
  else if (*counted > 0) --*counted;
}

void draw(Registry& r, Registered& reg) {
  if (reg.drawn == r.frame) return;
  count_drawn(r, reg.drawn, -1);
  reg.drawn = r.frame;
  count_drawn(r, reg.drawn, 1);
}

// Bytes that hold no font face would be served as a family that draws nothing.
bool readable(const FaceBytes& face) { return face.bytes && reader::Face::open(face.bytes->span(), face.index).has_value(); }

}  // namespace

// ---- FaceBytes ----

gui::FontData FaceBytes::data() const {
  gui::FontData d;
  d.bytes = bytes;
  d.index = index;
  // A document's face is a file or a download nothing vouches for: the window never measures it.
  d.untrusted = true;
  for (const auto& [tag, value] : variations) {
    gui::FontVariation v;
    for (int i = 0; i < 4; ++i) v.tag[static_cast<std::size_t>(i)] = static_cast<char>((tag >> (24 - 8 * i)) & 0xFF);
    v.value = value;
    d.variations.push_back(v);
  }
  return d;
}

std::vector<std::string> FaceBytes::chain_families() const {
  std::vector<std::string> out;
  out.reserve(families.size());
  for (const auto& id : families) out.push_back("face:" + id);
  return out;
}

// ---- Registry ----

void Registry::begin_frame(std::uint64_t now) {
  if (now == frame) return;
  drawn_before = now == frame + 1 ? drawn_now : 0;
  drawn_now = 0;
  frame = now;
}

std::size_t Registry::undrawn() const {
  return registered.size() - std::min(registered.size(), drawn_now + drawn_before);
}

void Registry::mark_drawn(const std::string& key) {
  const auto it = registered.find(key);
  if (it == registered.end()) return;
  draw(*this, it->second);
  for (const auto& id : it->second.face.families) {
    if (auto fallback = registered.find("face:" + id); fallback != registered.end()) draw(*this, fallback->second);
  }
}

void Registry::put(const std::string& key, FaceBytes face, std::uint64_t drawn) {
  (void)unload(key);
  if (face.bytes && slices[face.bytes.get()]++ == 0) total += size_of(face);
  registered.insert_or_assign(key, Registered{std::move(face), drawn});
  count_drawn(*this, drawn, 1);
}

bool Registry::unload(const std::string& key) {
  const auto it = registered.find(key);
  if (it == registered.end()) return false;
  count_drawn(*this, it->second.drawn, -1);
  bool freed = false;
  if (const auto* bytes = it->second.face.bytes.get()) {
    const auto slice = slices.find(bytes);
    if (slice != slices.end() && --slice->second == 0) {
      slices.erase(slice);
      total -= bytes->size();
      freed = true;
    }
  }
  registered.erase(it);
  return freed;
}

// ---- Asking ----

std::size_t lane_limit(unsigned processors) {
  if (processors == 0) return 4;
  return std::clamp<std::size_t>(processors - 1, 2, 8);
}

const gui::work::Queue& queue_of(const gui::Context& ctx, Registry& registry) {
  if (!registry.queue) {
    // A finished job is posted: the executor's waker leaves the pass unsettled and asks for the pass
    // that takes its result.
    registry.executor = runtime::toolkit::work::executor(ctx);
    registry.queue.emplace(registry.executor->queue({.name = std::string(QUEUE_NAME),
                                                     .limit = lane_limit(std::thread::hardware_concurrency()),
                                                     .order = gui::work::Order::NewestFirst,
                                                     .max_waiting = MAX_WAITING}));
  }
  return *registry.queue;
}

FaceState DocumentFaces::known(const gui::Context& ctx, const std::string& key) {
  const bool was_hooked = Service<Registry>::run(ctx, [&](Registry& r) noexcept {
    const bool was = std::exchange(r.hooked, true);
    if (!was) r.begin_frame(frame_number(ctx));
    return was;
  });
  if (!was_hooked) toolkit_fonts::on_begin_pass(ctx, &begin_pass);
  return Service<Registry>::run(ctx, [&](Registry& r) noexcept {
    if (r.failed.contains(key)) return FaceState::Failed;
    if (r.registered.contains(key)) {
      r.mark_drawn(key);
      return FaceState::Ready;
    }
    if (auto it = r.pending.find(key); it != r.pending.end()) {
      it->second = r.frame;
      return FaceState::Pending;
    }
    return FaceState::Unknown;
  });
}

std::optional<gui::FontFamily> DocumentFaces::ready(const gui::Context& ctx, const std::string& key) {
  // Until the providers are handed over the toolkit may not know the family; the sample asks again.
  if (toolkit_fonts::reloading(ctx, frame_number(ctx))) {
    runtime::toolkit::repaint::request(ctx);
    return std::nullopt;
  }
  return gui::FontFamily::named(key);
}

std::uint64_t DocumentFaces::fonts_generation(const gui::Context& ctx) {
  return runtime::toolkit::text_layout::fonts_generation(ctx);
}

bool DocumentFaces::outdated(const gui::Context& ctx, const gui::Galley& galley) {
  return galley.waiting &&
         runtime::toolkit::text_layout::outdated(galley, runtime::toolkit::text_layout::checks_answered(ctx));
}

bool DocumentFaces::opens(std::span<const std::uint8_t> bytes, std::uint32_t index) {
  return reader::Face::open(bytes, index).has_value();
}

void DocumentFaces::submit(const gui::Context& ctx, const std::string& key, Job job) {
  Service<Registry>::run(ctx, [&](Registry& r) noexcept {
    const auto& queue = queue_of(ctx, r);
    r.pending.insert_or_assign(key, r.frame);
    if (!queue.submit(key, document_local::FaceTask(r.arrivals, r.executor, key, std::move(job)))) {
      r.pending.erase(key);
      r.failed.insert(key);
    }
  });
}

// ---- The pass ----

void begin_pass(const gui::Context& ctx) {
  const std::uint64_t now = frame_number(ctx);
  std::vector<std::pair<std::string, FaceBytes>> arrived;
  std::vector<std::string> unloaded;
  bool reload = false;

  Service<Registry>::run(ctx, [&](Registry& r) noexcept {
    r.begin_frame(now);
    std::vector<std::pair<std::string, Result>> results;
    if (r.queue) {
      for (auto it = r.pending.begin(); it != r.pending.end();) {
        if (it->second + 1 < now) r.pending.erase(it++);
        else ++it;
      }
      absl::flat_hash_set<std::string> orphans;
      for (const auto& [key, asked] : r.pending) orphans.insert(key);
      // The jobs of keys no longer asked for are dropped, or asked to stop when they run; a key the
      // queue still holds is no orphan.
      r.queue->keep([&](std::string_view key) {
        const absl::string_view held(key.data(), key.size());
        if (!r.pending.contains(held)) return false;
        orphans.erase(held);
        return true;
      });
      // Taken after the queue was looked at: a job that ended since has left its result here.
      {
        std::lock_guard lock(r.arrivals->mutex);
        results.swap(r.arrivals->finished);
      }
      // A result whose key is no longer asked for is dropped.
      std::erase_if(results, [&](const auto& entry) {
        orphans.erase(entry.first);
        return r.pending.erase(entry.first) == 0;
      });
      // Asked for, yet without a job or a result: its job was dropped unrun, past the queue's bound
      // of what waits. Forgotten, the key is asked again by a frame that still wants it.
      for (const auto& key : orphans) r.pending.erase(key);
    }

    absl::flat_hash_set<std::string> new_keys;
    for (auto& [key, result] : results) {
      if (!result || !readable(*result)) {
        r.failed.insert(key);
        continue;
      }
      r.put(key, *result, now);
      new_keys.insert(key);
      arrived.emplace_back(key, std::move(*result));
    }

    // A face already served falls back to one that just arrived: the toolkit must ask again.
    if (!new_keys.empty()) {
      for (const auto& [key, reg] : r.registered) {
        if (reload) break;
        if (new_keys.contains(key)) continue;
        for (const auto& id : reg.face.families) {
          if (new_keys.contains("face:" + id)) {
            reload = true;
            break;
          }
        }
      }
    }

    // Faces the last frame did not draw: counted as they are drawn, walked every EXPIRY_FRAMES frames
    // for those drawn too long ago, listed only when some go.
    bool expired = false;
    if (now >= r.expiry_due) {
      r.expiry_due = now + EXPIRY_FRAMES;
      for (const auto& [key, reg] : r.registered) expired = expired || reg.drawn + KEPT_FRAMES < now;
    }
    const bool over_budget = r.total > r.budget;
    if (over_budget || r.undrawn() > MAX_UNDRAWN || expired) {
      std::vector<std::pair<std::uint64_t, std::string>> stale;
      stale.reserve(r.undrawn());
      for (const auto& [key, reg] : r.registered) {
        if (reg.drawn + 1 < now) stale.emplace_back(reg.drawn, key);
      }
      std::sort(stale.begin(), stale.end());
      const bool over_bound = stale.size() > MAX_UNDRAWN;
      std::size_t left = stale.size();
      for (auto& [drawn, key] : stale) {
        const bool for_bytes = over_budget && r.total > r.budget / 2;
        const bool for_count = over_bound && left > MAX_UNDRAWN / 2;
        if (!for_bytes && !for_count && drawn + KEPT_FRAMES >= now) break;
        // The reload has the toolkit let go of its faces of the key, and of the bytes no other key holds.
        (void)r.unload(key);
        reload = true;
        unloaded.push_back(std::move(key));
        --left;
      }
      // Walks of the faces left cost what they hold, not what they once held.
      if (r.registered.size() * 4 < r.registered.capacity()) r.registered.rehash(0);
    }
  });
  for (auto& [key, face] : arrived) {
    (void)toolkit_fonts::serve_face(ctx, gui::FontFamily::named(key), face.data(), false, face.chain_families());
  }
  if (!unloaded.empty()) toolkit_fonts::served(ctx)->remove(unloaded);
  if (reload) toolkit_fonts::reload_providers(ctx);
}

}  // namespace tovrin_ui_contract::fonts::document
