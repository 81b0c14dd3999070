#include "tovrin_font_manager/panel/legal.hpp"

#include "tovrin_font_manager/panel/app.hpp"

#include <functional>

namespace tovrin_font_manager::panel::legal {

std::size_t LegalKeyHash::operator()(const LegalKey& key) const noexcept {
  const std::hash<std::string> text_hash;
  std::size_t h = text_hash(key.family);
  h ^= text_hash(key.path) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
  return h ^ (static_cast<std::size_t>(key.text) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2));
}

LegalKey legal_key(const tovrin_font_store::index::Family& family, LegalText text) {
  LegalKey key{app::family_key(family.source, family.family), text, {}};
  if (text == LegalText::Notice) {
    if (family.notice_file) key.path = family.notice_file->path;
  } else if (family.license_file) {
    key.path = family.license_file->path;
  } else if (family.license_path) {
    key.path = *family.license_path;
  }
  return key;
}

std::vector<std::pair<LegalText, details::LegalShown>> legal_list(const app::FontsPanel& panel,
                                                                  const tovrin_font_store::index::Family& family) {
  using details::LegalShown;
  std::vector<std::pair<LegalText, LegalShown>> out;
  const auto add = [&](LegalText text) {
    const auto it = panel.legal_texts().find(legal_key(family, text));
    if (it == panel.legal_texts().end()) {
      out.emplace_back(text, LegalShown{LegalShown::NotAsked{}});
      return;
    }
    const auto& state = it->second.state;
    if (std::holds_alternative<Legal::Loading>(state)) {
      out.emplace_back(text, LegalShown{LegalShown::Loading{}});
    } else if (const auto* done = std::get_if<Legal::Done>(&state)) {
      // The store has no such text: nothing to offer.
      if (done->text) out.emplace_back(text, LegalShown{LegalShown::Shown{*done->text}});
    } else {
      out.emplace_back(text, LegalShown{LegalShown::Failed{std::get<Legal::Failed>(state).error}});
    }
  };
  if (family.notice_file) add(LegalText::Notice);
  if (family.license_file_name()) add(LegalText::Licence);
  return out;
}

}  // namespace tovrin_font_manager::panel::legal
