/*
 * Reads, checks and rewrites the store's settings file, and works out from it whether the network
 * is on and which preview service applies. The setters go through change_settings, which takes the
 * lock, reads the file afresh, keeps a copy of a damaged one, applies the change and writes the
 * whole file back. A missing file means defaults; one that can't be read or parsed means network
 * off and the unreadable flag. Setters that check for_app do so before the lock is taken or the
 * file touched.
 */
#include "source.hpp"
#include "tovrin_font_store/store.hpp"

#include "store_files.hpp"

#include <tovrin_atomic/atomic.hpp>
#include <tovrin_atomic/core.hpp>
#include <tovrin_json/json.hpp>
#include <tovrin_log/log.hpp>

#include <fmt/format.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace tovrin_font_store::store {
namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

constexpr const char* SETTINGS_FILE = "settings.json";
constexpr const char* DAMAGED_SETTINGS_FILE = "settings.json.bad";

const tovrin_log::Logger SETTINGS_LOG{"tovrin_font_store::settings"};

bool read_user_source(const Json& v, UserSource& out) {
  if (!v.is_object()) return false;
  auto url = v.find("url");
  auto added = v.find("added_at");
  // added_at has to be an unsigned integer, so -1, 1.5 and "5" are refused.
  if (url == v.end() || added == v.end() || !url->is_string() || !added->is_number_unsigned()) return false;
  out.url = url->get<std::string>();
  out.added_at = added->get<std::uint64_t>();
  // Absent and null both mean no hash is known yet; any other type than a string fails the entry.
  // By then out is partly filled, so on false the caller has to discard it.
  if (auto sha = v.find("last_sha256"); sha != v.end() && !sha->is_null()) {
    if (!sha->is_string()) return false;
    out.last_sha256 = sha->get<std::string>();
  }
  return true;
}

// What is kept of a damaged file: all of one the reader could have taken, the head of a longer one.
// A sparse file or a link to an endless one (/proc/self/pagemap) would otherwise fill the disk.
constexpr std::uint64_t KEPT_ASIDE_BYTES = MAX_SETTINGS_BYTES;

// Copies the damaged file, up to KEPT_ASIDE_BYTES, into a file of its own, new under a temporary
// name, and renames that over `aside`: whatever is at `aside` (a link, a second name of a file
// elsewhere) is replaced, never opened, so nothing outside the store is written. True when the
// file went on past what was kept.
tovrin_atomic::IoResult<bool> keep_aside(const fs::path& damaged, const fs::path& folder, const fs::path& aside) {
  // Follows a link just as settings() does, so the copy is made of the same file that couldn't be
  // read.
  auto from = tovrin_atomic::open_regular(damaged, tovrin_atomic::Links::Follow);
  if (!from) return std::unexpected(std::move(from.error()));
  struct ::stat st {};
  // Asks the open descriptor, not the path, so the mode belongs to the file being copied even if
  // the name is given to another meanwhile.
  if (::fstat(from->fd(), &st) != 0) return std::unexpected(tovrin_atomic::IoError::last_os_error());
  bool cut = false;
  tovrin_atomic::core::Request request;
  request.folder = folder;
  request.target = aside;
  request.create_attempts = tovrin_atomic::TEMP_ATTEMPTS;
  request.create = [](tovrin_atomic::AtomicFs&, const fs::path& temp) -> tovrin_atomic::IoResult<tovrin_atomic::File> {
    // Fails if the temporary name is taken, even by a link. Mode 0600 keeps the copy private until
    // its contents are complete and prepare sets the final mode.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return std::unexpected(tovrin_atomic::IoError::last_os_error());
    return tovrin_atomic::File(fd);
  };
  // Streamed through a buffer rather than held whole. Reads are of whole buffers, as some files of
  // /proc take no others; a read that brings more than the bound leaves tells that the file was cut.
  request.prepare = [&](tovrin_atomic::File& to) -> tovrin_atomic::IoResult<> {
    char buffer[65536];
    std::uint64_t kept = 0;
    while (!cut) {
      const ssize_t n = ::read(from->fd(), buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return std::unexpected(tovrin_atomic::IoError::last_os_error());
      if (n == 0) break;
      // Trims a read to the room left: with 100 bytes left and 65536 read, 100 are kept and cut is
      // set. If a read fills the room exactly, cut stays false and the next read decides: 0 bytes
      // means the copy is whole, and more means keep is 0 and cut is set.
      const auto keep = std::size_t(std::min<std::uint64_t>(std::uint64_t(n), KEPT_ASIDE_BYTES - kept));
      if (auto written = tovrin_atomic::write_all(to, std::as_bytes(std::span(buffer, keep))); !written)
        return written;
      kept += keep;
      cut = keep < std::size_t(n);
    }
    // Takes over the original's read, write and execute bits; the mask leaves out set-user-ID,
    // set-group-ID and sticky.
    if (::fchmod(to.fd(), st.st_mode & 0777) != 0) return std::unexpected(tovrin_atomic::IoError::last_os_error());
    return {};
  };
  tovrin_atomic::RealFs real;
  auto kept = tovrin_atomic::core::replace(real, request, {});
  if (!kept) return std::unexpected(std::move(kept.error().error));
  // Set by prepare while replace runs, so it has its meaning only after replace has succeeded.
  return cut;
}

}  // namespace

