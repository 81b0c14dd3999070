#include "tovrin_ui_contract/fonts/stack/chain.hpp"

namespace tovrin_ui_contract::fonts::stack::chain {

bool covers(std::span<const std::string_view> entries, std::string_view script) {
  for (const std::string_view e : entries) {
    if (e == script) return true;
    if (script.size() != 4) continue;
    if ((e == "Hant-HK" && script == "Hani") || (e == "Jpan" && (script == "Hani" || script == "Hira" || script == "Kana")) ||
        (e == "Kore" && (script == "Hang" || script == "Hani")) || (e == "Hans" && script == "Hani") ||
        (e == "Hant" && (script == "Hani" || script == "Bopo")))
      return true;
  }
  return false;
}

bool is_cjk(std::string_view script) {
  return script == "Hani" || script == "Hira" || script == "Kana" || script == "Hang" || script == "Bopo";
}

}  // namespace tovrin_ui_contract::fonts::stack::chain
