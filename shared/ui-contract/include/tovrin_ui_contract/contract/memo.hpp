#pragma once
// Memo keys: the identifying values of a props value, one 32-bit word each, so that a memo can tell
// whether the props changed.

#include <concepts>
#include <cstdint>

#include <absl/container/inlined_vector.h>

namespace tovrin_ui_contract::contract::props {
struct Common;
}  // namespace tovrin_ui_contract::contract::props

namespace tovrin_ui_contract::contract::memo {

struct MemoKey {
  absl::InlinedVector<std::uint32_t, 16> words{};

  void push(std::uint32_t w) { words.push_back(w); }
  void push64(std::uint64_t w) {
    push(static_cast<std::uint32_t>(w));
    push(static_cast<std::uint32_t>(w >> 32U));
  }
  friend bool operator==(const MemoKey&, const MemoKey&) = default;
};

template <class P>
concept MemoProps = requires(const P& p, MemoKey& k) { p.key(k); };

// The common props' identifying values: id key, label, command, and the setting bytes.
void key(const props::Common& common, MemoKey& out);

}  // namespace tovrin_ui_contract::contract::memo
