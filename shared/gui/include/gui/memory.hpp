#pragma once
// Typed per-context memory: values of any type kept under (id, type). A value is either live (a boxed
// value that knows its exact type and how to copy itself) or, after a load from the storage file, a
// stored form that is decoded on the first typed read. Persisted values also know how to write
// themselves; temporary ones never reach the storage file.
//
// The map itself takes no lock: it lives in the context's state and is reached under the
// context's lock. Operations that remove a value hand it back so the caller can drop it after the
// lock is released.

#include <tovrin_notation/notation.hpp>

#include <concepts>
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "gui/focus.hpp"
#include "gui/id.hpp"
#include "gui/persist.hpp"
#include "gui/recycling.hpp"

namespace gui {

// The identity of a value type: a 64-bit hash for the memory key (stable from run to run of one
// build, so stored forms find their type again) and the exact type, which every read checks.
struct TypeKey {
  std::uint64_t hash = 0;
  std::type_index type = typeid(void);

  template <class T>
  static TypeKey of() {
    static const TypeKey key{hash::bytes(typeid(T).name()), typeid(T)};
    return key;
  }
};

struct MemoryKey {
  Id id;
  std::uint64_t type = 0;

  template <class T>
  static MemoryKey of(Id id) { return {id, TypeKey::of<T>().hash}; }
  friend bool operator==(MemoryKey, MemoryKey) = default;
};

struct MemoryKeyHash {
  std::size_t operator()(MemoryKey k) const noexcept {
    return static_cast<std::size_t>(hash::word(k.type, k.id.value()));
  }
};

// One boxed value with its exact type, its copy and, when persisted, its writer.
class Boxed {
 public:
  template <std::copy_constructible T>
  static Boxed temp(T value) {
    return Boxed(make<Model<T, false>>(std::move(value)));
  }
  template <class T>
    requires std::copy_constructible<T> && Persistable<T>
  static Boxed persisted(T value) {
    return Boxed(make<Model<T, true>>(std::move(value)));
  }

  Boxed(Boxed&&) noexcept = default;
  Boxed& operator=(Boxed&&) noexcept = default;
  ~Boxed() = default;

  const TypeKey& type() const { return model_->key; }
  bool is_persisted() const { return model_->persisted; }

  // Null unless the value is exactly a T.
  template <class T>
  T* get() {
    if (model_->key.type != typeid(T)) return nullptr;
    return &static_cast<ModelOf<T>*>(model_.get())->value;
  }
  template <class T>
  const T* get() const {
    if (model_->key.type != typeid(T)) return nullptr;
    return &static_cast<const ModelOf<T>*>(model_.get())->value;
  }

  Boxed clone() const { return Boxed(model_->clone()); }
  // The stored form; none for a temporary value.
  std::optional<tovrin_notation::Value> serialize() const { return model_->serialize(); }

 private:
  struct Concept;
  // Boxes come and go with the ids a pass shows (a scrolled list's rows): their blocks are kept for
  // the next box of the same size.
  struct Drop {
    void operator()(Concept* c) const noexcept { c->destroy(); }
  };
  using Owned = std::unique_ptr<Concept, Drop>;
  template <class M, class... A>
  static Owned make(A&&... args) {
    static_assert(alignof(M) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
    void* block = detail::RecycledBlocks<sizeof(M)>::take();
    try {
      return Owned(new (block) M(std::forward<A>(args)...));
    } catch (...) {
      detail::RecycledBlocks<sizeof(M)>::give(block);
      throw;
    }
  }

  struct Concept {
    TypeKey key;
    bool persisted;
    Concept(TypeKey k, bool p) : key(std::move(k)), persisted(p) {}
    virtual ~Concept() = default;
    virtual Owned clone() const = 0;
    virtual std::optional<tovrin_notation::Value> serialize() const = 0;
    // Ends the value and gives its block back.
    virtual void destroy() noexcept = 0;
  };
  template <class T>
  struct ModelOf : Concept {
    T value;
    ModelOf(T v, bool persisted) : Concept(TypeKey::of<T>(), persisted), value(std::move(v)) {}
  };
  template <class T, bool Persisted>
  struct Model final : ModelOf<T> {
    explicit Model(T v) : ModelOf<T>(std::move(v), Persisted) {}
    Owned clone() const override { return make<Model>(this->value); }
    void destroy() noexcept override {
      this->~Model();
      detail::RecycledBlocks<sizeof(Model)>::give(this);
    }
    std::optional<tovrin_notation::Value> serialize() const override {
      if constexpr (Persisted) {
        return Codec<T>::encode(this->value);
      } else {
        return std::nullopt;
      }
    }
  };

  explicit Boxed(Owned m) : model_(std::move(m)) {}
  Owned model_;
};

// A value read from the storage file and not yet claimed by a typed read: the notation text of
// the one value, so that a value that cannot be read costs only itself.
struct StoredForm {
  std::string text{};
};

namespace detail {
std::optional<tovrin_notation::Value> parse_stored(const std::string& text);
}  // namespace detail

// What a memory slot holds; handed back when a slot is replaced or removed.
using Element = std::variant<Boxed, StoredForm>;

class IdTypeMap {
 public:
  IdTypeMap() = default;
  // Copies share nothing but what the values' own copies share (a shared handle stays shared).
  IdTypeMap(const IdTypeMap& other);
  IdTypeMap& operator=(const IdTypeMap& other);
  IdTypeMap(IdTypeMap&&) noexcept = default;
  IdTypeMap& operator=(IdTypeMap&&) noexcept = default;
  ~IdTypeMap() = default;

