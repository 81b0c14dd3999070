#pragma once
// Resolved component styles, shared: a style is resolved once per style key, environment key,
// variant and size, and every later request under the same four gets the same record.

#include <gui/context.hpp>

#include <concepts>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_set>
#include <utility>
#include <vector>

#include <absl/container/flat_hash_map.h>

#include <tovrin_theme/variant.hpp>

#include "tovrin_ui_contract/runtime/pass_state.hpp"
#include "tovrin_ui_contract/runtime/type_id.hpp"
#include "tovrin_ui_contract/style/cx.hpp"
#include "tovrin_ui_contract/style/look.hpp"
#include "tovrin_ui_contract/style/replacements.hpp"

namespace tovrin_ui_contract::style::cache {

using runtime::type_id::TypeId;
using tovrin_theme::variant::Variant;

// A style key seen without its type: the key type's id and the key.
struct KeyRef {
  TypeId type{};
  const void* key = nullptr;
};

// A stored style key of any type.
class ErasedKey {
 public:
  virtual ~ErasedKey() = default;
  // True when the other key has the same type and an equal value.
  virtual bool eq_dyn(KeyRef other) const = 0;
};

template <class K>
class KeyBox final : public ErasedKey {
 public:
  explicit KeyBox(K key) : key_(std::move(key)) {}
  bool eq_dyn(KeyRef other) const override {
    return other.type == runtime::type_id::of<K>() && *static_cast<const K*>(other.key) == key_;
  }

 private:
  K key_;
};

struct Entry {
  std::unique_ptr<ErasedKey> key;
  std::shared_ptr<const look::StyleView> style;
  TypeId key_type{};
  TypeId style_type{};
  std::uint64_t env_key = 0;
  Variant variant;
  std::uint8_t size = 0;
};

// What a lookup or a store compares.
struct Query {
  KeyRef key{};
  TypeId style_type{};
  std::uint64_t env_key = 0;
  Variant variant;
  std::uint8_t size = 0;
};

// The bucket of a query: SipHash-1-3 over key type, style type, environment key, variant, size.
std::uint64_t bucket_key(const Query& q);

// Environments not asked for in this many passes lose their entries.
inline constexpr std::uint64_t STALE_AFTER_PASSES = 600;
// How often the cache looks for them.
inline constexpr std::uint64_t SWEEP_EVERY_PASSES = 60;

class StyleCache {
 public:
  static constexpr runtime::pass_state::Slot PASS_SLOT = runtime::pass_state::Slot::StyleCache;

  // The matching entry's style; none on a miss. Notes that the environment was asked for in `pass`
  // and, every SWEEP_EVERY_PASSES passes, drops the entries of environments not asked for in the
  // last STALE_AFTER_PASSES: every zoom step of a pinch makes a new environment.
  std::shared_ptr<const look::StyleView> lookup(const Query& q, std::uint64_t bucket, std::uint64_t pass);
  // Replaces the entry matching the query (made from the new entry's key) or appends the entry.
  // With `rejected`, warns once per key type and
  // variant that the key does not accept the variant.
  void store(const Query& q, Entry entry, std::uint64_t bucket, std::uint64_t pass, bool rejected);

  std::size_t size() const;

 private:
  struct Warned {
    std::uint64_t key_type;
    Variant variant;
    friend bool operator==(const Warned&, const Warned&) = default;
  };
  struct WarnedHash {
    std::size_t operator()(const Warned& w) const noexcept { return w.key_type ^ (w.variant.hash() * 31U); }
  };
  void note_env(std::uint64_t env, std::uint64_t pass);
  void sweep(std::uint64_t pass);

  absl::flat_hash_map<std::uint64_t, std::vector<Entry>> entries_{};
  std::unordered_set<Warned, WarnedHash> warned_{};
  absl::flat_hash_map<std::uint64_t, std::uint64_t> env_seen_{};  // environment key -> last pass asked
  std::uint64_t last_sweep_ = 0;
};

// What a component's style step hands the cache: its context's theme, fonts, environment values,
// and its variant and size.
struct Request {
  const gui::Context* ctx = nullptr;
  const tovrin_ui_contract::runtime::theme::tokens::UiTokens* tokens = nullptr;
  runtime::theme::style_key::EnvKey env_key{};
  Variant variant;
  runtime::theme::ControlSize size = runtime::theme::ControlSize::Small;
  float scale = 1.0F;
  runtime::font_facts::StackFacts facts{};
  runtime::env::app_values::AppValues app_values{};
  std::uint64_t pass = 0;
};

// The style function of a key type: the style, and whether the asked variant was not accepted
// (the function then fell back to its default look).
template <class S>
struct Styled {
  S style;
  bool variant_rejected = false;
};
template <class K, class S>
using StyleFn = Styled<S> (*)(const K&, const cx::StyleCx&);

// The shared style of key `key` for the request: the cached one, else resolved by the frozen
// replacement for K (when one is there) or by `own`, and stored.
template <class K, class S>
  requires std::derived_from<S, look::StyleView>
std::shared_ptr<const S> resolve_style(const Request& r, const K& key, StyleFn<K, S> own) {
  const Query q{{runtime::type_id::of<K>(), &key}, runtime::type_id::of<S>(), r.env_key.value, r.variant,
                static_cast<std::uint8_t>(r.size)};
  const std::uint64_t bucket = bucket_key(q);
  auto hit = runtime::pass_state::with<StyleCache>(
      *r.ctx, [&](StyleCache& c) noexcept { return c.lookup(q, bucket, r.pass); });
  if (hit) {
    // The view's own type check; a style of another type counts as a miss.
    if (const S* s = hit->as_any().template get<S>()) return std::shared_ptr<const S>(std::move(hit), s);
  }
  const StyleFn<K, S> fn = replacements::find<K, StyleFn<K, S>>(*r.ctx).value_or(own);
  cx::StyleCx scx(*r.tokens, r.variant, r.size, r.env_key);
  scx.with_fonts(*r.ctx, r.facts).with_app_values(r.app_values).with_scale(r.scale);
  Styled<S> made = fn(key, scx);
  auto out = std::make_shared<const S>(std::move(made.style));
  Entry e{std::make_unique<KeyBox<K>>(key), out, q.key.type, q.style_type, q.env_key, q.variant, q.size};
  const bool rejected = made.variant_rejected;
  runtime::pass_state::with<StyleCache>(*r.ctx, [&](StyleCache& c) noexcept {
    c.store(q, std::move(e), bucket, r.pass, rejected);
  });
  return out;
}

}  // namespace tovrin_ui_contract::style::cache
