/*
 * Puts the user's font store behind the calls the panel makes. Most of them forward to store_ and
 * reduce its errors to plain text. Calls about an installed family first resolve the given name
 * and paths to a manifest entry, and then use that entry's own source and spelling. Installing
 * goes through the store, while download fetches and verifies a family's files and hands them back
 * in memory. NoStore refuses the calls that would change or fetch something with fixed texts, but
 * still offers the bundled index.
 */
#include "tovrin_font_manager/store.hpp"

#include <tovrin_font_catalog/catalog.hpp>
#include <tovrin_font_store/pin.hpp>
#include <tovrin_font_store/verify.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <limits>
#include <tovrin_utf8/text.hpp>

namespace tovrin_font_manager::store {
namespace fs = std::filesystem;
namespace font_store = tovrin_font_store::store;
using tovrin_font_store::http::Cancel;

// Only the message survives, so a caller that depends on the error's kind has to look at it before
// converting, as make_available does.
StoreError err(const font_store::Error& error) { return StoreError{error.message()}; }

namespace {

StoreError text_error(std::string text) { return StoreError{std::move(text)}; }

std::unexpected<StoreError> fail(const font_store::Error& error) { return std::unexpected(err(error)); }

// Carries a store result over to this interface's Result, moving the value out on success.
template <class T>
Result<T> mapped(font_store::Result<T> result) {
  if (!result) return fail(result.error());
  // A void result has no value to move, so success is the default Result.
  if constexpr (std::is_void_v<T>)
    return {};
  else
    return std::move(*result);
}

// Whether `path` lies inside `folder`, compared component by component.
bool inside(const fs::path& folder, const fs::path& path) {
  // The folder holds the path when all its components were matched: /a/b holds /a/b/c.ttf and
  // itself, but not /a/bc/c.ttf, which a plain string prefix would accept. Both paths are compared
  // as written.
  auto [end, rest] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
  return end == folder.end();
}

// The sum, or the largest value where it would overflow. The test subtracts from the maximum,
// since adding first would already have wrapped.
std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return b > std::numeric_limits<std::uint64_t>::max() - a ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

}  // namespace

// --- SuiteStore

std::optional<SuiteStore> SuiteStore::for_user(std::shared_ptr<tovrin_font_catalog::catalog::Catalog> catalog) {
  // Gives nothing without a catalog or when the store can't be opened; the reason for the failure
  // isn't passed on.
  if (!catalog) return std::nullopt;
  auto opened = font_store::FontStore::for_user(catalog->font_env());
  if (!opened) return std::nullopt;
  // The catalog is moved only now, because its font environment was needed to open the store.
  opened->catalog = std::move(catalog);
  return SuiteStore(std::move(*opened));
}

// Finds the manifest entry for a family. Paths decide before the name: the first entry whose
// folder holds any of them wins, whatever it is called. Only when none does is the name looked up,
// ignoring case.
std::optional<font_store::InstalledFamily> SuiteStore::installed_entry(std::string_view family,
                                                                       const std::vector<fs::path>& paths) const {
  const auto manifest = store_.cached_manifest();
  if (!paths.empty())
    for (const auto& entry : manifest->families) {
      const fs::path folder = store_.root / entry.dir;
      for (const auto& path : paths)
        if (inside(folder, path)) return entry;
    }
  // The name map is filled lazily from const calls, so the mutex covers both the rebuild and the
  // lookup.
  std::lock_guard guard(names_->mutex);
  // The map stores positions in one particular manifest, so it is rebuilt as soon as the store
  // hands out another.
  if (names_->manifest != manifest) {
    names_->first.clear();
    // try_emplace keeps the first of two equal names: with "Inter" at 0 and "INTER" at 3, the map
    // points to 0.
    for (std::size_t i = 0; i < manifest->families.size(); ++i)
      names_->first.try_emplace(index::lowercase(manifest->families[i].family), i);
    // Noted last, so that a rebuild cut short by an exception is done again on the next call.
    names_->manifest = manifest;
  }
  const auto found = names_->first.find(index::lowercase(family));
  if (found == names_->first.end()) return std::nullopt;
  return manifest->families[found->second];
}

// The pair is source, then family, both as the manifest spells them; the store calls below take
// them in that order.
std::optional<std::pair<std::string, std::string>> SuiteStore::installed_name(
    std::string_view family, const std::vector<fs::path>& paths) const {
  auto entry = installed_entry(family, paths);
  if (!entry) return std::nullopt;
  return std::pair(std::move(entry->source), std::move(entry->family));
}

std::optional<std::string> SuiteStore::preview_service() const { return store_.preview_service_and_source().first; }

std::optional<tovrin_font_store::http::Client> SuiteStore::http_client() const { return store_.client(); }

bool SuiteStore::previews_enabled() const { return store_.previews_enabled(); }

// A path under the store's root, given whether or not the folder exists.
std::optional<fs::path> SuiteStore::preview_cache() const { return store_.root / "previews"; }

bool SuiteStore::downloads_allowed() const { return store_.network(); }

Result<> SuiteStore::allow_downloads(bool on) const {
  return mapped(on ? store_.enable_network() : store_.disable_network());
}

// The pointers in files must stay valid for the whole call. An empty progress function is allowed,
// as it is tested before each report.
Result<> SuiteStore::install_files(const index::Index& index, const index::Family& family,
                                   const std::vector<const index::FontFile*>& files, const ProgressFn& progress,
                                   const Cancel& cancel) const {
  auto installed = store_.install(index, family, files, cancel, [&](font_store::Progress p) {
    if (progress) progress(Progress{p.done, p.total});
  });
  if (!installed) return fail(installed.error());
  return {};
}

Result<> SuiteStore::install(const index::Index& index, const index::Family& family, const ProgressFn& progress,
                             const Cancel& cancel) const {
  // The pointers refer to the family's own file list, which outlives the call.
  std::vector<const index::FontFile*> files;
  for (const auto& file : family.files) files.push_back(&file);
  return install_files(index, family, files, progress, cancel);
}

// The path has to equal one in the index exactly; an unknown one fails here, before the store is
// asked for anything.
Result<> SuiteStore::install_file(const index::Index& index, const index::Family& family, std::string_view path,
                                  const ProgressFn& progress, const Cancel& cancel) const {
  const auto file = std::find_if(family.files.begin(), family.files.end(),
                                 [&](const index::FontFile& f) { return f.path == path; });
  if (file == family.files.end()) return std::unexpected(text_error(fmt::format("{} isn't in the index", path)));
  return install_files(index, family, {&*file}, progress, cancel);
}

Result<> SuiteStore::remove(const RemoveRequest& request) const {
  const auto name = installed_name(request.family, request.paths);
  if (!name) return fail(font_store::Error::not_installed(request.family));
  // For a whole family the paths have served only to find the entry, and everything it holds goes.
  if (request.whole_family) return mapped(store_.remove_family(name->first, name->second));
  std::vector<std::string> names;
  for (const auto& path : request.paths) {
    // The store takes file names, not paths, so only the last component is passed on. A path
    // ending in a slash has an empty one, and it is skipped along with "." and "..".
    const fs::path last = path.filename();
    if (last.empty() || last == "." || last == "..") continue;
    names.push_back(tovrin_utf8::lossy(last.native(), tovrin_utf8::Replacement::EachByte));
  }
  return mapped(store_.remove_files(name->first, name->second, names));
}

// Fetches every file of the family into memory, trying each file's addresses in order until one
// delivers bytes that verify. One file failing at all its addresses fails the whole call, and
// files already fetched are dropped.
Result<std::vector<Downloaded>> SuiteStore::download(const index::Index& index, const index::Family& family,
                                                     const ProgressFn& progress, const Cancel& cancel) const {
  if (!store_.network()) return fail(font_store::Error::network_off());
  std::uint64_t total = 0;
  // Saturating, so that huge listed sizes can't wrap round to a small total and slip under the
  // limit.
  for (const auto& file : family.files) total = saturating_add(total, file.size);
  // Every file is held in memory at once; an index may list any sizes.
  if (total > MAX_PREVIEW_FAMILY_BYTES)
    return std::unexpected(text_error(
        fmt::format("{} is too large to preview: its files hold more than {} bytes", family.family,
                    MAX_PREVIEW_FAMILY_BYTES)));
  const auto client = store_.client();
  // Counts the listed sizes of the files already passed, so progress runs over the whole family:
  // with files of 100 and 300 bytes, 50 received of the second reports 150 of 400.
  std::uint64_t done = 0;
  std::vector<Downloaded> out;
  for (const auto& file : family.files) {
    const auto urls = index.urls(family, file.path, file.repo, file.ref);
    std::vector<std::string> failures;
    bool fetched = false;
    for (const auto& url : urls) {
      auto bytes = client.request(
          url, file.size, cancel,
          [&](std::uint64_t received) {
            if (progress) progress(Progress{saturating_add(done, received), total});
          },
          false);
      // Cancelling ends the whole download at once; any other error is noted and the next address
      // is tried.
      if (!bytes) {
        if (bytes.error().kind == tovrin_font_store::http::FetchError::Kind::Cancelled)
          return fail(font_store::Error::cancelled());
        failures.push_back(fmt::format("{}: {}", url, bytes.error().message()));
        continue;
      }
      // Bytes that don't verify count as a failure of that address, just like a failed request, so
      // another one can still supply the file.
      if (auto checked = tovrin_font_store::verify::verify_font(file, *bytes); !checked) {
        failures.push_back(fmt::format("{}: {}", url, checked.error().message()));
        continue;
      }
      out.push_back(Downloaded{file.path, std::move(*bytes)});
      fetched = true;
      break;
    }
    // A file with no addresses has no failures either and is passed over, so the result can hold
    // fewer files than the family lists.
    if (!fetched && !failures.empty()) {
      // The message names the file without its folders: "a/b/Inter.ttf" becomes "Inter.ttf", and a
      // path without a slash stays whole.
      const auto slash = file.path.rfind('/');
      const std::string name = slash == std::string::npos ? file.path : file.path.substr(slash + 1);
      std::string lines;
      for (std::size_t i = 0; i < failures.size(); ++i) lines += (i ? "; " : "") + failures[i];
      return std::unexpected(text_error(fmt::format("downloading {} failed: {}", name, lines)));
    }
    done = saturating_add(done, file.size);
  }
  return out;
}

Result<index::Index> SuiteStore::indexes() const { return store_.offline_indexes(); }

Result<index::Index> SuiteStore::fetch_indexes() const {
  // The Cancel is created here and no caller holds it, so this fetch can't be cancelled from
  // outside.
  return mapped(store_.fetch_indexes(tovrin_font_store::pin::IndexPin::built_in(), Cancel{}));
}

std::vector<UserSource> SuiteStore::user_sources() const { return store_.user_sources(); }

Result<> SuiteStore::add_user_source(std::string_view address) const { return mapped(store_.add_user_source(address)); }

Result<> SuiteStore::remove_user_source(std::string_view address) const {
  return mapped(store_.remove_user_source(address));
}

PreviewServiceOrigin SuiteStore::preview_service_source() const { return store_.preview_service_and_source().second; }

Result<> SuiteStore::set_previews_enabled(bool on) const { return mapped(store_.set_previews_enabled(on)); }

Result<> SuiteStore::set_preview_service(const std::optional<std::string>& address) const {
  return mapped(store_.set_preview_service(address));
}

Result<std::optional<std::string>> SuiteStore::legal_text(const index::Index& index, const index::Family& family,
                                                          bool notice) const {
  return mapped(store_.legal_text(index, family, notice, Cancel{}));
}

// os_folder holds either the folder or the text saying why there is none; this and the next method
// read the two sides.
bool SuiteStore::available_to_all_supported() const {
  return std::holds_alternative<tovrin_font_store::store::os_fonts::OsFontFolder>(store_.os_folder);
}

std::optional<std::string> SuiteStore::available_to_all_unsupported() const {
  if (const auto* reason = std::get_if<std::string>(&store_.os_folder)) return *reason;
  return std::nullopt;
}

bool SuiteStore::tovrin_apps_only() const { return store_.tovrin_apps_only(); }

Result<> SuiteStore::set_tovrin_apps_only(bool on) const { return mapped(store_.set_tovrin_apps_only(on)); }

// Each family comes with its folder as its only path. Passed back to installed_entry, that folder
// finds the same entry, because a folder counts as inside itself.
std::vector<FamilyPaths> SuiteStore::store_families() const {
  std::vector<FamilyPaths> out;
  const auto manifest = store_.cached_manifest();
  for (const auto& entry : manifest->families) out.emplace_back(entry.family, std::vector{store_.root / entry.dir});
  return out;
}

// Empty both for a family that isn't installed and for one without a choice of its own.
std::optional<bool> SuiteStore::available_to_all_choice(std::string_view family,
                                                        const std::vector<fs::path>& paths) const {
  const auto entry = installed_entry(family, paths);
  return entry ? entry->available_to_all : std::nullopt;
}

Result<> SuiteStore::set_available_to_all_choice(std::string_view family, const std::vector<fs::path>& paths,
                                                 bool choice) const {
  const auto name = installed_name(family, paths);
  if (!name) return fail(font_store::Error::not_installed(std::string(family)));
  return mapped(store_.set_available_to_all_choice(name->first, name->second, choice));
}

// Whether the settings ask for sharing: never where the system folder isn't supported, else by the
// family's own choice, else by the general setting. With no own choice and the general setting on,
// the answer is false.
bool SuiteStore::shares(std::string_view family, const std::vector<fs::path>& paths) const {
  if (!available_to_all_supported()) return false;
  if (const auto choice = available_to_all_choice(family, paths)) return *choice;
  return !store_.tovrin_apps_only();
}

// Unlike shares, which reads settings, this asks the store whether a shared family holds the name
// or paths.
bool SuiteStore::is_available_to_all(std::string_view family, const std::vector<fs::path>& paths) const {
  return store_.available_family_holding(family, paths).has_value();
}

// An empty list means either that nothing is pending or that the family isn't installed.
std::vector<std::string> SuiteStore::not_yet_available(std::string_view family,
                                                       const std::vector<fs::path>& paths) const {
  const auto name = installed_name(family, paths);
  if (!name) return {};
  return store_.pending_files(name->first, name->second);
}

// Has three outcomes: an empty optional when all was shared, a list of conflicts when files
// weren't copied because of them, and an error for everything else. Conflicts therefore arrive as
// a success, and callers have to look inside it.
Result<std::optional<std::vector<Conflict>>> SuiteStore::make_available(std::string_view family,
                                                                        const std::vector<fs::path>& paths) const {
  const auto name = installed_name(family, paths);
  if (!name) return fail(font_store::Error::not_installed(std::string(family)));
  if (store_.for_app) return fail(font_store::Error::user_only());
  auto shared = store_.share(name->first, name->second);
  if (shared) return std::optional<std::vector<Conflict>>{};
  // Checked before fail, which would keep only the message and lose the list.
  if (shared.error().kind == font_store::Error::Kind::NotCopied) return std::optional(shared.error().conflicts);
  return fail(shared.error());
}

Result<std::vector<fs::path>> SuiteStore::withdraw(std::string_view family, const std::vector<fs::path>& paths) const {
  auto name = installed_name(family, paths);
  // A family that is no longer in the manifest may still be shared, so the shared families are
  // searched before giving up.
  if (!name) name = store_.available_family_holding(family, paths);
  if (!name) return fail(font_store::Error::not_installed(std::string(family)));
  return mapped(store_.withdraw(name->first, name->second));
}

// --- NoStore

namespace {

std::unexpected<StoreError> no_folder() { return std::unexpected(text_error(NO_FOLDER)); }
std::unexpected<StoreError> not_here() { return std::unexpected(text_error(NOT_HERE)); }

}  // namespace

Result<> NoStore::allow_downloads(bool) const { return no_folder(); }
Result<> NoStore::install(const index::Index&, const index::Family&, const ProgressFn&, const Cancel&) const {
  return no_folder();
}
Result<> NoStore::install_file(const index::Index&, const index::Family&, std::string_view, const ProgressFn&,
                               const Cancel&) const {
  return no_folder();
}
Result<> NoStore::remove(const RemoveRequest&) const { return no_folder(); }
Result<std::vector<Downloaded>> NoStore::download(const index::Index&, const index::Family&, const ProgressFn&,
                                                  const Cancel&) const {
  return no_folder();
}
// The one call here that can succeed: it copies the bundled index, or passes on the reason it
// couldn't be loaded.
Result<index::Index> NoStore::indexes() const {
  const auto& bundled = index::Index::bundled();
  if (!bundled) return std::unexpected(text_error(bundled.error().message()));
  return *bundled;
}
Result<index::Index> NoStore::fetch_indexes() const { return no_folder(); }
Result<> NoStore::add_user_source(std::string_view) const { return no_folder(); }
Result<> NoStore::remove_user_source(std::string_view) const { return no_folder(); }
Result<> NoStore::set_previews_enabled(bool) const { return no_folder(); }
Result<> NoStore::set_preview_service(const std::optional<std::string>&) const { return no_folder(); }
Result<std::optional<std::string>> NoStore::legal_text(const index::Index&, const index::Family&, bool) const {
  return no_folder();
}
Result<> NoStore::set_tovrin_apps_only(bool) const { return no_folder(); }
// The calls on sharing a family answer with NOT_HERE rather than NO_FOLDER, here and in the two
// below.
Result<> NoStore::set_available_to_all_choice(std::string_view, const std::vector<fs::path>&, bool) const {
  return not_here();
}
Result<std::optional<std::vector<Conflict>>> NoStore::make_available(std::string_view,
                                                                     const std::vector<fs::path>&) const {
  return not_here();
}
Result<std::vector<fs::path>> NoStore::withdraw(std::string_view, const std::vector<fs::path>&) const {
  return not_here();
}

}  // namespace tovrin_font_manager::store
