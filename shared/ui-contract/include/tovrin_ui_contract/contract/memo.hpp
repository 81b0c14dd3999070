#pragma once
// Memo keys: a streaming SipHash-1-3 over everything that decides a memoised result, so that equal
// keys mean the inputs did not change. A key with a context can ask to change every pass.

#include <gui/context.hpp>

#include <concepts>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include <tovrin_hash/siphash13.hpp>

namespace tovrin_ui_contract::contract::props {
struct Common;
}  // namespace tovrin_ui_contract::contract::props

namespace tovrin_ui_contract::contract::memo {

class MemoKey {
 public:
  MemoKey() = default;
  explicit MemoKey(gui::Context ctx) : ctx_(std::move(ctx)) {}

  void write(std::span<const std::byte> bytes) { hasher_.write(bytes); }
  void write(std::string_view bytes) { hasher_.write(bytes); }
  void push(std::uint32_t w) { hasher_.write_u32(w); }
  void push64(std::uint64_t w) { hasher_.write_u64(w); }
  // With a context, the current viewport's cumulative pass number: the result is made anew every
  // pass. Without one, nothing.
  void changes_every_pass();

  std::uint64_t finish() const { return hasher_.finish(); }
  bool has_context() const { return ctx_.has_value(); }
  friend bool operator==(const MemoKey& a, const MemoKey& b) { return a.finish() == b.finish(); }

 private:
  tovrin_hash::siphash13::Hasher hasher_{};
  std::optional<gui::Context> ctx_{};
};

template <class P>
concept MemoProps = requires(const P& p, MemoKey& k) { p.key(k); };

// The common props' identifying values: id key, label, command, and the setting bytes.
void key(const props::Common& common, MemoKey& out);

}  // namespace tovrin_ui_contract::contract::memo
