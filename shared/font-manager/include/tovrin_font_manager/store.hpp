/*
 * Declares the store operations as one abstract class of const methods, so that the UI and the
 * jobs worker can share a single object through a pointer to const. Operations that can fail
 * return a Result, which holds either the value or an error that is already readable text; plain
 * queries return a bare value and so have no way to report a failure. SuiteStore::for_user gives
 * none when there is no folder, and NoStore then offers the same interface with fixed answers. The
 * sharing operations name a family by its name together with paths, which SuiteStore can resolve
 * to a manifest entry through installed_entry.
 */
#pragma once
// The one interface the font manager reaches the user's font store through, its adapter over the
// per-user store and the stand-in used when there is no store folder.

#include <tovrin_font_store/http.hpp>
#include <tovrin_font_store/index.hpp>
#include <tovrin_font_store/service.hpp>
#include <tovrin_font_store/store.hpp>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tovrin_font_catalog::catalog {
// Declared only by name because for_user merely passes a shared_ptr to it; users of this header
// need not include the catalog.
class Catalog;
}

namespace tovrin_font_manager::store {

// A store failure as the user reads it; no error code crosses into the font manager.
struct StoreError {
  std::string text;
  // The reference points into this object, so copy the text if it must outlive the Result that
  // holds the error.
  const std::string& message() const { return text; }
  // Compares the text alone: two failures with different causes but the same wording are equal.
  bool operator==(const StoreError&) const = default;
};

// Only text survives this conversion, so code that must branch on the kind of failure has to look
// at the store library's error before calling it.
StoreError err(const tovrin_font_store::store::Error& error);

// `Result<>` is for operations with nothing to return: `return {}` means success, and a failure is
// a std::unexpected holding a StoreError. Test the result before reading its value.
template <class T = void>
using Result = std::expected<T, StoreError>;

// Both counts start at zero, so code that turns them into a fraction must handle a total of 0
// before dividing.
struct Progress {
  std::uint64_t done = 0;
  std::uint64_t total = 0;
  bool operator==(const Progress&) const = default;
};
using ProgressFn = std::function<void(Progress)>;

// One file fetched for a preview: its path in the font index and its bytes.
struct Downloaded {
  std::string path;
  // Raw file content in a std::string: it may contain zero bytes, so go by its size and never
  // treat it as a C string.
  std::string bytes;
  bool operator==(const Downloaded&) const = default;
};

struct RemoveRequest {
  std::string family;
  std::vector<std::filesystem::path> paths;
  // False unless set, so a caller has to ask for the whole family explicitly.
  bool whole_family = false;
  bool operator==(const RemoveRequest&) const = default;
};

// A family as the sharing operations name it: its name and paths of its files or folder.
using FamilyPaths = std::pair<std::string, std::vector<std::filesystem::path>>;

using tovrin_font_store::service::Conflict;
using tovrin_font_store::store::PreviewServiceOrigin;
using tovrin_font_store::UserSource;
namespace index = tovrin_font_store::index;

inline constexpr const char* NO_FOLDER = "there is no folder for the font store";
// NoStore returns this as its reason for not supporting the sharing operations.
inline constexpr const char* NOT_HERE = "fonts can't be made available to all apps here";

// The most bytes a preview download of one family may hold in memory.
inline constexpr std::uint64_t MAX_PREVIEW_FAMILY_BYTES = 256ull * 1024 * 1024;

// Shared by the UI thread and the jobs worker: implementations are safe to call from any thread.
// The slow operations take a cancel flag so that a job can be stopped.
class Installer : public tovrin_font_store::service::PreviewStore {
 public:
  virtual bool downloads_allowed() const = 0;
  // Const although it changes a setting, as are the other changing operations: users such as the
  // subsets broker hold a pointer to const Installer, so an implementation must keep what it
  // changes outside its own plain members.
  virtual Result<> allow_downloads(bool on) const = 0;
  // The outcome is the return value, so the calling thread waits for the whole install. The index,
  // family, progress function and cancel flag are borrowed and must stay alive until it returns;
  // another thread can use the flag to stop the work.
  virtual Result<> install(const index::Index& index, const index::Family& family, const ProgressFn& progress,
                           const tovrin_font_store::http::Cancel& cancel) const = 0;
  virtual Result<> install_file(const index::Index& index, const index::Family& family, std::string_view path,
                                const ProgressFn& progress, const tovrin_font_store::http::Cancel& cancel) const = 0;
  // Takes no cancel flag, unlike the installs and the download, so a job cannot stop a removal
  // through this interface once it has begun.
  virtual Result<> remove(const RemoveRequest& request) const = 0;
  // Hands back whole files in memory instead of paths, which is why MAX_PREVIEW_FAMILY_BYTES sets
  // a bound: 256 * 1024 * 1024 is 268,435,456 bytes for one family.
  virtual Result<std::vector<Downloaded>> download(const index::Index& index, const index::Family& family,
                                                   const ProgressFn& progress,
                                                   const tovrin_font_store::http::Cancel& cancel) const = 0;
  // The index comes back by value and belongs to the caller. Pointers and references into it, such
  // as a Family passed to install or kept in the broker's Details, last only as long as that copy.
  virtual Result<index::Index> indexes() const = 0;
  virtual Result<index::Index> fetch_indexes() const = 0;
  // Has no error channel: a caller cannot tell an empty list from one that could not be read.
  virtual std::vector<UserSource> user_sources() const = 0;
  virtual Result<> add_user_source(std::string_view address) const = 0;
  virtual Result<> remove_user_source(std::string_view address) const = 0;
  virtual PreviewServiceOrigin preview_service_source() const = 0;
  virtual Result<> set_previews_enabled(bool on) const = 0;
  virtual Result<> set_preview_service(const std::optional<std::string>& address) const = 0;
  // There are three outcomes: an error, success without a text, and success with a text. Test the
  // Result first and the optional inside it second, since the Result alone is also true when there
  // is no text. `notice` selects which of the two texts is wanted.
  virtual Result<std::optional<std::string>> legal_text(const index::Index& index, const index::Family& family,
                                                        bool notice) const = 0;
  virtual bool available_to_all_supported() const = 0;
  virtual std::optional<std::string> available_to_all_unsupported() const = 0;
  virtual bool tovrin_apps_only() const = 0;
  virtual Result<> set_tovrin_apps_only(bool on) const = 0;
  // Each pair has the same shape as the family and paths arguments below, so an entry can be
  // passed straight on to those calls.
  virtual std::vector<FamilyPaths> store_families() const = 0;
  // None means that there is no choice, which differs from a choice of false. Testing the optional
  // itself only asks whether a choice exists: it is true even when it holds false, so read the
  // value as a second step.
  virtual std::optional<bool> available_to_all_choice(std::string_view family,
                                                      const std::vector<std::filesystem::path>& paths) const = 0;
  virtual Result<> set_available_to_all_choice(std::string_view family, const std::vector<std::filesystem::path>& paths,
                                               bool choice) const = 0;
  virtual bool shares(std::string_view family, const std::vector<std::filesystem::path>& paths) const = 0;
  virtual bool is_available_to_all(std::string_view family, const std::vector<std::filesystem::path>& paths) const = 0;
  virtual std::vector<std::string> not_yet_available(std::string_view family,
                                                     const std::vector<std::filesystem::path>& paths) const = 0;
  // An outer success does not settle whether there are conflicts; the inner optional has to be
  // examined as well before telling the user how it went.
  virtual Result<std::optional<std::vector<Conflict>>> make_available(
      std::string_view family, const std::vector<std::filesystem::path>& paths) const = 0;
  virtual Result<std::vector<std::filesystem::path>> withdraw(std::string_view family,
                                                              const std::vector<std::filesystem::path>& paths) const = 0;
};

// The launcher's installer: the per-user font store.
class SuiteStore final : public Installer {
 public:
  // None when no store folder can be determined for the catalog's font environment.
  static std::optional<SuiteStore> for_user(std::shared_ptr<tovrin_font_catalog::catalog::Catalog> catalog);
  // Takes a store that already exists, so a missing folder is no concern here; for_user is the way
  // in that can come back empty.
  explicit SuiteStore(tovrin_font_store::store::FontStore store) : store_(std::move(store)) {}