// All or nothing: one field of the wrong type makes the whole text unreadable, while unknown keys
// of an object are ignored.
std::optional<Settings> parse_settings(std::string_view text) {
  auto tree = tovrin_json::parse(text);
  if (!tree) return std::nullopt;
  // The fields in file order; the top level may be an object or an array of them in this order.
  const Json* fields[5] = {};
  // The order is part of the format: ["on", [], null, true] turns the network on, has no sources
  // and no service, turns previews on and leaves tovrin_apps_only at its default. Reordering the
  // keys would misread such arrays.
  static constexpr const char* KEYS[5] = {"network", "user_sources", "preview_service", "previews", "tovrin_apps_only"};
  if (tree->is_object()) {
    for (int i = 0; i < 5; ++i)
      if (auto it = tree->find(KEYS[i]); it != tree->end()) fields[i] = &*it;
  } else if (tree->is_array()) {
    // A shorter array leaves the later fields null, which counts as absent; a longer one is
    // refused.
    if (tree->size() > 5) return std::nullopt;
    for (std::size_t i = 0; i < tree->size(); ++i) fields[i] = &(*tree)[i];
  } else {
    return std::nullopt;
  }

  Settings s;
  // Null leaves network unset, so that FontStore::network can turn to its default.
  if (const Json* v = fields[0]; v && !v->is_null()) {
    if (!v->is_string()) return std::nullopt;
    const auto& word = v->get_ref<const std::string&>();
    if (word == "on")
      s.network = Network::On;
    else if (word == "off")
      s.network = Network::Off;
    else
      return std::nullopt;
  }
  if (const Json* v = fields[1]) {
    // Null isn't accepted here, nor for the two booleans below, unlike for network and
    // preview_service.
    if (!v->is_array()) return std::nullopt;
    for (const auto& e : *v) {
      UserSource source;
      if (!read_user_source(e, source)) return std::nullopt;
      s.user_sources.push_back(std::move(source));
    }
  }
  if (const Json* v = fields[2]; v && !v->is_null()) {
    if (!v->is_string()) return std::nullopt;
    s.preview_service = v->get<std::string>();
  }
  if (const Json* v = fields[3]) {
    if (!v->is_boolean()) return std::nullopt;
    s.previews = v->get<bool>();
  }
  if (const Json* v = fields[4]) {
    if (!v->is_boolean()) return std::nullopt;
    s.tovrin_apps_only = v->get<bool>();
  }
  return s;
}

