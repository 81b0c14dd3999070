#pragma once
// A font store scripted for the window's tests: its font settings in memory, every change asked
// for recorded, and a refusal that every setter answers with.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <tovrin_font_catalog/catalog.hpp>
#include <tovrin_font_manager/store.hpp>
#include <tovrin_host/services.hpp>

namespace font_store_kit {

namespace store = tovrin_font_manager::store;
using store::PreviewServiceOrigin;

inline constexpr const char* DEFAULT_SERVER = "https://previews.example/fonts";

// The store's font settings as a user's store keeps them, with a record of every change asked.
struct StoreState {
  bool downloads = false;
  bool previews = true;
  std::optional<std::string> user_address;
  std::optional<std::string> environment_address;
  bool has_default = true;
  std::optional<std::string> refusal;  // every setter fails with it
  std::vector<std::optional<std::string>> service_calls;
  int downloads_reads = 0;
  int source_reads = 0;
};

class ScriptedStore : public store::NoStore {
 public:
  explicit ScriptedStore(std::shared_ptr<StoreState> state) : s_(std::move(state)) {}

  bool downloads_allowed() const override {
    ++s_->downloads_reads;
    return s_->downloads;
  }
  store::Result<> allow_downloads(bool on) const override {
    if (s_->refusal) return std::unexpected(store::StoreError{*s_->refusal});
    s_->downloads = on;
    return {};
  }
  PreviewServiceOrigin preview_service_source() const override {
    ++s_->source_reads;
    if (s_->environment_address) return PreviewServiceOrigin::FromEnvironment;
    if (s_->user_address) return PreviewServiceOrigin::FromSettings;
    return s_->has_default ? PreviewServiceOrigin::FromDefault : PreviewServiceOrigin::NoService;
  }
  std::optional<std::string> preview_service() const override {
    if (s_->environment_address) return s_->environment_address;
    if (s_->user_address) return s_->user_address;
    if (s_->has_default) return std::string(DEFAULT_SERVER);
    return std::nullopt;
  }
  bool previews_enabled() const override { return s_->previews; }
  store::Result<> set_previews_enabled(bool on) const override {
    if (s_->refusal) return std::unexpected(store::StoreError{*s_->refusal});
    s_->previews = on;
    return {};
  }
  // Normalised as the real store does: trimmed, without trailing slashes.
  store::Result<> set_preview_service(const std::optional<std::string>& address) const override {
    s_->service_calls.push_back(address);
    if (s_->refusal) return std::unexpected(store::StoreError{*s_->refusal});
    if (!address) {
      s_->user_address.reset();
      return {};
    }
    std::string bare = *address;
    while (!bare.empty() && bare.back() == '/') bare.pop_back();
    s_->user_address = bare;
    return {};
  }

 private:
  std::shared_ptr<StoreState> s_;
};

// A section store that counts its writes.
class CountingSections : public tovrin_host::MemorySections {
 public:
  void write(std::string_view key, toml::table table) override {
    ++writes;
    MemorySections::write(key, std::move(table));
  }
  int writes = 0;
};

inline std::shared_ptr<tovrin_font_catalog::catalog::Catalog> no_font_folders() {
  tovrin_font_catalog::env::FontEnv env;
  env.root = "/nonexistent-font-root";
  // Nor the system's font service: a scan left running when a test ends must not use it.
  return tovrin_font_catalog::catalog::Catalog::with_font_service(
      std::make_shared<tovrin_font_catalog::catalog::Catalog>(std::move(env)), false);
}

}  // namespace font_store_kit