  // The handle, for the set-up before the adapter is shared.
  tovrin_font_store::store::FontStore& font_store() { return store_; }
  const tovrin_font_store::store::FontStore& font_store() const { return store_; }

  // The manifest entry a family resolves to: one whose folder holds one of the paths, else the
  // first whose name equals the family's, both lower-cased.
  std::optional<tovrin_font_store::store::InstalledFamily> installed_entry(
      std::string_view family, const std::vector<std::filesystem::path>& paths) const;
  // The (source, family name) of that entry.
  std::optional<std::pair<std::string, std::string>> installed_name(
      std::string_view family, const std::vector<std::filesystem::path>& paths) const;

  // This and the next three implement PreviewStore, the base of Installer, so the preview code can
  // be given this object without knowing the rest of the interface.
  std::optional<std::string> preview_service() const override;
  std::optional<tovrin_font_store::http::Client> http_client() const override;
  bool previews_enabled() const override;
  std::optional<std::filesystem::path> preview_cache() const override;
  bool downloads_allowed() const override;
  Result<> allow_downloads(bool on) const override;
  Result<> install(const index::Index& index, const index::Family& family, const ProgressFn& progress,
                   const tovrin_font_store::http::Cancel& cancel) const override;
  Result<> install_file(const index::Index& index, const index::Family& family, std::string_view path,
                        const ProgressFn& progress, const tovrin_font_store::http::Cancel& cancel) const override;
  Result<> remove(const RemoveRequest& request) const override;
  Result<std::vector<Downloaded>> download(const index::Index& index, const index::Family& family,
                                           const ProgressFn& progress,
                                           const tovrin_font_store::http::Cancel& cancel) const override;
  Result<index::Index> indexes() const override;
  Result<index::Index> fetch_indexes() const override;
  std::vector<UserSource> user_sources() const override;
  Result<> add_user_source(std::string_view address) const override;
  Result<> remove_user_source(std::string_view address) const override;
  PreviewServiceOrigin preview_service_source() const override;
  Result<> set_previews_enabled(bool on) const override;
  Result<> set_preview_service(const std::optional<std::string>& address) const override;
  Result<std::optional<std::string>> legal_text(const index::Index& index, const index::Family& family,
                                                bool notice) const override;
  bool available_to_all_supported() const override;
  std::optional<std::string> available_to_all_unsupported() const override;
  bool tovrin_apps_only() const override;
  Result<> set_tovrin_apps_only(bool on) const override;
  std::vector<FamilyPaths> store_families() const override;
  std::optional<bool> available_to_all_choice(std::string_view family,
                                              const std::vector<std::filesystem::path>& paths) const override;
  Result<> set_available_to_all_choice(std::string_view family, const std::vector<std::filesystem::path>& paths,
                                       bool choice) const override;
  bool shares(std::string_view family, const std::vector<std::filesystem::path>& paths) const override;
  bool is_available_to_all(std::string_view family, const std::vector<std::filesystem::path>& paths) const override;
  std::vector<std::string> not_yet_available(std::string_view family,
                                             const std::vector<std::filesystem::path>& paths) const override;
  Result<std::optional<std::vector<Conflict>>> make_available(
      std::string_view family, const std::vector<std::filesystem::path>& paths) const override;
  Result<std::vector<std::filesystem::path>> withdraw(std::string_view family,
                                                      const std::vector<std::filesystem::path>& paths) const override;