  template <std::copy_constructible T>
  [[nodiscard]] std::optional<Element> insert_temp(Id id, T value) {
    return put(MemoryKey::of<T>(id), Boxed::temp(std::move(value)));
  }
  template <class T>
    requires std::copy_constructible<T> && Persistable<T>
  [[nodiscard]] std::optional<Element> insert_persisted(Id id, T value) {
    return put(MemoryKey::of<T>(id), Boxed::persisted(std::move(value)));
  }

  // A copy of the live value of exactly type T; a stored form is not decoded here.
  template <class T>
  std::optional<T> get_temp(Id id) const {
    if (const T* v = peek<T>(id)) return *v;
    return std::nullopt;
  }
  template <class T>
  const T* peek(Id id) const {
    auto it = slots_.find(MemoryKey::of<T>(id));
    if (it == slots_.end()) return nullptr;
    if (const auto* boxed = std::get_if<Boxed>(&it->second)) return boxed->template get<T>();
    return nullptr;
  }

  // The live value, or the stored form decoded (it then becomes a live persisted value). A stored
  // form that does not decode as T is dropped.
  template <class T>
    requires std::copy_constructible<T> && Persistable<T>
  std::optional<T> get_persisted(Id id) {
    if (T* v = claim<T>(id)) return *v;
    return std::nullopt;
  }

  // The live temporary value, made with T's default when the slot is empty or holds anything else
  // (a stored form, or a value of another type whose type hash collides).
  template <std::copy_constructible T>
    requires std::default_initializable<T>
  T& get_temp_mut_or_default(Id id) {
    auto key = MemoryKey::of<T>(id);
    auto it = slots_.find(key);
    if (it != slots_.end()) {
      if (auto* boxed = std::get_if<Boxed>(&it->second)) {
        if (T* v = boxed->template get<T>()) return *v;
      }
      it->second = Boxed::temp(T{});
    } else {
      it = slots_.emplace(key, Boxed::temp(T{})).first;
    }
    return *std::get<Boxed>(it->second).template get<T>();
  }
  template <class T>
    requires std::copy_constructible<T> && Persistable<T> && std::default_initializable<T>
  T& get_persisted_mut_or_default(Id id) {
    if (T* v = claim<T>(id)) return *v;
    auto key = MemoryKey::of<T>(id);
    auto& slot = slots_.insert_or_assign(key, Boxed::persisted(T{})).first->second;
    return *std::get<Boxed>(slot).template get<T>();
  }

  // Removes the slot's live temporary value; stored forms and persisted values stay. The slot's
  // node is kept for the next insertion, so that a value taken out and put back allocates nothing.
  [[nodiscard]] std::optional<Boxed> take_temp(MemoryKey key);
  // Puts a box back under the key; whatever was there is handed back.
  [[nodiscard]] std::optional<Element> restore(MemoryKey key, Boxed value);
  // Stores under the key whatever was there before is handed back.
  [[nodiscard]] std::optional<Element> put(MemoryKey key, Boxed value);
  [[nodiscard]] std::optional<Element> remove(MemoryKey key);
  template <class T>
  [[nodiscard]] std::optional<Element> remove(Id id) { return remove(MemoryKey::of<T>(id)); }

  bool contains(MemoryKey key) const { return slots_.contains(key); }
  // True only for a live value, not for a stored form awaiting its first read.
  bool contains_live(MemoryKey key) const;
  std::size_t size() const { return slots_.size(); }
  bool empty() const { return slots_.empty(); }
  void clear() { slots_.clear(); }

  // The persisted part as (id, type hash, value text) triples: live persisted values written out,
  // unclaimed stored forms carried through.
  tovrin_notation::Value to_stored() const;
  // Replaces the map's stored forms and persisted values by what the storage holds; live
  // temporary values stay. Entries of a wrong shape are skipped and counted.
  std::size_t load_stored(const tovrin_notation::Value& stored);

 private:
  template <class T>
  T* claim(Id id) {
    auto it = slots_.find(MemoryKey::of<T>(id));
    if (it == slots_.end()) return nullptr;
    if (auto* boxed = std::get_if<Boxed>(&it->second)) return boxed->template get<T>();
    auto stored = detail::parse_stored(std::get<StoredForm>(it->second).text);
    std::optional<T> decoded;
    if (stored) decoded = Codec<T>::decode(*stored);
    if (!decoded) {
      slots_.erase(it);
      return nullptr;
    }
    it->second = Boxed::persisted(std::move(*decoded));
    return std::get<Boxed>(it->second).template get<T>();
  }

  // Nodes and bucket arrays recycled: slots of ids that leave make room for the ids that come.
  using Slots = std::unordered_map<MemoryKey, Element, MemoryKeyHash, std::equal_to<MemoryKey>,
                                   detail::Recycling<std::pair<const MemoryKey, Element>>>;
  // Inserts under a key that is not in the map, reusing a spare node when there is one.
  void insert_new(MemoryKey key, Element element);

  Slots slots_;
  // Nodes of taken slots, their elements moved out; at most SPARE_NODES.
  std::vector<Slots::node_type> spare_;
  static constexpr std::size_t SPARE_NODES = 64;
};

// The context's memory. Widget state of later layers (focus, areas) joins the typed map here.
struct Memory {
  IdTypeMap data;
  // Keyboard focus per viewport; never stored.
  std::map<ViewportId, Focus> focus;
};

}  // namespace gui
