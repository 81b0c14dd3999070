/*
 * Keeps values under a key of id and type, each slot holding either a live Boxed value or a
 * StoredForm, the text loaded for it. take_temp moves a temporary value out and restore or put
 * moves one in. Map nodes freed by takes and removals wait in spare_, and insertions use them
 * before allocating new ones. to_stored writes the persistable values and the texts as one sorted
 * list, and load_stored replaces the persisted part of the map from such a list.
 */
#include "gui/memory.hpp"

#include <algorithm>

namespace gui {

namespace {

// The notation reads small numbers as signed; ids and type hashes are unsigned either way.
const std::uint64_t* as_u64(const tovrin_notation::Value& v, std::uint64_t& scratch) {
  if (const auto* u = v.get<std::uint64_t>()) return u;
  // A non-negative signed number is converted into the caller's scratch, which must outlive the
  // returned pointer. A negative one gives null, so -1 cannot turn into a huge id.
  if (const auto* i = v.get<std::int64_t>(); i != nullptr && *i >= 0) {
    scratch = static_cast<std::uint64_t>(*i);
    return &scratch;
  }
  return nullptr;
}

}  // namespace

namespace detail {
// Text that does not parse gives nullopt; the parser's error is dropped.
std::optional<tovrin_notation::Value> parse_stored(const std::string& text) {
  auto parsed = tovrin_notation::parse(text, {.max_depth = 128});
  if (!parsed) return std::nullopt;
  return std::move(*parsed);
}
}  // namespace detail

IdTypeMap::IdTypeMap(const IdTypeMap& other) { *this = other; }

// The copy is built aside and moved in at the end, so a clone that throws leaves this map as it
// was. Spare nodes are not copied.
IdTypeMap& IdTypeMap::operator=(const IdTypeMap& other) {
  if (this == &other) return *this;
  Slots copy;
  copy.reserve(other.slots_.size());
  for (const auto& [key, element] : other.slots_) {
    if (const auto* boxed = std::get_if<Boxed>(&element)) {
      copy.emplace(key, boxed->clone());
    } else {
      copy.emplace(key, std::get<StoredForm>(element));
    }
  }
  slots_ = std::move(copy);
  return *this;
}

// Hands out live temporary values alone: a missing key, a stored text or a persisted value gives
// nullopt and the slot stays untouched.
std::optional<Boxed> IdTypeMap::take_temp(MemoryKey key) {
  auto it = slots_.find(key);
  if (it == slots_.end()) return std::nullopt;
  auto* boxed = std::get_if<Boxed>(&it->second);
  if (boxed == nullptr || boxed->is_persisted()) return std::nullopt;
  std::optional<Boxed> out{std::move(*boxed)};
  // The node still holds the moved-from Boxed, which the next insertion overwrites. Beyond
  // SPARE_NODES the node is freed on return.
  auto node = slots_.extract(it);
  if (spare_.size() < SPARE_NODES) spare_.push_back(std::move(node));
  return out;
}

// The key must not be in the map yet: inserting a node under a present key would leave the old
// value there and drop the new one.
void IdTypeMap::insert_new(MemoryKey key, Element element) {
  if (spare_.empty()) {
    slots_.emplace(key, std::move(element));
    return;
  }
  auto node = std::move(spare_.back());
  spare_.pop_back();
  node.key() = key;
  node.mapped() = std::move(element);
  slots_.insert(std::move(node));
}

// If the key was filled again while the value was out, the newer element is replaced and returned
// to the caller.
std::optional<Element> IdTypeMap::restore(MemoryKey key, Boxed value) { return put(key, std::move(value)); }

std::optional<Element> IdTypeMap::put(MemoryKey key, Boxed value) {
  // A value put back after a take meets a spare node: one insertion finds the key and fills it.
  if (!spare_.empty()) {
    auto node = std::move(spare_.back());
    spare_.pop_back();
    node.key() = key;
    node.mapped() = std::move(value);
    auto placed = slots_.insert(std::move(node));
    if (placed.inserted) return std::nullopt;
    // The key was present, so insert handed the node back in placed.node with the new value still
    // in it. The old element moves out, the new one moves in, and the node returns to spare_,
    // whose size ends as it began.
    std::optional<Element> old{std::move(placed.position->second)};
    placed.position->second = std::move(placed.node.mapped());
    spare_.push_back(std::move(placed.node));
    return old;
  }
  auto it = slots_.find(key);
  if (it == slots_.end()) {
    insert_new(key, std::move(value));
    return std::nullopt;
  }
  std::optional<Element> old{std::move(it->second)};
  it->second = std::move(value);
  return old;
}

std::optional<Element> IdTypeMap::remove(MemoryKey key) {
  auto it = slots_.find(key);
  if (it == slots_.end()) return std::nullopt;
  std::optional<Element> old{std::move(it->second)};
  // Slots of ids that left (a scrolled list's rows) lend their nodes to the ids that come.
  auto node = slots_.extract(it);
  if (spare_.size() < SPARE_NODES) spare_.push_back(std::move(node));
  return old;
}

// A slot that holds only stored text counts as not live.
bool IdTypeMap::contains_live(MemoryKey key) const {
  auto it = slots_.find(key);
  return it != slots_.end() && std::holds_alternative<Boxed>(it->second);
}

tovrin_notation::Value IdTypeMap::to_stored() const {
  // (id, type hash, value) triples; sorted so that the same memory always writes the same text.
  std::vector<std::pair<MemoryKey, std::string>> entries;
  for (const auto& [key, element] : slots_) {
    if (const auto* boxed = std::get_if<Boxed>(&element)) {
      // A value whose serialize gives nothing is left out of the list.
      if (auto stored = boxed->serialize()) entries.emplace_back(key, tovrin_notation::write_compact(*stored));
    } else {
      // Text that was not turned into a value goes back unchanged, so a save keeps it.
      entries.emplace_back(key, std::get<StoredForm>(element).text);
    }
  }
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
    return std::pair(a.first.id.value(), a.first.type) < std::pair(b.first.id.value(), b.first.type);
  });
  tovrin_notation::List list;
  list.items.reserve(entries.size());
  for (auto& [key, value] : entries) {
    list.items.emplace_back(tovrin_notation::Tuple{"", {key.id.value(), key.type, std::move(value)}});
  }
  return list;
}