 private:
  // A list of files can express both a whole family and a single file. The pointers are borrowed:
  // the FontFile objects they point to must outlive the call.
  Result<> install_files(const index::Index& index, const index::Family& family,
                         const std::vector<const index::FontFile*>& files, const ProgressFn& progress,
                         const tovrin_font_store::http::Cancel& cancel) const;

  // The first manifest entry of each lower-cased family name, for the manifest last read.
  struct Names {
    // Guards the manifest and the map together, since calls may arrive from several threads.
    // Replace both under one lock: positions in the map mean nothing for another manifest.
    std::mutex mutex;
    // Holding the manifest keeps its address from being reused, so comparing pointers is enough to
    // tell whether a newly read manifest is a different one.
    std::shared_ptr<const tovrin_font_store::store::Manifest> manifest;
    // Positions, not copies, of entries. With entries named Alpha, Beta and ALPHA in that order,
    // "alpha" maps to 0 and "beta" to 1; the later ALPHA must not replace the 0.
    std::unordered_map<std::string, std::size_t> first;
  };

  tovrin_font_store::store::FontStore store_;
  // Kept behind a pointer for two reasons: a mutex can be neither copied nor moved, which would
  // make the whole adapter immovable, and const methods can still update what it points to. A copy
  // of the adapter would share this cache, and a moved-from adapter has none.
  std::shared_ptr<Names> names_ = std::make_shared<Names>();
};

// Used when no store folder can be found: browsing the built-in index, refusing every change.
class NoStore : public Installer {
 public:
  std::optional<std::string> preview_service() const override { return std::nullopt; }
  std::optional<tovrin_font_store::http::Client> http_client() const override { return std::nullopt; }
  // True even though there is neither a service nor a client here, so this answer alone does not
  // mean that a preview can be fetched; check preview_service as well.
  bool previews_enabled() const override { return true; }
  std::optional<std::filesystem::path> preview_cache() const override { return std::nullopt; }
  bool downloads_allowed() const override { return false; }
  Result<> allow_downloads(bool) const override;
  Result<> install(const index::Index&, const index::Family&, const ProgressFn&,
                   const tovrin_font_store::http::Cancel&) const override;
  Result<> install_file(const index::Index&, const index::Family&, std::string_view, const ProgressFn&,
                        const tovrin_font_store::http::Cancel&) const override;
  Result<> remove(const RemoveRequest&) const override;
  Result<std::vector<Downloaded>> download(const index::Index&, const index::Family&, const ProgressFn&,
                                           const tovrin_font_store::http::Cancel&) const override;
  Result<index::Index> indexes() const override;
  Result<index::Index> fetch_indexes() const override;
  std::vector<UserSource> user_sources() const override { return {}; }
  Result<> add_user_source(std::string_view) const override;
  Result<> remove_user_source(std::string_view) const override;
  // Agrees with preview_service, which gives no address; keep the two in step.
  PreviewServiceOrigin preview_service_source() const override { return PreviewServiceOrigin::NoService; }
  Result<> set_previews_enabled(bool) const override;
  Result<> set_preview_service(const std::optional<std::string>&) const override;
  Result<std::optional<std::string>> legal_text(const index::Index&, const index::Family&, bool) const override;
  bool available_to_all_supported() const override { return false; }
  // The literal is copied into an owned string. It goes with the false from
  // available_to_all_supported: a reason is present exactly when sharing is not supported.
  std::optional<std::string> available_to_all_unsupported() const override { return NOT_HERE; }
  bool tovrin_apps_only() const override { return false; }
  Result<> set_tovrin_apps_only(bool) const override;
  std::vector<FamilyPaths> store_families() const override { return {}; }
  std::optional<bool> available_to_all_choice(std::string_view,
                                              const std::vector<std::filesystem::path>&) const override {
    // None and not false, so that a caller does not take it for a user's decision against sharing.
    return std::nullopt;
  }
  Result<> set_available_to_all_choice(std::string_view, const std::vector<std::filesystem::path>&,
                                       bool) const override;
  bool shares(std::string_view, const std::vector<std::filesystem::path>&) const override { return false; }
  bool is_available_to_all(std::string_view, const std::vector<std::filesystem::path>&) const override {
    return false;
  }
  std::vector<std::string> not_yet_available(std::string_view,
                                             const std::vector<std::filesystem::path>&) const override {
    // An empty list here does not mean that the fonts are available: is_available_to_all is false
    // for the same family. Ask available_to_all_supported first.
    return {};
  }
  Result<std::optional<std::vector<Conflict>>> make_available(
      std::string_view, const std::vector<std::filesystem::path>&) const override;
  Result<std::vector<std::filesystem::path>> withdraw(std::string_view,
                                                      const std::vector<std::filesystem::path>&) const override;
};

}  // namespace tovrin_font_manager::store
