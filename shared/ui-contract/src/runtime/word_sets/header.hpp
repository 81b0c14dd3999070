#pragma once
// The tip of the header cells of lists, tab strips and card grids.

#include <cstdint>

#include <tovrin_i18n/words.hpp>

#include "tovrin_ui_contract/runtime/env/label.hpp"

namespace tovrin_ui_contract::runtime::words::header {

struct HeaderWords {
  env::label::Label header_tip;
  std::uint64_t generation = 0;

  static HeaderWords english();
  static HeaderWords localized_in(HeaderWords english, const tovrin_i18n::words::Words& words);
};

}  // namespace tovrin_ui_contract::runtime::words::header