// Returns how many items were skipped as malformed, or 1 when the whole value is not a list; by
// then the old persisted slots are already gone.
std::size_t IdTypeMap::load_stored(const tovrin_notation::Value& stored) {
  std::erase_if(slots_, [](const auto& slot) {
    const auto* boxed = std::get_if<Boxed>(&slot.second);
    return boxed == nullptr || boxed->is_persisted();
  });
  const auto* list = stored.get<tovrin_notation::List>();
  if (list == nullptr) return 1;
  std::size_t skipped = 0;
  for (const auto& item : list->items) {
    const auto* t = item.get<tovrin_notation::Tuple>();
    const std::uint64_t* id = nullptr;
    const std::uint64_t* type = nullptr;
    // One scratch for each number, since id and type may both point at converted copies at the
    // same time.
    std::uint64_t id_scratch = 0;
    std::uint64_t type_scratch = 0;
    const std::string* text = nullptr;
    if (t != nullptr && t->name.empty() && t->items.size() == 3) {
      id = as_u64(t->items[0], id_scratch);
      type = as_u64(t->items[1], type_scratch);
      text = t->items[2].string();
    }
    if (id == nullptr || type == nullptr || text == nullptr) {
      ++skipped;
      continue;
    }
    // Of items repeating an id and type the first is kept, and the later ones are not counted as
    // skipped.
    MemoryKey key{Id::from_hash(*id), *type};
    // A live temporary value of this run keeps its slot.
    if (!slots_.contains(key)) slots_.emplace(key, StoredForm{*text});
  }
  return skipped;
}

}  // namespace gui
