#include "tovrin_ui_contract/runtime/commands/board/records.hpp"

namespace tovrin_ui_contract::runtime::commands::board {

bool operator==(const Vantage& a, const Vantage& b) {
  if (a.edits_known != b.edits_known || a.disabled_known != b.disabled_known || a.covered != b.covered ||
      a.key_owner_7 != b.key_owner_7) {
    return false;
  }
  // An unknown set is asked of the live focus, so what it holds does not count.
  if (a.edits_known && a.edits != b.edits) return false;
  if (a.disabled_known && a.disabled != b.disabled) return false;
  return a.layer_ids == b.layer_ids && a.chains == b.chains;
}

}  // namespace tovrin_ui_contract::runtime::commands::board
