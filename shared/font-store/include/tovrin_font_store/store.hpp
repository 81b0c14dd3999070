#pragma once
// The user's font store folder: the handle, its exclusive lock, the store's error, its settings
// file "settings.json" and its record of installed families "manifest.json".

#include "tovrin_font_store/http.hpp"
#include "tovrin_font_store/index.hpp"
#include "tovrin_font_store/os_fonts.hpp"
#include "tovrin_font_store/pin.hpp"
#include "tovrin_font_store/verify.hpp"

#include <tovrin_atomic/io.hpp>

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace tovrin_font_catalog::catalog {
class Catalog;
}
namespace tovrin_font_catalog::env {
struct FontEnv;
}

namespace tovrin_font_store::store::os_fonts {
struct Ledger;
struct LedgerFamily;
}  // namespace tovrin_font_store::store::os_fonts

namespace tovrin_font_store::service {

// One reason why a family cannot be copied into the system font folder.
struct Conflict {
  std::filesystem::path path;
  // Absent: the file at `path` is in the way. Present: the PostScript name that file already has.
  std::optional<std::string> name;
  bool operator==(const Conflict&) const = default;
};

}  // namespace tovrin_font_store::service

namespace tovrin_font_store {

struct UserSource {
  std::string url;
  std::optional<std::string> last_sha256;
  std::uint64_t added_at = 0;
  bool operator==(const UserSource&) const = default;
};

}  // namespace tovrin_font_store

namespace tovrin_font_store::store {

// Every fallible store operation fails with this; its message is a complete phrase for the user.
struct Error {
  enum class Kind {
    NetworkOff,
    UserOnly,
    NotHttps,
    BadServiceUrl,
    Unavailable,
    Index,
    Download,
    Rejected,
    NotInstalled,
    Cancelled,
    Message,
    NotCopied,
    LedgerUnusable,
    Io,
  };
  Kind kind = Kind::Message;
  // The address, label, family name, message, ledger text or Io context, by kind.
  std::string text;
  std::vector<std::string> lines;  // Download
  std::variant<std::monostate, verify::VerifyError, index::IndexError, index::Unavailable, tovrin_atomic::IoError>
      cause;
  std::vector<service::Conflict> conflicts;  // NotCopied

  static Error network_off() { return {Kind::NetworkOff, {}, {}, {}, {}}; }
  static Error user_only() { return {Kind::UserOnly, {}, {}, {}, {}}; }
  static Error not_https(std::string_view address);
  static Error bad_service_url(std::string_view address);
  static Error unavailable(index::Unavailable e) { return {Kind::Unavailable, {}, {}, std::move(e), {}}; }
  static Error index(index::IndexError e) { return {Kind::Index, {}, {}, std::move(e), {}}; }
  static Error download(std::string label, std::vector<std::string> lines) {
    return {Kind::Download, std::move(label), std::move(lines), {}, {}};
  }
  static Error rejected(std::string label, verify::VerifyError e) {
    return {Kind::Rejected, std::move(label), {}, std::move(e), {}};
  }
  static Error not_installed(std::string family) { return {Kind::NotInstalled, std::move(family), {}, {}, {}}; }
  static Error cancelled() { return {Kind::Cancelled, {}, {}, {}, {}}; }
  static Error message_text(std::string text) { return {Kind::Message, std::move(text), {}, {}, {}}; }
  static Error not_copied(std::vector<service::Conflict> conflicts) {
    return {Kind::NotCopied, {}, {}, {}, std::move(conflicts)};
  }
  static Error ledger_unusable(std::string text) { return {Kind::LedgerUnusable, std::move(text), {}, {}, {}}; }
  static Error io(std::string context, tovrin_atomic::IoError e) {
    return {Kind::Io, std::move(context), {}, std::move(e), {}};
  }
  // Io from a system error number.
  static Error os(std::string context, int error_number);

  std::string message() const;
};

template <class T = void>
using Result = std::expected<T, Error>;

// A name the store may turn into a path below a family folder.
bool safe_file_name(std::string_view name);

// The preview service address, trimmed and without trailing slashes, or none when it is not an
// https address (or a plain one to loopback, as `tovrin_transport::url::is_loopback` reads it).
std::optional<std::string> normalize_service_url(std::string_view text);

// --- settings.json

enum class Network { On, Off };

struct Settings {
  std::optional<Network> network;
  std::vector<UserSource> user_sources;
  std::optional<std::string> preview_service;
  bool previews = true;
  bool tovrin_apps_only = false;
  bool unreadable = false;  // set by the reader only
  bool operator==(const Settings&) const = default;
};

enum class PreviewServiceOrigin { FromEnvironment, FromSettings, FromDefault, NoService };

// Strict reading of the file's text; none when it is unreadable.
std::optional<Settings> parse_settings(std::string_view text);
// The file's text; the error is the serialiser's message.
std::expected<std::string, std::string> settings_json(const Settings& settings);

inline constexpr std::uint64_t MAX_SETTINGS_BYTES = 1'048'576;
inline constexpr std::size_t MAX_USER_SOURCES = 64;

// --- manifest.json

struct InstalledFile {
  std::string name;
  std::string path;
  std::uint64_t size = 0;
  std::string sha256;
  std::string commit;
  std::vector<std::string> postscript;
  bool operator==(const InstalledFile&) const = default;
};

struct InstalledFamily {
  std::string family;
  std::string source;
  std::string dir;
  std::string license;
  std::optional<std::string> license_file;
  std::vector<InstalledFile> files;
  std::optional<bool> available_to_all;

