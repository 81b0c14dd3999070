#include "tovrin_ui_contract/runtime/memory/stage.hpp"

#include <tovrin_log/log.hpp>

#include <absl/container/inlined_vector.h>

#include <algorithm>
#include <limits>

#include "tovrin_ui_contract/runtime/frame/records.hpp"
#include "tovrin_ui_contract/runtime/memory/registry.hpp"
#include "runtime/memory/saved.hpp"
#include "tovrin_ui_contract/runtime/toolkit/pass.hpp"

namespace tovrin_ui_contract::runtime::memory {

namespace {

constexpr std::string_view STAGE_TARGET = "tovrin_ui_contract::runtime::memory";

// Entry lists of finished stages, kept with their room for this thread's next stages: a steady run
// allocates nothing for its list. Runs nest, so a few lists are out at once.
struct SpareLists {
  std::vector<std::vector<Entry>> lists;
  ~SpareLists();
};
constexpr std::size_t MAX_SPARE_LISTS = 32;
constinit thread_local bool SPARE_LISTS_GONE = false;
thread_local SpareLists SPARE_LISTS;

SpareLists::~SpareLists() { SPARE_LISTS_GONE = true; }

std::vector<Entry> lend_list() {
  if (SPARE_LISTS_GONE || SPARE_LISTS.lists.empty()) return {};
  std::vector<Entry> out = std::move(SPARE_LISTS.lists.back());
  SPARE_LISTS.lists.pop_back();
  return out;
}

void give_back_list(std::vector<Entry>&& list) {
  list.clear();
  if (SPARE_LISTS_GONE || list.capacity() == 0 || SPARE_LISTS.lists.size() >= MAX_SPARE_LISTS) return;
  SPARE_LISTS.lists.push_back(std::move(list));
}

// The frame number of the viewport now drawn: its running pass's, else the toolkit's count.
std::uint64_t current_frame(const gui::Context& ctx) {
  const gui::ViewportId viewport = toolkit::pass::current_viewport(ctx);
  if (const auto* running = frame::running_of(ctx); running != nullptr && running->viewport == viewport) {
    return running->frame;
  }
  return ctx.cumulative_frame_nr_for(viewport);
}

// Stores the shown id's `Seen` for frame `now`; true when the record is new.
bool note_seen(gui::IdTypeMap& memory, gui::Id id, std::uint64_t now, std::vector<gui::Boxed>& drops) {
  if (memory.peek<Seen>(id) == nullptr) {
    // New, or a stranger under the key: what is displaced is dropped after the lock.
    const auto key = toolkit::memory::key_of<Seen>(id);
    if (auto displaced = toolkit::memory::put_raw(memory, key, gui::Boxed::temp(Seen{now, now}))) {
      drops.push_back(std::move(*displaced));
    }
    return true;
  }
  // A live record is updated where it lies: nothing moves out of the map and back.
  Seen& seen = memory.get_temp_mut_or_default<Seen>(id);
  const std::uint64_t next = seen.last == std::numeric_limits<std::uint64_t>::max() ? seen.last : seen.last + 1;
  if (next >= now) {
    seen.last = std::max(seen.last, now);
  } else {
    seen = {now, now};
  }
  return false;
}

}  // namespace

void detail::fatal_entry_type() { tovrin_log::fatal(STAGE_TARGET, "an entry's value has the type its key names"); }

Entry::Entry(gui::Boxed v, Writer w, Remover r, SlotKey k, bool kept)
    : value(std::move(v)), writer(w), remover(r), key(k), was_kept(kept) {}
Entry::Entry(Entry&&) noexcept = default;
Entry& Entry::operator=(Entry&&) noexcept = default;
Entry::~Entry() = default;

MemoryStage::MemoryStage(const gui::Context& ctx, gui::Id widget, gui::Id owner, bool read_only)
    : ctx_(ctx),
      entries_(lend_list()),
      owner_(owner),
      shown_(widget),
      read_only_(read_only),
      owned_elsewhere_(widget != owner) {}

MemoryStage::MemoryStage(OpenAfter, const gui::Context& ctx, gui::Id owner, bool owned_elsewhere)
    : ctx_(ctx), entries_(lend_list()), owner_(owner), owned_elsewhere_(owned_elsewhere) {}

MemoryStage MemoryStage::open_after(const gui::Context& ctx, gui::Id widget, gui::Id owner) {
  return MemoryStage(OpenAfter{}, ctx, owner, widget != owner);
}

MemoryStage::MemoryStage(MemoryStage&& other) noexcept
    : ctx_(other.ctx_),
      entries_(std::move(other.entries_)),
      owner_(other.owner_),
      shown_(other.shown_),
      read_only_(other.read_only_),
      owned_elsewhere_(other.owned_elsewhere_),
      finished_(other.finished_) {
  other.finished_ = true;
}

MemoryStage::~MemoryStage() {
  if (!finished_ && !read_only_) {
    // A run cut short: what it moved out goes back as it is, unless a write-back filled the slot
    // meanwhile. No registry or host work; everything else is dropped after the lock.
    std::vector<gui::Boxed> drops;
    toolkit::memory::locked(ctx_, [&](gui::IdTypeMap& memory) {
      for (Entry& e : entries_) {
        if (!e.was_kept) continue;
        const gui::MemoryKey key{e.key.id, e.value.type().hash};
        if (toolkit::memory::holds_live(memory, key)) continue;
        if (auto displaced = toolkit::memory::put_raw(memory, key, std::move(e.value))) {
          drops.push_back(std::move(*displaced));
        }
      }
    });
  }
  give_back_list(std::move(entries_));
}

Entry* MemoryStage::staged(const SlotKey& key) {
  for (Entry& e : entries_) {
    if (e.key == key) return &e;
  }
  return nullptr;
}

Entry& MemoryStage::entry(const SlotKey& key, Constructor make) {
  if (Entry* e = staged(key)) return *e;
  return entries_.emplace_back(make(ctx_, read_only_, key.id));
}

void MemoryStage::remove_staged(Entry& e) {
  Entry* last = &entries_.back();
  if (&e != last) e = std::move(*last);
  entries_.pop_back();
}

void MemoryStage::write_back() && {
  finished_ = true;
  if (read_only_) {
    entries_.clear();
    return;
  }
  const std::uint64_t now = current_frame(ctx_);

  // Remembered values reach the host before the context is locked.
  for (const Entry& e : entries_) {
    if (e.persist) write_back_saved(*e.persist, e.value);
  }

  // Inline room: a steady run records a face's or a popup's few slots every pass.
  absl::InlinedVector<SlotKey, 4> unregister;
  absl::InlinedVector<std::pair<SlotKey, Remover>, 8> records;
  std::vector<gui::Boxed> displaced;
  std::vector<gui::Boxed> forgotten;
  [[maybe_unused]] bool overlapped = false;
  toolkit::memory::locked(ctx_, [&](gui::IdTypeMap& memory) {
    for (Entry& e : entries_) {
      if (e.forget_when != nullptr && e.forget_when(e.value)) {
        unregister.push_back(e.key);
        forgotten.push_back(std::move(e.value));
        continue;
      }
      if (owned_elsewhere_ || !e.was_kept) records.emplace_back(e.key, e.remover);
      if (auto old = e.writer(std::move(e.value), memory, e.key.id)) {
        displaced.push_back(std::move(*old));
        overlapped = true;
      }
    }
    if (shown_ && (note_seen(memory, *shown_, now, displaced) || owned_elsewhere_)) {
      records.emplace_back(SlotKey::of<TRANSIENT, Seen>(*shown_), &toolkit::memory::take_raw<Seen>);
    }
  });
#ifndef NDEBUG
  // Two writable stages held one slot at once: the later write-back wins, and in a release build
  // the earlier value is simply dropped.
  if (overlapped) tovrin_log::fatal(STAGE_TARGET, "two writable memory stages held one slot at once");
#endif
  if (!unregister.empty() || !records.empty()) detail::record_slots(ctx_, unregister, records, owner_);
  displaced.clear();
  forgotten.clear();
  entries_.clear();
}

}  // namespace tovrin_ui_contract::runtime::memory
