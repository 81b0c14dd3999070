#pragma once
// The runtime's common texts: dialog buttons, the reset marks, the path separator and the caption
// colon of label leaves.

#include <cstdint>
#include <string>

#include <tovrin_i18n/words.hpp>

#include "tovrin_ui_contract/runtime/env/label.hpp"

namespace tovrin_ui_contract::runtime::words::common {

struct CommonWords {
  env::label::Label cancel;
  env::label::Label ok;
  env::label::Label close;
  env::label::Label dont_show_again;
  env::label::Label reset_to_default;
  env::label::Label path_separator;
  std::string reset_to_value;  // "{value}" left for the caller
  std::string caption;         // "{caption}" left for the caller
  std::uint64_t generation = 0;

  static CommonWords english();
  static CommonWords localized_in(CommonWords english, const tovrin_i18n::words::Words& words);
};

}  // namespace tovrin_ui_contract::runtime::words::common
