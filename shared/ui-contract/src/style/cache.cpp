/*
 * Keeps computed styles in buckets under a 64-bit hash and compares entries in full, so a hash
 * collision costs a comparison and not a wrong style. `lookup` and `store` must be given the
 * `bucket_key` of the query they are passed. Both also record the pass in which an environment was
 * last used, and that record decides which entries a sweep drops.
 */
#include "tovrin_ui_contract/style/cache.hpp"

#include <algorithm>
#include <sstream>

#include <tovrin_hash/siphash13.hpp>
#include <tovrin_log/log.hpp>

namespace tovrin_ui_contract::style::cache {

namespace {

constexpr std::string_view CACHE_TARGET = "tovrin_ui_contract::style::cache";

// Cheap comparisons first; the one dynamic call last.
bool matches(const Entry& e, const Query& q) {
  return e.key_type == q.key.type && e.style_type == q.style_type && e.env_key == q.env_key && e.size == q.size &&
         e.variant == q.variant && e.key->eq_dyn(q.key);
}

}  // namespace

// Of the key only the type is hashed, not the value. Keys of one type that agree in the rest share
// a bucket, and `eq_dyn` tells them apart.
std::uint64_t bucket_key(const Query& q) {
  tovrin_hash::siphash13::Hasher h;
  h.write_u64(q.key.type.value);
  h.write_u64(q.style_type.value);
  h.write_u64(q.env_key);
  if (const auto* look = std::get_if<Variant::Look>(&q.variant.kind)) {
    // The leading 0 or 1 tags the alternative, so a look and a custom name never feed the same
    // sequence by chance.
    h.write_u64(0);
    h.write_u64(static_cast<std::uint64_t>(look->emphasis));
    h.write_u64(static_cast<std::uint64_t>(look->tone));
  } else {
    h.write_u64(1);
    h.write(std::get<tovrin_theme::variant::CustomVariant>(q.variant.kind).name);
    // Ends the name with a byte that UTF-8 text cannot contain, which separates it from the size
    // that follows.
    h.write(std::string_view("\xFF", 1));
  }
  h.write_u64(q.size);
  return h.finish();
}

void StyleCache::note_env(std::uint64_t env, std::uint64_t pass) {
  auto [it, fresh] = env_seen_.try_emplace(env, pass);
  // The recorded pass only moves forward; an older pass leaves it alone.
  if (!fresh && it->second < pass) it->second = pass;
  if (pass >= last_sweep_ + SWEEP_EVERY_PASSES) sweep(pass);
}

void StyleCache::sweep(std::uint64_t pass) {
  last_sweep_ = pass;
  const auto stale = [pass](const auto& seen) { return seen.second + STALE_AFTER_PASSES <= pass; };
  // Pruned in place: a steady window finds nothing stale and so builds nothing.
  if (std::none_of(env_seen_.begin(), env_seen_.end(), stale)) return;
  absl::erase_if(env_seen_, stale);
  for (auto it = entries_.begin(); it != entries_.end();) {
    // An entry lives as long as the record of its environment.
    std::erase_if(it->second, [this](const Entry& e) { return !env_seen_.contains(e.env_key); });
    if (it->second.empty()) {
      // The iterator steps on before the erase invalidates the old position.
      entries_.erase(it++);
    } else {
      ++it;
    }
  }
}

std::shared_ptr<const look::StyleView> StyleCache::lookup(const Query& q, std::uint64_t bucket, std::uint64_t pass) {
  // Must come before the search, as it may sweep and so erase buckets.
  note_env(q.env_key, pass);
  auto it = entries_.find(bucket);
  if (it == entries_.end()) return nullptr;
  for (const Entry& e : it->second) {
    if (matches(e, q)) return e.style;
  }
  return nullptr;
}

void StyleCache::store(const Query& q, Entry entry, std::uint64_t bucket, std::uint64_t pass, bool rejected) {
  // The insert succeeds once per pair of key type and variant, so a rejected variant is not logged
  // again on later stores.
  if (rejected && warned_.insert(Warned{entry.key_type.value, entry.variant}).second) {
    std::ostringstream variant;
    variant << entry.variant;
    tovrin_log::warn(CACHE_TARGET, "{} does not accept the variant {}; the default look stands in",
                     entry.key_type.name, variant.view());
  }
  note_env(entry.env_key, pass);
  // Taken after `note_env`, whose sweep could remove the bucket this reference points into.
  auto& list = entries_[bucket];
  for (Entry& e : list) {
    if (matches(e, q)) {
      e = std::move(entry);
      return;
    }
  }
  list.push_back(std::move(entry));
}

std::size_t StyleCache::size() const {
  std::size_t n = 0;
  for (const auto& [bucket, list] : entries_) n += list.size();
  return n;
}

}  // namespace tovrin_ui_contract::style::cache
