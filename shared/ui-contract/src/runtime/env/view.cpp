#include "tovrin_ui_contract/runtime/env/view.hpp"

#include <memory>

namespace tovrin_ui_contract::runtime::env::view {

units::Units EnvView::units() const {
  // Env's own rule; the handle shares the record without taking ownership of it.
  return Env(std::shared_ptr<const Scoped>(std::shared_ptr<const Scoped>(), &scoped_)).units();
}

std::string EnvView::counted(const tovrin_i18n::words::CountedWord& word, std::uint64_t count) const {
  const Inherited& in = *scoped_.inherited;
  tovrin_i18n::format::Decimal n;
  n.integer = std::to_string(count);
  const std::string written = in.format ? in.format->write(n) : n.plain();
  if (in.words) return in.words->counted(word, count, written);
  return tovrin_i18n::words::Words().counted(word, count, written);
}

}  // namespace tovrin_ui_contract::runtime::env::view
