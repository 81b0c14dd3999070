/*
 * Stores each remembered value in a small holder table under one fixed slot, and converts the
 * whole set to and from a flat TOML table.
 */
#include "tovrin_settings/remember.hpp"

namespace tovrin_settings::remember {

namespace {
constexpr std::string_view SLOT = "v";
}

void RememberedSection::set(std::string key, const toml::node& value) {
  toml::table holder;
  // visit() hands over the value in its concrete type, which insert_or_assign needs to copy it.
  value.visit([&](const auto& v) { holder.insert_or_assign(SLOT, v); });
  values.insert_or_assign(std::move(key), std::move(holder));
}

const toml::node* RememberedSection::get(std::string_view key) const {
  auto it = values.find(key);
  if (it == values.end()) return nullptr;
  // Points into the stored holder, so it is valid only until that key is set again or erased.
  return it->second.get(SLOT);
}

std::expected<toml::table, SectionError> RememberedSection::to_toml() const {
  toml::table out;
  for (const auto& [key, holder] : values) {
    const toml::node* v = holder.get(SLOT);
    // `values` is public, so a holder may lack its slot.
    if (v == nullptr) return std::unexpected(SectionError{"a remembered value is empty: " + key});
    v->visit([&](const auto& value) { out.insert_or_assign(key, value); });
  }
  return out;
}

std::expected<RememberedSection, SectionError> RememberedSection::from_toml(const toml::table& table) {
  RememberedSection out;
  for (const auto& [key, value] : table) {
    std::string k(key.str());
    if (out.values.contains(k)) return std::unexpected(SectionError{"a remembered key is given twice: " + k});
    out.set(std::move(k), value);
  }
  return out;
}

}  // namespace tovrin_settings::remember
