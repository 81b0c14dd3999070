/*
 * Puts a store::Installer in front of a real SuiteStore, so that the index fetch reads a list the
 * test controls while every other call goes straight through. SuiteHome builds the surroundings in
 * order: loopback servers, temporary home, environment, catalog, font store, and last the
 * installer over them. The served list and the hash that the installer pins are two halves of one
 * state; publish_list sets both, and the next fetch_indexes picks them up.
 */
#pragma once
// The user's suite store in a temporary home, with the font index list pinned to a loopback
// server instead of the build's.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include <tovrin_font_catalog/catalog.hpp>
#include <tovrin_font_catalog/env.hpp>
#include <tovrin_font_store/pin.hpp>
#include <tovrin_font_store/verify.hpp>
#include <tovrin_loopback_https/loopback_https.hpp>
#include <tovrin_test_support/test_support.hpp>

#include "tovrin_font_manager/store.hpp"

namespace tovrin_font_manager_tests {

namespace fs = std::filesystem;
namespace font_store = tovrin_font_store::store;
namespace index_ns = tovrin_font_store::index;
using tovrin_font_manager::store::Result;
using tovrin_font_manager::store::SuiteStore;
using tovrin_font_store::http::Cancel;
namespace store = tovrin_font_manager::store;

inline const std::string REPO = "owner/tovrin-font-index";
// Forty times the same hex digit, the length of a full SHA-1 commit id. The parentheses matter:
// with braces, 40 would be taken as a character and the string would be two characters long.
inline const std::string COMMIT(40, 'c');

// The user's store, with the index list pinned to the loopback server instead of the build's.
class PinnedStore final : public store::Installer {
 public:
  // Takes the font store by value and moves it into the suite, so whatever the store needs must be
  // set on it before this call.
  PinnedStore(font_store::FontStore store, std::string host) : suite_(std::move(store)), host_(std::move(host)) {}
  // Empty until a list is published. It is read at each fetch, so assigning it changes the pin of
  // the next fetch without rebuilding the store.
  std::string list_sha256;
  SuiteStore& suite() { return suite_; }

  // Builds the pin afresh from the current hash and passes the one loopback host for both of its
  // host fields. The Cancel is a new one that no caller holds, so a fetch started here can't be
  // cancelled from outside.
  Result<index_ns::Index> fetch_indexes() const override {
    auto fetched = suite_.font_store().fetch_indexes(
        tovrin_font_store::pin::IndexPin{REPO, COMMIT, list_sha256, host_, host_}, Cancel{});
    // The font store has its own error type; store::err turns it into the one this interface's
    // Result carries.
    if (!fetched) return std::unexpected(store::err(fetched.error()));
    return std::move(*fetched);
  }

  std::optional<std::string> preview_service() const override { return suite_.preview_service(); }
  std::optional<tovrin_font_store::http::Client> http_client() const override { return suite_.http_client(); }
  bool previews_enabled() const override { return suite_.previews_enabled(); }
  std::optional<fs::path> preview_cache() const override { return suite_.preview_cache(); }
  bool downloads_allowed() const override { return suite_.downloads_allowed(); }
  Result<> allow_downloads(bool on) const override { return suite_.allow_downloads(on); }
  Result<> install(const index_ns::Index& index, const index_ns::Family& family, const store::ProgressFn& progress,
                   const Cancel& cancel) const override {
    return suite_.install(index, family, progress, cancel);
  }
  Result<> install_file(const index_ns::Index& index, const index_ns::Family& family, std::string_view path,
                        const store::ProgressFn& progress, const Cancel& cancel) const override {
    return suite_.install_file(index, family, path, progress, cancel);
  }
  Result<> remove(const store::RemoveRequest& request) const override { return suite_.remove(request); }
  Result<std::vector<store::Downloaded>> download(const index_ns::Index& index, const index_ns::Family& family,
                                                  const store::ProgressFn& progress,
                                                  const Cancel& cancel) const override {
    return suite_.download(index, family, progress, cancel);
  }
  // Asks the suite, not fetch_indexes above. The suite is a separate object held as a member, so
  // calls it makes to itself never reach the pinned override.
  Result<index_ns::Index> indexes() const override { return suite_.indexes(); }
  std::vector<tovrin_font_store::UserSource> user_sources() const override { return suite_.user_sources(); }
  Result<> add_user_source(std::string_view address) const override { return suite_.add_user_source(address); }
  Result<> remove_user_source(std::string_view address) const override { return suite_.remove_user_source(address); }
  font_store::PreviewServiceOrigin preview_service_source() const override { return suite_.preview_service_source(); }
  Result<> set_previews_enabled(bool on) const override { return suite_.set_previews_enabled(on); }
  Result<> set_preview_service(const std::optional<std::string>& address) const override {
    return suite_.set_preview_service(address);
  }
  Result<std::optional<std::string>> legal_text(const index_ns::Index& index, const index_ns::Family& family,
                                                bool notice) const override {
    return suite_.legal_text(index, family, notice);
  }
  bool available_to_all_supported() const override { return suite_.available_to_all_supported(); }
  std::optional<std::string> available_to_all_unsupported() const override {
    return suite_.available_to_all_unsupported();
  }
  bool tovrin_apps_only() const override { return suite_.tovrin_apps_only(); }
  Result<> set_tovrin_apps_only(bool on) const override { return suite_.set_tovrin_apps_only(on); }
  std::vector<store::FamilyPaths> store_families() const override { return suite_.store_families(); }
  std::optional<bool> available_to_all_choice(std::string_view family,
                                              const std::vector<fs::path>& paths) const override {
    return suite_.available_to_all_choice(family, paths);
  }
  Result<> set_available_to_all_choice(std::string_view family, const std::vector<fs::path>& paths,
                                       bool choice) const override {
    return suite_.set_available_to_all_choice(family, paths, choice);
  }
  bool shares(std::string_view family, const std::vector<fs::path>& paths) const override {
    return suite_.shares(family, paths);
  }
  bool is_available_to_all(std::string_view family, const std::vector<fs::path>& paths) const override {
    return suite_.is_available_to_all(family, paths);
  }
  std::vector<std::string> not_yet_available(std::string_view family,
                                             const std::vector<fs::path>& paths) const override {
    return suite_.not_yet_available(family, paths);
  }
  Result<std::optional<std::vector<store::Conflict>>> make_available(
      std::string_view family, const std::vector<fs::path>& paths) const override {
    return suite_.make_available(family, paths);
  }
  Result<std::vector<fs::path>> withdraw(std::string_view family, const std::vector<fs::path>& paths) const override {
    return suite_.withdraw(family, paths);
  }