  // Same source byte for byte, same family name once both are lower-cased.
  bool is(std::string_view source, std::string_view family) const;
  bool operator==(const InstalledFamily&) const = default;
};

struct Manifest {
  std::uint32_t version = 0;
  std::vector<InstalledFamily> families;
  bool operator==(const Manifest&) const = default;
};

// Strict reading of the file's text, before unsafe entries are dropped; none when unparsable.
std::optional<Manifest> parse_manifest(std::string_view text);
std::expected<std::string, std::string> manifest_json(const Manifest& manifest);

inline constexpr std::uint64_t MAX_MANIFEST_BYTES = 16'777'216;

// --- the handle

class FontStore;

// The held store lock; dropping it releases the lock.
class Lock {
 public:
  Lock(Lock&&) noexcept = default;
  Lock& operator=(Lock&&) noexcept = default;

 private:
  friend class FontStore;
  explicit Lock(tovrin_atomic::File file) : file_(std::move(file)) {}
  tovrin_atomic::File file_;
};

// Construction inputs whose defaults are the production ones.
struct StoreOptions {
  // Also where the store's background work runs (`http::Options::start`): its fetches, the font
  // folder's refresh and the workers of previews made from the store.
  http::Options http;
  // How long `lock` waits for another holder before it gives up.
  std::chrono::milliseconds lock_wait{15'000};
  // The wall clock in seconds since 1970, for the time a user source is added.
  std::function<std::uint64_t()> now_s;
};

// How far an install's downloads are.
struct Progress {
  std::uint32_t file = 0;
  std::uint32_t files = 0;
  std::uint64_t done = 0;
  std::uint64_t total = 0;
  bool operator==(const Progress&) const = default;
};

// A check of downloaded bytes.
using Check = std::function<std::expected<void, verify::VerifyError>(std::string_view)>;

class FontStore {
 public:
  // The store of the user the environment describes; none when no folder can be found.
  static std::optional<FontStore> for_user(const tovrin_font_catalog::env::FontEnv& env, StoreOptions options = {});
  static FontStore make(std::filesystem::path root, bool for_app, StoreOptions options = {});

  FontStore(FontStore&&) noexcept;
  FontStore& operator=(FontStore&&) noexcept;
  ~FontStore();

  std::filesystem::path root;
  std::variant<os_fonts::OsFontFolder, std::string> os_folder;
  std::optional<std::string> default_preview_service;
  std::optional<bool> network_default;
  std::shared_ptr<tovrin_font_catalog::catalog::Catalog> catalog;
  bool for_app = false;

  // A copy sharing the store client's connection pools and service-down record.
  http::Client client() const { return client_; }

  // Waits (at most the configured time) for the exclusive store lock, then runs the language-pack
  // clean-up.
  Result<Lock> lock() const;
  // Atomically replaces one file of the store folder. Callers hold the lock.
  Result<> write_file(std::string_view name, std::string_view bytes) const;

  // Settings getters: read afresh, no lock, never fail.
  Settings settings() const;
  bool network() const;
  bool previews_enabled() const { return settings().previews; }
  bool tovrin_apps_only() const { return settings().tovrin_apps_only; }
  std::vector<UserSource> user_sources() const { return settings().user_sources; }
  std::pair<std::optional<std::string>, PreviewServiceOrigin> preview_service_and_source() const;

  // Settings setters.
  Result<> enable_network() const;
  Result<> disable_network() const;
  Result<> set_previews_enabled(bool on) const;
  Result<> set_tovrin_apps_only(bool on) const;
  Result<> set_preview_service(const std::optional<std::string>& address) const;
  Result<> add_user_source(std::string_view address) const;
  Result<> remove_user_source(std::string_view address) const;
  std::filesystem::path user_cache(std::string_view address) const;

