#pragma once
// A borrowed view of one environment, for steps that read and never derive.

#include <cstdint>
#include <string>

#include <tovrin_i18n/words.hpp>

#include "tovrin_ui_contract/runtime/env/env.hpp"
#include "tovrin_ui_contract/runtime/env/units.hpp"

namespace tovrin_ui_contract::runtime::env::view {

class EnvView {
 public:
  explicit EnvView(const Scoped& scoped) : scoped_(scoped) {}

  template <class T>
  T get() const {
    return scoped_.inherited->values.get<T>();
  }
  units::Units units() const;
  // The count in the environment's number format, inside the word's plural form for it.
  std::string counted(const tovrin_i18n::words::CountedWord& word, std::uint64_t count) const;

 private:
  const Scoped& scoped_;
};

}  // namespace tovrin_ui_contract::runtime::env::view