std::expected<std::string, std::string> settings_json(const Settings& settings) {
  nlohmann::ordered_json o = nlohmann::ordered_json::object();
  // Left out when unset, so that the default still applies when the file is read back.
  if (settings.network) o["network"] = *settings.network == Network::On ? "on" : "off";
  auto sources = nlohmann::ordered_json::array();
  for (const auto& u : settings.user_sources) {
    nlohmann::ordered_json e = nlohmann::ordered_json::object();
    e["url"] = u.url;
    e["added_at"] = u.added_at;
    e["last_sha256"] = u.last_sha256 ? nlohmann::ordered_json(*u.last_sha256) : nlohmann::ordered_json(nullptr);
    sources.push_back(std::move(e));
  }
  o["user_sources"] = std::move(sources);
  o["preview_service"] =
      settings.preview_service ? nlohmann::ordered_json(*settings.preview_service) : nlohmann::ordered_json(nullptr);
  o["previews"] = settings.previews;
  o["tovrin_apps_only"] = settings.tovrin_apps_only;
  try {
    // Strict handling throws on text that isn't valid UTF-8, which comes back as an error before
    // anything is written, where other modes would alter or drop the bad bytes.
    return o.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::strict);
  } catch (const nlohmann::json::exception& e) {
    return std::unexpected(std::string(e.what()));
  }
}

Settings FontStore::settings() const {
  Settings damaged;
  // Off, not unset, so that network() doesn't fall back on network_default while the user's choice
  // can't be read.
  damaged.network = Network::Off;
  damaged.unreadable = true;
  const fs::path path = root / SETTINGS_FILE;
  auto bytes = tovrin_atomic::read_regular(path, MAX_SETTINGS_BYTES, tovrin_atomic::Links::Follow);
  // Only a missing file counts as a fresh start; any other read error is treated as damage, so
  // change_settings keeps a copy before writing.
  if (!bytes) return bytes.error().kind == tovrin_atomic::ErrorKind::NotFound ? Settings{} : damaged;
  auto parsed = parse_settings(*bytes);
  return parsed ? *parsed : damaged;
}

bool FontStore::network() const {
  if (auto n = settings().network) return *n == Network::On;
  return network_default.value_or(false);
}

std::pair<std::optional<std::string>, PreviewServiceOrigin> FontStore::preview_service_and_source() const {
  const char* env = std::getenv("TOVRIN_FONT_PREVIEW_URL");
  // A value that is blank or not valid UTF-8 counts as unset. Any other decides alone: if it can't
  // be normalised the answer is no service, and the settings aren't consulted.
  if (env != nullptr && tovrin_i18n::utf8::valid(env) && !trim_white_space(env).empty()) {
    if (auto url = normalize_service_url(env)) return {std::move(url), PreviewServiceOrigin::FromEnvironment};
    return {std::nullopt, PreviewServiceOrigin::NoService};
  }
  const Settings s = settings();
  if (s.preview_service)
    if (auto url = normalize_service_url(*s.preview_service))
      return {std::move(url), PreviewServiceOrigin::FromSettings};
  // With an unreadable file the default isn't used, since the user may have chosen otherwise.
  if (!s.unreadable && default_preview_service)
    if (auto url = normalize_service_url(*default_preview_service))
      return {std::move(url), PreviewServiceOrigin::FromDefault};
  return {std::nullopt, PreviewServiceOrigin::NoService};
}

// Takes no lock itself; change_settings holds one around the read, the change and this write.
Result<> FontStore::write_settings(const Settings& settings) const {
  auto text = settings_json(settings);
  if (!text)
    return std::unexpected(Error::io("saving the setting",
                                     tovrin_atomic::IoError::with_kind(tovrin_atomic::ErrorKind::Other, text.error())));
  return write_file(SETTINGS_FILE, *text);
}

Result<> FontStore::change_settings(const std::function<void(Settings&)>& change) const {
  auto held = lock();
  if (!held) return std::unexpected(std::move(held.error()));
  // Read under the lock, so a change written by the previous holder is included and not
  // overwritten.
  Settings s = settings();
  if (s.unreadable) {
    // The rewrite keeps only the defaults and this one change: what the user had is kept aside
    // first, and without a copy nothing is written.
    const fs::path damaged = root / SETTINGS_FILE, aside = root / DAMAGED_SETTINGS_FILE;
    auto kept = keep_aside(damaged, root, aside);
    if (!kept)
      return std::unexpected(
          Error::io(fmt::format("keeping a copy of the unreadable {}", SETTINGS_FILE), std::move(kept.error())));
    if (*kept)
      SETTINGS_LOG.warn("{} couldn't be read: its first {} bytes were kept as {} before it was written anew",
                        damaged.string(), KEPT_ASIDE_BYTES, aside.string());
    else
      SETTINGS_LOG.warn("{} couldn't be read: a copy was kept as {} before it was written anew", damaged.string(),
                        aside.string());
  }
  // After a damaged file s still has the network off, which is then written out as "off", so it
  // stays off unless this change turns it on.
  change(s);
  return write_settings(s);
}