  // The manifest. Without the lock a damaged file reads as empty and stays where it is; with the
  // lock it is also set aside as "manifest.json.bad".
  Manifest read_manifest() const;
  Manifest read_manifest(const Lock& held) const;
  // The manifest as last read without the lock, read again only when the file is another one or
  // was changed (device, inode, size and times), or this handle wrote it. Cheap enough for
  // per-family queries on the UI thread.
  std::shared_ptr<const Manifest> cached_manifest() const;
  Result<> write_manifest(const std::vector<InstalledFamily>& families) const;
  std::optional<InstalledFamily> installed_family(std::string_view source, std::string_view family) const;
  Result<> set_available_to_all_choice(std::string_view source, std::string_view family,
                                       std::optional<bool> choice) const;

  // "os-fonts.json" of the store folder `root`; a missing file is an empty ledger.
  static Result<os_fonts::Ledger> read_ledger(const std::filesystem::path& root);
  // Writes version 1 with these families; the ledger cache is emptied first, whatever happens.
  Result<> write_ledger(const std::vector<os_fonts::LedgerFamily>& families) const;
  // The ledger as recorded, read again only when the file's size or time changed or this
  // process wrote it; none when it can't be read. No lock is taken.
  std::shared_ptr<const os_fonts::Ledger> cached_ledger() const;
  // Store file names of a shared family that have no valid copy in the system folder yet.
  std::vector<std::string> pending_files(std::string_view source, std::string_view family) const;
  // The (source, family) of a shared family whose store folder holds one of `paths`, or with no
  // paths the one named `family`.
  std::optional<std::pair<std::string, std::string>> available_family_holding(
      std::string_view family, const std::vector<std::filesystem::path>& paths) const;

  // Copies an installed family into the system font folder and records the copies; returns the
  // copies' paths. Refuses the whole family when any font would clash.
  Result<std::vector<std::filesystem::path>> share(std::string_view source, std::string_view family) const;
  // Shares again a family that is shared already; failures are dropped.
  void reshare(std::string_view source, std::string_view family) const;

  // Takes a family's copies out of the system font folder; returns the files left in place
  // because they are not the store's or were changed since.
  Result<std::vector<std::filesystem::path>> withdraw(std::string_view source, std::string_view family) const;
  // The same under a lock the caller holds; `only` limits it to those store file names.
  Result<std::vector<std::filesystem::path>> unshare_locked(const os_fonts::OsFontFolder& folder,
                                                            std::string_view source, std::string_view family,
                                                            const std::optional<std::vector<std::string>>& only) const;
  // Withdraws the copies of files about to be removed from the store; the caller holds the lock.
  Result<> withdraw_for_removal(std::string_view source, std::string_view family,
                                const std::optional<std::vector<std::string>>& only) const;

  // Downloads the chosen files of an index family (and its licence) and commits them to the
  // family's folder and the manifest; returns the updated entry.
  Result<InstalledFamily> install(const index::Index& index, const index::Family& family,
                                  const std::vector<const index::FontFile*>& files, const http::Cancel& cancel,
                                  const std::function<void(Progress)>& progress) const;
  Result<> remove_family(std::string_view source, std::string_view family) const;
  Result<> remove_files(std::string_view source, std::string_view family, const std::vector<std::string>& names) const;

  // Downloads one file from the first address that gives bytes passing `check`; the first
  // `service_count` addresses are the preview service's.
  Result<http::Bytes> fetch(const std::vector<std::string>& urls, std::size_t service_count, std::uint64_t limit,
                            std::string_view name, const http::Cancel& cancel, const http::ProgressFn& progress,
                            const Check& check) const;
  std::vector<std::string> mirror_urls(bool use_service, std::string_view kind, std::string_view key) const;
  Result<index::Index> fetch_indexes(const pin::IndexPin& pin, const http::Cancel& cancel) const;
  index::Index offline_indexes() const;

  // The licence (notice false) or notice text of an index family; none when it lists no such file.
  Result<std::optional<std::string>> legal_text(const index::Index& index, const index::Family& family, bool notice,
                                                const http::Cancel& cancel) const;

 private:
  struct Inner;
  FontStore(std::filesystem::path root, bool for_app, StoreOptions options);
  Result<> change_settings(const std::function<void(Settings&)>& change) const;
  Result<> write_settings(const Settings& settings) const;
  Manifest load_manifest(bool set_aside) const;
  void forget_cached_manifest() const;
  void clean_up_language_packs() const;
  std::uint64_t now_s() const;

  http::Client client_;
  std::unique_ptr<Inner> inner_;
};

}  // namespace tovrin_font_store::store

namespace tovrin_font_store::store::sources {

// The parsed index of a fetched user source; a changed digest marks the index's sources changed.
std::expected<index::Index, index::IndexError> user_index(std::string_view bytes, const UserSource& source);

}  // namespace tovrin_font_store::store::sources