 private:
  SuiteStore suite_;
  // Copied once at construction; the servers must already know their host by then.
  std::string host_;
};

// A pinned suite store in a temporary home whose files and indexes the loopback servers serve;
// the pinned list starts empty, so only the built-in and user sources count.
struct SuiteHome {
  explicit SuiteHome(const tovrin_loopback_https::TestCa& ca) : servers(ca) {
    env.root = home.path();
    env.home = home.path();
    env.platform = tovrin_font_catalog::env::Platform::Unix;
    // The same folder that FontStore::make gets below. Keep the two equal, or the catalog and the
    // store would work on different folders.
    env.store_override = home.path() / "store";
    catalog = tovrin_font_catalog::catalog::Catalog::with_font_service(
        std::make_shared<tovrin_font_catalog::catalog::Catalog>(env), false);
    catalog->ensure();
    // The test authority's certificate goes to the HTTP client so that it can verify the loopback
    // servers' TLS certificates.
    auto fonts = font_store::FontStore::make(home.path() / "store", false,
                                             font_store::StoreOptions{.http = {.ca_file = ca.ca_cert, .now_ms = {}}});
    fonts.network_default = true;
    fonts.os_folder = font_store::os_fonts::OsFontFolder::for_env(env);
    // std::get throws if the variant holds another alternative, so this has to follow the
    // assignment of os_folder.
    std::get<font_store::os_fonts::OsFontFolder>(fonts.os_folder).run_fc_cache = false;
    fonts.catalog = catalog;
    // The font store is moved from here; a setting made on `fonts` after this line would not reach
    // the installer.
    store = std::make_shared<PinnedStore>(std::move(fonts), servers.host());
    // Comes last because publish_list writes through `store`, which is null until the line above.
    publish_list("[]");
  }

  // The pinned list of curated indexes, as its JSON array of entries.
  void publish_list(const std::string& entries) {
    // The entries are pasted in as they are, so they must be a valid JSON array: "[]" gives
    // {"version": "1.0", "schema": 1, "indexes": []}.
    const std::string list = R"({"version": "1.0", "schema": 1, "indexes": )" + entries + "}";
    // REPO holds a slash itself, so the path has four parts: owner, tovrin-font-index, the forty
    // c's and sources.json. It uses the same constants as the pin.
    servers.serve(fmt::format("/{}/{}/sources.json", REPO, COMMIT), list);
    // Hashes the very string that was served; a difference of one byte, even a space, would give
    // another hash than the pin's.
    store->list_sha256 = tovrin_font_store::verify::sha256_hex(list);
  }

  // Members are destroyed in reverse order, so this struct lets go of the store and the catalog
  // before the temporary home and the servers go.
  tovrin_loopback_https::Servers servers;
  tovrin_test_support::TempHome home;
  // Initialized before the constructor's body runs, so it is already in effect when the catalog
  // and the store are made.
  tovrin_test_support::ScopedEnv no_preview{"TOVRIN_FONT_PREVIEW_URL", std::nullopt};
  tovrin_font_catalog::env::FontEnv env;
  std::shared_ptr<tovrin_font_catalog::catalog::Catalog> catalog;
  std::shared_ptr<PinnedStore> store;
};

}  // namespace tovrin_font_manager_tests
