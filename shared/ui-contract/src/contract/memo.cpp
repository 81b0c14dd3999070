/*
 * Turns the common props into a sequence of words in a MemoKey, so that a change in a prop changes
 * the key. Texts enter as 64-bit hashes, and tags go before ids and labels to tell their forms
 * apart.
 */
#include "tovrin_ui_contract/contract/memo.hpp"

#include <tovrin_hash/siphash13.hpp>
#include <tovrin_keymap/command.hpp>

#include "tovrin_ui_contract/contract/props.hpp"
#include "tovrin_ui_contract/runtime/toolkit/pass.hpp"

namespace tovrin_ui_contract::contract::memo {

namespace {
std::uint64_t memo_text_word(std::string_view text) { return tovrin_hash::siphash13::hash(text); }

// The tag keeps equal hashes from different sources apart, and a null shared text still pushes a
// word, 0.
void memo_label(const props::Label& label, MemoKey& out) {
  if (const std::string_view* s = label.static_text()) {
    out.push(1);
    out.push64(memo_text_word(*s));
  } else if (const auto* shared = label.shared_text()) {
    out.push(2);
    out.push64(*shared ? memo_text_word(**shared) : 0);
  } else if (const auto* w = label.word_key()) {
    out.push(3);
    out.push64(memo_text_word(w->id));
  } else {
    out.push(0);
  }
}
}  // namespace

void MemoKey::changes_every_pass() {
  // Pushing the pass number makes the key differ from one pass to the next; without a context
  // nothing is pushed.
  if (!ctx_) return;
  namespace pass = runtime::toolkit::pass;
  push64(pass::pass_nr(*ctx_, pass::current_viewport(*ctx_)));
}

void key(const props::Common& common, MemoKey& out) {
  std::visit(
      [&](const auto& k) {
        using K = std::decay_t<decltype(k)>;
        if constexpr (std::is_same_v<K, props::AutoId>) {
          out.push(0);
        } else if constexpr (std::is_same_v<K, props::SaltId>) {
          out.push(1);
          out.push64(k.salt);
        } else {
          out.push(2);
          out.push64(k.value());
        }
      },
      common.id);
  memo_label(common.label, out);
  out.push64(common.command ? memo_text_word(common.command->key_text()) : 0);
  // An absent control size keys as a size none has; a given salt above the absent one.
  const std::uint32_t size = common.control_size ? static_cast<std::uint32_t>(*common.control_size) : 0xFFU;
  const std::uint32_t salt = common.style_salt ? 0x100U | *common.style_salt : 0U;
  // Three fields share one word: shortcut in bit 0, size from bit 8, salt from bit 16. A shown
  // shortcut with size 2 and no salt gives 0x201.
  out.push(static_cast<std::uint32_t>(common.show_shortcut) | size << 8U | salt << 16U);
  out.push(static_cast<std::uint8_t>(common.fill));
  memo_label(common.tooltip, out);
  memo_label(common.description, out);
}

}  // namespace tovrin_ui_contract::contract::memo
