/*
 * Matches script tags against the broader entries a face declares, flattens such tags into single
 * scripts, removes repeated names and ranks style names for a weight. The functions share no
 * state, and the lists they build keep first-seen order.
 */
#include "tovrin_ui_contract/fonts/stack/chain.hpp"

#include <algorithm>

namespace tovrin_ui_contract::fonts::stack::chain {

namespace {

bool ascii_equal_ignoring_case(std::string_view a, std::string_view b) {
  auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

}  // namespace

// Grouped entries match the single scripts they contain, so Jpan covers Hira, but not the reverse:
// an entry Hira does not cover Jpan. A longer tag such as Hant-HK is matched by an identical entry
// alone.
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

// Jpan followed by Kore gives Hani, Hira, Kana, Hang, as the second Hani is dropped.
std::vector<std::string> expand(std::span<const std::string> tags) {
  std::vector<std::string> out;
  auto add = [&](std::string_view s) {
    if (std::find(out.begin(), out.end(), s) == out.end()) out.emplace_back(s);
  };
  for (const auto& tag : tags) {
    if (tag == "Jpan") {
      add("Hani");
      add("Hira");
      add("Kana");
    } else if (tag == "Kore") {
      add("Hang");
      add("Hani");
    } else if (tag == "Hans" || tag == "Hant") {
      add("Hani");
    } else {
      add(tag);
    }
  }
  return out;
}

void dedup(std::vector<std::string>& names) {
  std::vector<std::string> kept;
  kept.reserve(names.size());
  for (auto& n : names) {
    // A name is moved from only when kept, and later names are compared with the kept copies,
    // never with emptied strings.
    if (std::find(kept.begin(), kept.end(), n) == kept.end()) kept.push_back(std::move(n));
  }
  names = std::move(kept);
}

// At 700, SemiBold ranks 0, Regular 1 and Light none; at 400 Regular alone has a rank.
std::optional<std::uint8_t> style_rank(std::string_view style, std::uint16_t weight) {
  if (weight < 600) {
    if (ascii_equal_ignoring_case(style, "regular")) return 0;
    return std::nullopt;
  }
  if (ascii_equal_ignoring_case(style, "bold") || ascii_equal_ignoring_case(style, "semibold")) return 0;
  if (ascii_equal_ignoring_case(style, "regular")) return 1;
  return std::nullopt;
}

}  // namespace tovrin_ui_contract::fonts::stack::chain