Result<> FontStore::enable_network() const {
  if (for_app) return std::unexpected(Error::user_only());
  return change_settings([](Settings& s) { s.network = Network::On; });
}

// Has no for_app check, so an app can turn the network off but can't turn it back on through
// enable_network.
Result<> FontStore::disable_network() const {
  return change_settings([](Settings& s) { s.network = Network::Off; });
}

Result<> FontStore::set_previews_enabled(bool on) const {
  if (for_app) return std::unexpected(Error::user_only());
  return change_settings([on](Settings& s) { s.previews = on; });
}

Result<> FontStore::set_tovrin_apps_only(bool on) const {
  if (for_app) return std::unexpected(Error::user_only());
  return change_settings([on](Settings& s) { s.tovrin_apps_only = on; });
}

// No address clears the stored one. A given address is normalised before change_settings is
// called, so a bad one leaves the file alone.
Result<> FontStore::set_preview_service(const std::optional<std::string>& address) const {
  if (for_app) return std::unexpected(Error::user_only());
  std::optional<std::string> stored;
  if (address) {
    stored = normalize_service_url(*address);
    if (!stored) return std::unexpected(Error::bad_service_url(trim_white_space(*address)));
  }
  return change_settings([&](Settings& s) { s.preview_service = stored; });
}

Result<> FontStore::add_user_source(std::string_view address) const {
  if (for_app) return std::unexpected(Error::user_only());
  // The trimmed form is what gets stored, compared and hashed for the cache name, so
  // remove_user_source needs that same form.
  std::string url = trim_white_space(address);
  if (!source::is_source_url(url)) return std::unexpected(Error::not_https(url));
  const std::uint64_t added_at = now_s();
  return change_settings([&](Settings& s) {
    // Adding a known url leaves its entry alone, with its first added_at and its last_sha256.
    for (const auto& u : s.user_sources)
      if (u.url == url) return;
    if (s.user_sources.size() >= MAX_USER_SOURCES) return;
    s.user_sources.push_back(UserSource{url, std::nullopt, added_at});
  });
}

Result<> FontStore::remove_user_source(std::string_view address) const {
  auto written = change_settings(
      [&](Settings& s) { std::erase_if(s.user_sources, [&](const UserSource& u) { return u.url == address; }); });
  // The cache goes only once the settings are written; the other way round, a failed write would
  // leave a listed source without its cache. An error in removing it is ignored, as the source is
  // already off the list.
  if (written) {
    std::error_code ec;
    fs::remove(user_cache(address), ec);
  }
  return written;
}

fs::path FontStore::user_cache(std::string_view address) const {
  // Hashing gives a fixed-length name free of the slashes in the address: "user-" and 16 hex
  // digits. Another spelling of the same address gives another path.
  return root / "indexes" / ("user-" + verify::sha256_hex(address).substr(0, 16));
}

}  // namespace tovrin_font_store::store

namespace tovrin_font_store::store::sources {

std::expected<index::Index, index::IndexError> user_index(std::string_view bytes, const UserSource& source) {
  auto parsed = index::Index::from_user_bytes(bytes, source.url);
  if (!parsed) return parsed;
  // Without a stored hash, as on a first fetch, nothing is marked. A differing hash marks all
  // sources of the index as changed but still returns it, leaving the decision to the caller.
  if (source.last_sha256 && *source.last_sha256 != verify::sha256_hex(bytes))
    for (auto& s : parsed->sources) s.changed = true;
  return parsed;
}

}  // namespace tovrin_font_store::store::sources
