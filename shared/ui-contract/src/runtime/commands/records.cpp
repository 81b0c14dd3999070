/*
 * Compares and builds command records that hold their data through shared pointers. Equality tries
 * pointer identity first and falls back to contents, and new values are built beside the old ones
 * instead of changing them.
 */
#include "tovrin_ui_contract/runtime/commands/records.hpp"

#include <algorithm>

namespace tovrin_ui_contract::runtime::commands {

// Two null texts are equal; a null and an empty text are not.
bool same_text(const SharedText& a, const SharedText& b) {
  if (a == b) return true;
  if (!a || !b) return false;
  return *a == *b;
}

CommandChain CommandChain::pushed(CommandScope scope, gui::Id id) const {
  auto items = std::make_shared<std::vector<Item>>();
  items->reserve(size() + 1);
  const auto old = this->items();
  items->assign(old.begin(), old.end());
  items->emplace_back(scope, id);
  return CommandChain{std::move(items)};
}

bool operator==(const CommandChain& a, const CommandChain& b) {
  if (a.items_shared == b.items_shared) return true;
  const auto x = a.items();
  const auto y = b.items();
  // The four-iterator form also compares lengths, so a chain never equals a longer one that begins
  // with it.
  return std::equal(x.begin(), x.end(), y.begin(), y.end());
}

bool operator==(const CommandState& a, const CommandState& b) {
  return a.flags == b.flags && same_text(a.title, b.title) && a.icon == b.icon && same_text(a.hint, b.hint) &&
         a.hint_alone == b.hint_alone && a.marked == b.marked;
}

AppCatalog AppCatalog::of(std::vector<CommandDef> defs, Defaults defaults,
                          tovrin_keymap::keymap::typing::TypingPolicy typing_policy) {
  Index index;
  // try_emplace keeps the first position when two defs share a key text.
  for (std::size_t i = 0; i < defs.size(); ++i) index.try_emplace(defs[i].reference.key_text(), i);
  return AppCatalog{std::make_shared<const std::vector<CommandDef>>(std::move(defs)),
                    std::make_shared<const Index>(std::move(index)),
                    std::make_shared<const Defaults>(std::move(defaults)), typing_policy};
}

}  // namespace tovrin_ui_contract::runtime::commands
