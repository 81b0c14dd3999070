// The process-wide slot that holds the activated hosted catalog, and the app lookups that answer
// from it or from the built-in data.

#include <algorithm>
#include <atomic>
#include <deque>
#include <mutex>

#include "palevo_launcher_core/catalog.hpp"
#include "palevo_launcher_core/details.hpp"
#include "palevo_launcher_core/hosted_catalog.hpp"

namespace palevo_launcher_core::hosted_catalog {
namespace {

// Set once, never cleared: readers load it without a lock and see either nothing or all of it.
std::atomic<const Snapshot*> ACTIVE{nullptr};

std::mutex& activation_lock() {
  static std::mutex lock;
  return lock;
}

// Deques never move what they hold, so views into their elements stay valid. Never destroyed,
// since rows handed out may be read until the very end of the process.
struct Store {
  std::mutex lock;
  std::deque<std::string> texts;
  std::deque<std::vector<std::string_view>> lists;
  std::deque<std::vector<details::Feature>> features;
  std::deque<std::vector<details::Shot>> shots;
};

Store& store() {
  static Store* s = new Store;
  return *s;
}

template <typename T>
std::span<const T> keep(std::deque<std::vector<T>>& where, std::vector<T> items) {
  std::lock_guard guard(store().lock);
  return where.emplace_back(std::move(items));
}

std::optional<std::string_view> intern_optional(std::optional<std::string> text) {
  if (!text) return std::nullopt;
  return intern(std::move(*text));
}

std::string categories_text(const std::vector<std::string>& categories) {
  if (categories.empty()) return ";";
  std::string out;
  for (const std::string& c : categories) out += c + ";";
  return out;
}

}  // namespace

std::string_view intern(std::string text) {
  Store& s = store();
  std::lock_guard guard(s.lock);
  return s.texts.emplace_back(std::move(text));
}

std::span<const std::string_view> intern_list(std::vector<std::string> texts) {
  std::vector<std::string_view> views;
  views.reserve(texts.size());
  for (std::string& t : texts) views.push_back(intern(std::move(t)));
  return keep(store().lists, std::move(views));
}

Snapshot VerifiedCatalog::into_snapshot(std::unordered_map<std::string, std::vector<std::uint8_t>> icons) && {
  Snapshot snap;
  for (Record& r : records) {
    if (auto it = icons.find(r.id); it != icons.end() && valid_icon(it->second, r.icon_sha256)) {
      snap.icons.emplace(r.id, std::move(it->second));
    }
    snap.metadata.emplace(r.id, Metadata{categories_text(r.desktop_categories), r.startup_wm_class, r.icon_sha256});

    const std::string_view id = intern(r.id);
    if (r.details) {
      std::vector<details::Feature> features;
      for (PageFeature& f : r.details->features) features.push_back({intern(std::move(f.title)), intern(std::move(f.text))});
      std::vector<details::Shot> shots;
      for (PageShot& s : r.details->shots) shots.push_back({intern(std::move(s.key)), intern(std::move(s.caption))});
      details::AppDetails page{};
      page.id = id;
      page.headline = intern(std::move(r.details->headline));
      page.about = intern(std::move(r.details->about));
      page.platforms = intern(std::move(r.details->platforms));
      page.features = keep(store().features, std::move(features));
      page.shots = keep(store().shots, std::move(shots));
      snap.details.push_back(page);
    }

    catalog::TovrinApp row{};
    row.id = id;
    row.name = intern(std::move(r.name));
    row.tagline = intern(std::move(r.tagline));
    row.color = r.color;
    row.ink_light = r.ink_light;
    row.ink_dark = r.ink_dark;
    row.publisher = intern(std::move(r.publisher));
    row.former_ids = intern_list(std::move(r.former_ids));
    row.former_names = intern_list(std::move(r.former_names));
    row.former_bundles = intern_list(std::move(r.former_bundles));
    row.msi_publisher = intern_optional(std::move(r.msi_publisher));
    row.bundle = intern_optional(std::move(r.bundle));
    row.site = intern_optional(std::move(r.site));
    row.mac_team = intern_optional(std::move(r.mac_team));
    row.mac_bundle_name = intern_optional(std::move(r.mac_bundle_name));
    row.community = r.kind != "official";
    if (const catalog::TovrinApp* builtin = catalog::builtin_app(id)) {
      // Whichever of its two repositories the entry named, the app keeps both.
      row.repo = builtin->repo;
      row.alt_repo = builtin->alt_repo;
    } else {
      row.repo = intern(std::move(r.repo));
    }
    snap.apps.push_back(row);
  }
  for (const catalog::TovrinApp& builtin : catalog::builtin_apps()) {
    const bool replaced = std::any_of(snap.apps.begin(), snap.apps.end(),
                                      [&](const catalog::TovrinApp& a) { return a.id == builtin.id; });
    if (!replaced) snap.apps.push_back(builtin);
  }
  return snap;
}

void VerifiedCatalog::activate(VerifiedCatalog catalog,
                               std::unordered_map<std::string, std::vector<std::uint8_t>> icons) {
  std::lock_guard guard(activation_lock());
  if (ACTIVE.load(std::memory_order_acquire) != nullptr) return;
  // Lives until the process ends: rows handed out point into it.
  const auto* snap = new Snapshot(std::move(catalog).into_snapshot(std::move(icons)));
  ACTIVE.store(snap, std::memory_order_release);
}

const Metadata* metadata(std::string_view id) {
  const Snapshot* snap = ACTIVE.load(std::memory_order_acquire);
  if (!snap || snap->metadata.empty()) return nullptr;
  const auto it = snap->metadata.find(std::string(id));
  return it == snap->metadata.end() ? nullptr : &it->second;
}

std::optional<std::span<const std::uint8_t>> icon(std::string_view id) {
  const Snapshot* snap = ACTIVE.load(std::memory_order_acquire);
  if (!snap || snap->icons.empty()) return std::nullopt;
  const auto it = snap->icons.find(std::string(id));
  if (it == snap->icons.end()) return std::nullopt;
  return std::span<const std::uint8_t>(it->second);
}

}  // namespace palevo_launcher_core::hosted_catalog

namespace palevo_launcher_core::catalog {

std::span<const TovrinApp> TovrinApp::all() {
  const auto* snap = hosted_catalog::ACTIVE.load(std::memory_order_acquire);
  if (snap) return snap->apps;
  return builtin_apps();
}

const TovrinApp* TovrinApp::by_id(std::string_view id) {
  for (const TovrinApp& app : all()) {
    if (app.id == id) return &app;
  }
  return nullptr;
}

std::optional<std::span<const std::uint8_t>> app_icon_png(std::string_view id) {
  if (auto hosted = hosted_catalog::icon(id)) return hosted;
  return details::builtin_icon(id);
}

}  // namespace palevo_launcher_core::catalog

namespace palevo_launcher_core::details {

const AppDetails* AppDetails::by_id(std::string_view id) {
  if (const auto* snap = hosted_catalog::ACTIVE.load(std::memory_order_acquire)) {
    for (const AppDetails& page : snap->details) {
      if (page.id == id) return &page;
    }
  }
  return builtin_details(id);
}

}  // namespace palevo_launcher_core::details
