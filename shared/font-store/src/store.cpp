/*
 * Runs the on-disk font store: its lock, its cached manifest and ledger, its error texts and the
 * checks on names and service URLs. A FontStore comes from make or for_user and keeps its changing
 * state in Inner, behind one mutex per cache. The mutexes order threads within one FontStore,
 * while lock() takes a file lock that also holds between processes. Ledger readers go through
 * cached_ledger, which reads again when the file's size or time changes, and write_ledger drops
 * that cache before saving. The manifest is cached the same way under a stricter file identity.
 */
#include "tovrin_font_store/store.hpp"
#include "tovrin_font_store/ledger.hpp"

#include "language_packs.hpp"
#include "source.hpp"

#include "store_files.hpp"
#include "text.hpp"

#include <tovrin_atomic/atomic.hpp>
#include <tovrin_font_catalog/catalog.hpp>
#include <tovrin_font_catalog/env.hpp>
#include <tovrin_transport/url.hpp>
#include <tovrin_utf8/text.hpp>

#include <fmt/format.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <thread>

namespace tovrin_font_store::store {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr std::size_t MAX_SHOWN_ADDRESS = 200;

// Cuts by characters, not bytes, so a long address with multi-byte text never ends in half a
// character inside an error message.
std::string shown_address(std::string_view address) {
  return std::string(text::first_chars(address, MAX_SHOWN_ADDRESS));
}

std::string join(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) out += separator;
    out += parts[i];
  }
  return out;
}

}  // namespace

// --- files

std::optional<std::string> read_small_file(const fs::path& path, std::uint64_t limit, tovrin_atomic::Links links) {
  // Every kind of failure becomes nullopt here, so a caller can't tell a missing file from an
  // oversized or refused one.
  auto bytes = tovrin_atomic::read_regular(path, limit, links);
  if (!bytes) return std::nullopt;
  return std::move(*bytes);
}

// Trims whole decoded characters from both ends. For the bytes 20 61 C2 A0 (space, "a", no-break
// space) begin moves to 1, then end moves from 4 to 2, leaving "a". Text of nothing but white
// space gives an empty string.
std::string trim_white_space(std::string_view s) {
  std::size_t begin = 0;
  while (begin < s.size()) {
    std::size_t i = begin;
    if (!text::is_white_space(text::next(s, i))) break;
    begin = i;
  }
  std::size_t end = s.size();
  while (end > begin) {
    // Step back to the start of the last character.
    const std::size_t start = begin + tovrin_utf8::boundary_at_or_before(s.substr(begin), end - 1 - begin);
    // Decoding again from start must land exactly on end. If it doesn't, the tail is ill-formed
    // UTF-8 and is kept as it is.
    std::size_t i = start;
    const char32_t c = text::next(s, i);
    if (i != end || !text::is_white_space(c)) break;
    end = start;
  }
  return std::string(s.substr(begin, end - begin));
}

// --- the error

Error Error::not_https(std::string_view address) { return {Kind::NotHttps, shown_address(address), {}, {}, {}}; }

Error Error::bad_service_url(std::string_view address) {
  return {Kind::BadServiceUrl, shown_address(address), {}, {}, {}};
}

// Takes the error number as an argument, so errno has to be read before any other call can
// overwrite it.
Error Error::os(std::string context, int error_number) {
  return io(std::move(context), tovrin_atomic::IoError::from_errno(error_number));
}

// The kind selects which of text, lines, conflicts and cause are read. A kind that reads cause
// must have been built with the matching type, since std::get picks it by type.
std::string Error::message() const {
  switch (kind) {
    case Kind::NetworkOff:
      return "downloading fonts is turned off";
    case Kind::UserOnly:
      return "only the user can do this, in the app";
    case Kind::NotHttps:
      return fmt::format("{} is not an https URL", text);
    case Kind::BadServiceUrl:
      return fmt::format("{} is not an https URL, or an http URL to 127.0.0.1 or [::1]", text);
    case Kind::Unavailable:
      return std::get<index::Unavailable>(cause).message();
    case Kind::Index:
      return std::get<index::IndexError>(cause).message();
    case Kind::Download:
      return fmt::format("downloading {} failed: {}", text, join(lines, "; "));
    case Kind::Rejected:
      return fmt::format("{} was rejected: {}", text, std::get<verify::VerifyError>(cause).message());
    case Kind::NotInstalled:
      return fmt::format("{} is not installed", text);
    case Kind::Cancelled:
      return "cancelled";
    case Kind::Message:
      return text;
    case Kind::NotCopied: {
      std::vector<std::string> parts;
      for (const auto& c : conflicts)
        parts.push_back(c.name ? fmt::format("{} already has the name {}", c.path.string(), *c.name)
                               : fmt::format("{} is in the way", c.path.string()));
      return fmt::format("the family can't be copied into your fonts folder: {}", join(parts, "; "));
    }
    case Kind::LedgerUnusable:
      return fmt::format(
          "the record of fonts copied into your fonts folder (os-fonts.json in the font store) can't be used: {}",
          text);
    case Kind::Io:
      return fmt::format("{}: {}", text, std::get<tovrin_atomic::IoError>(cause).message);
  }
  return text;
}

// --- names

bool safe_file_name(std::string_view name) {
  // Refusing a leading dot rules out "..", and also names such as ".lock" and ".staging" that the
  // store uses itself. The limit of 200 counts bytes, and the set below has no slash, so a name
  // that passes is a single path component.
  if (name.empty() || name.size() > 200 || name.front() == '.' || name.back() == '.') return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("+,-.[]_").find(c) != std::string_view::npos;
  });
}

// Returns the trimmed URL without trailing slashes, or nullopt when it isn't acceptable. The
// scheme is compared case-sensitively, so an upper-case one is refused.
std::optional<std::string> normalize_service_url(std::string_view given) {
  std::string s = trim_white_space(given);
  while (!s.empty() && s.back() == '/') s.pop_back();
  if (s.empty() || s.size() > 2000) return std::nullopt;
  for (std::size_t i = 0; i < s.size();) {
    const char32_t c = text::next(s, i);
    if (text::is_control(c) || text::is_white_space(c) || c == '\\') return std::nullopt;
  }
  // Remembered because it decides two things later: where the authority starts and whether the
  // loopback rule applies.
  const bool https = s.starts_with("https://");
  if (!https && !s.starts_with("http://")) return std::nullopt;
  // The authority right after the "//": libcurl reads one past more slashes too, but no one writes that.
  const std::string_view authority = tovrin_transport::url::split(s).authority;
  if (authority.empty() || s[https ? 8 : 7] == '/' || authority.find('@') != std::string_view::npos)
    return std::nullopt;
  // Without a query or fragment, the accepted text is just scheme, authority and path.
  if (s.find_first_of("#?") != std::string::npos) return std::nullopt;
  // Plain HTTP only where the client sends it: a loopback service (the preview service's own tests, or one
  // run beside the launcher).
  if (https || tovrin_transport::url::is_loopback(s)) return s;
  return std::nullopt;
}

// --- the handle

struct FontStore::Inner {
  // How long lock() keeps trying before it gives up. With zero it still tries once.
  std::chrono::milliseconds lock_wait;
  // Replaces the system clock when set; an empty function means real time.
  std::function<std::uint64_t()> now_s;
  // The language-pack clean-up's rotation; only touched while the store lock is held.
  std::mutex cursor_mutex;
  language_packs::removal::Cursor removal_cursor;
  // What cached_ledger compares to decide whether its copy is current. A missing file has size 0
  // and no time, which differs from an empty file that has a time.
  struct Stamp {
    std::uint64_t size = 0;
    std::optional<std::pair<std::int64_t, std::int64_t>> time;
    bool operator==(const Stamp&) const = default;
  };
  // Guards the stamp and the cached ledger together, since the stamp only has meaning for the
  // ledger it was taken with.
  std::mutex ledger_mutex;
  Stamp ledger_stamp;
  std::shared_ptr<const os_fonts::Ledger> ledger_cache;
  // Which file the cached manifest was read from; all zero when there was none.
  struct FileId {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t mtime_s = 0;
    std::int64_t mtime_ns = 0;
    std::int64_t ctime_s = 0;
    std::int64_t ctime_ns = 0;
    // All seven fields must match. The change time catches a rewrite that kept the size and put
    // the modification time back.
    bool operator==(const FileId&) const = default;
  };
  // Guards manifest_id and manifest_cache as a pair.
  std::mutex manifest_mutex;
  FileId manifest_id;
  std::shared_ptr<const Manifest> manifest_cache;
};

// os_folder starts as a text saying why there is no folder; for_user replaces it with what the
// environment yields.
FontStore::FontStore(fs::path root_, bool for_app_, StoreOptions options)
    : root(std::move(root_)),
      os_folder(std::string("no user font folder was given")),
      for_app(for_app_),
      client_(http::Client::build(15s, 30s, 600s, true, options.http)),
      inner_(std::make_unique<Inner>()) {
  inner_->lock_wait = options.lock_wait;
  inner_->now_s = std::move(options.now_s);
}

// Defaulted here, after Inner is defined, because destroying it needs the complete type. A
// moved-from store has no Inner left, so it may only be assigned to or destroyed.
FontStore::FontStore(FontStore&&) noexcept = default;
FontStore& FontStore::operator=(FontStore&&) noexcept = default;
FontStore::~FontStore() = default;

FontStore FontStore::make(fs::path root, bool for_app, StoreOptions options) {
  return FontStore(std::move(root), for_app, std::move(options));
}

// Returns nullopt when the environment gives no store folder. The store is made with for_app
// false.
std::optional<FontStore> FontStore::for_user(const tovrin_font_catalog::env::FontEnv& env, StoreOptions options) {
  auto folder = tovrin_font_catalog::env::font_store_dir(env);
  if (!folder) return std::nullopt;
  FontStore store(std::move(*folder), false, std::move(options));
  store.os_folder = os_fonts::OsFontFolder::for_env(env);
  return store;
}

std::uint64_t FontStore::now_s() const {
  if (inner_->now_s) return inner_->now_s();
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  // A clock set before 1970 gives 0 instead of wrapping round to a huge unsigned number.
  return since.count() < 0 ? 0 : std::uint64_t(std::chrono::duration_cast<std::chrono::seconds>(since).count());
}

// Creates the store folder if needed, then polls for an exclusive flock on ".lock" until lock_wait
// runs out. Each call opens the file anew, so two threads of one process exclude each other as
// well, and a thread that already holds the lock would wait for itself and time out.
Result<Lock> FontStore::lock() const {
  std::error_code ec;
  fs::create_directories(root, ec);
  if (ec) return std::unexpected(Error::os("creating the font store folder", ec.value()));

  // Neither a link (which could make a file outside the store) nor a FIFO (whose open would wait).
  const int fd = ::open((root / ".lock").c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) return std::unexpected(Error::os("locking the font store", errno));
  // Owns the descriptor from here on, so the early returns below close it.
  tovrin_atomic::File file(fd);
  if (struct ::stat st {}; ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
    return std::unexpected(Error::os("locking the font store", EINVAL));

  // The suite apps share the store, so a holder elsewhere must not freeze the caller for good.
  const auto deadline = std::chrono::steady_clock::now() + inner_->lock_wait;
  // Doubles after each failed try up to a ceiling: 2, 4, 8, 16, 32, then 50 ms from there on.
  std::chrono::milliseconds pause = 2ms;
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) break;
    // Saved at once, because later calls may change errno.
    const int error = errno;
    if (error == EINTR) continue;
    if (error != EWOULDBLOCK) return std::unexpected(Error::os("locking the font store", error));
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline)
      return std::unexpected(Error::io(
          "locking the font store",
          tovrin_atomic::IoError::with_kind(
              tovrin_atomic::ErrorKind::TimedOut,
              fmt::format("another app or task kept the font store busy for more than {:g} seconds; try again",
                          double(inner_->lock_wait.count()) / 1000.0))));
    // Never sleeps past the deadline, and the loop then tries once more before it reports the
    // timeout.
    std::this_thread::sleep_for(std::min<std::chrono::nanoseconds>(pause, deadline - now));
    pause = std::min(pause * 2, 50ms);
  }
  // Runs while the flock is held but before the caller gets it, so the clean-up can't overlap with
  // another holder's work.
  clean_up_language_packs();
  // The flock belongs to the open file and ends when that is closed, so the Lock must live as long
  // as the work it protects.
  return Lock(std::move(file));
}

void FontStore::clean_up_language_packs() const {
  std::lock_guard guard(inner_->cursor_mutex);
  language_packs::removal::clean_up(root, inner_->removal_cursor);
}

// Doesn't take the store lock itself. A caller that reads, changes and saves a file needs to hold
// the lock around all three steps.
Result<> FontStore::write_file(std::string_view name, std::string_view bytes) const {
  std::error_code ec;
  fs::create_directories(root, ec);
  if (ec) return std::unexpected(Error::os("creating the font store folder", ec.value()));
  tovrin_atomic::RealFs real;
  auto written =
      tovrin_atomic::atomic_write_custom(real, 0, 0, root / name, std::as_bytes(std::span(bytes.data(), bytes.size())));
  if (!written) return std::unexpected(Error::io(fmt::format("saving {}", name), std::move(written.error())));
  return {};
}

// Only a missing file counts as an empty ledger. Other failures are returned as errors, so an
// unreadable record can't pass for one that lists nothing.
Result<os_fonts::Ledger> FontStore::read_ledger(const fs::path& root) {
  const fs::path path = root / os_fonts::LEDGER_FILE;
  const std::string context = fmt::format("reading {}", path.string());
  struct ::stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return os_fonts::Ledger{};
    return std::unexpected(Error::os(context, errno));
  }
  if (std::uint64_t(st.st_size) > os_fonts::MAX_LEDGER_BYTES)
    return std::unexpected(
        Error::ledger_unusable(fmt::format("it is larger than {} bytes", os_fonts::MAX_LEDGER_BYTES)));
  std::string bytes;
  {
    auto file = tovrin_atomic::open_regular(path, tovrin_atomic::Links::Refuse);
    // An os_error of 0 means the open was refused without a system error, so there is no errno to
    // report.
    if (!file && file.error().os_error == 0) return std::unexpected(Error::ledger_unusable("it is not a regular file"));
    if (!file) return std::unexpected(Error::os(context, file.error().os_error));
    const int fd = file->fd();
    char buffer[65536];
    for (;;) {
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return std::unexpected(Error::os(context, errno));
      if (n == 0) break;
      bytes.append(buffer, std::size_t(n));
      // Checked again while reading because the file may have grown since stat. The buffer can
      // exceed the limit by at most one 65536-byte chunk.
      if (bytes.size() > os_fonts::MAX_LEDGER_BYTES)
        return std::unexpected(
            Error::ledger_unusable(fmt::format("it is larger than {} bytes", os_fonts::MAX_LEDGER_BYTES)));
    }
  }
  auto ledger = os_fonts::parse_ledger(bytes);
  if (!ledger) return std::unexpected(Error::ledger_unusable(std::move(ledger.error())));
  if (ledger->version != 1)
    return std::unexpected(Error::ledger_unusable(
        fmt::format("it is version {}, and this app reads version {}", ledger->version, 1)));
  return std::move(*ledger);
}

Result<> FontStore::write_ledger(const std::vector<os_fonts::LedgerFamily>& families) const {
  // The 1 is the format version, and read_ledger refuses any other, so the two places must change
  // together.
  os_fonts::Ledger ledger{1, families};
  auto text = os_fonts::ledger_json(ledger);
  if (!text)
    return std::unexpected(
        Error::io("saving the OS font ledger",
                  tovrin_atomic::IoError::with_kind(tovrin_atomic::ErrorKind::Other,
                                                    "path contains invalid UTF-8 characters")));
  {
    std::lock_guard guard(inner_->ledger_mutex);
    // The stamp is only size and time, so a rewrite of equal length within one clock tick could
    // look unchanged if the old copy stayed. The block ends before the save, so the mutex isn't
    // held during file writing.
    inner_->ledger_cache.reset();
  }
  return write_file(os_fonts::LEDGER_FILE, *text);
}

// Returns null when the ledger can't be used. That result isn't cached, so the next call tries
// again. The returned pointer stays valid after the cache moves on.
std::shared_ptr<const os_fonts::Ledger> FontStore::cached_ledger() const {
  // Taken before the read. If the file changes in between, new content is stored under the old
  // stamp, and the next call sees a difference and reads again.
  Inner::Stamp stamp;
  struct ::stat st {};
  if (::stat((root / os_fonts::LEDGER_FILE).c_str(), &st) == 0) {
    stamp.size = std::uint64_t(st.st_size);
    if (st.st_mtim.tv_nsec >= 0 && st.st_mtim.tv_nsec < 1'000'000'000)
      stamp.time = std::pair<std::int64_t, std::int64_t>(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
  }
  std::lock_guard guard(inner_->ledger_mutex);
  if (inner_->ledger_cache && inner_->ledger_stamp == stamp) return inner_->ledger_cache;
  auto ledger = read_ledger(root);
  if (!ledger) return nullptr;
  inner_->ledger_cache = std::make_shared<const os_fonts::Ledger>(std::move(*ledger));
  inner_->ledger_stamp = stamp;
  return inner_->ledger_cache;
}

// Names the installed files that have no current copy, but only for a family the ledger already
// lists; otherwise the result is empty. With A and B installed and only A recorded, it returns B.
// A comes back too once its hash changes or its copy disappears.
std::vector<std::string> FontStore::pending_files(std::string_view source, std::string_view family) const {
  const auto ledger = cached_ledger();
  if (!ledger) return {};
  const auto shared = std::find_if(ledger->families.begin(), ledger->families.end(),
                                   [&](const os_fonts::LedgerFamily& f) { return f.is(source, family); });
  if (shared == ledger->families.end()) return {};
  const auto installed = installed_family(source, family);
  if (!installed) return {};
  std::vector<std::string> pending;
  for (const auto& file : installed->files) {
    const bool copied = std::any_of(shared->files.begin(), shared->files.end(), [&](const os_fonts::LedgerFile& e) {
      struct ::stat st {};
      return e.store_file == file.name && e.sha256 == file.sha256 && ::stat(e.path.c_str(), &st) == 0;
    });
    if (!copied) pending.push_back(file.name);
  }
  return pending;
}

// Returns the first match in ledger order. When paths are given, they alone decide and the family
// name is ignored; the name is compared without case only when there are none.
std::optional<std::pair<std::string, std::string>> FontStore::available_family_holding(
    std::string_view family, const std::vector<fs::path>& paths) const {
  const auto ledger = cached_ledger();
  if (!ledger) return std::nullopt;
  for (const auto& f : ledger->families) {
    bool match = false;
    if (!paths.empty()) {
      if (!source::safe_dir(f.dir)) continue;
      const fs::path folder = root / f.dir;
      match = std::any_of(paths.begin(), paths.end(), [&](const fs::path& p) {
        // Compares component by component, so folder "x/ab" holds "x/ab/f" but not "x/abc/f". It
        // looks at the path text alone and resolves no links.
        auto [end, rest] = std::mismatch(folder.begin(), folder.end(), p.begin(), p.end());
        return end == folder.end();
      });
    } else {
      match = index::same_lowercase(f.family, family);
    }
    if (match) return std::pair(f.source, f.family);
  }
  return std::nullopt;
}

namespace {

constexpr const char* MANIFEST_NAME = "manifest.json";

}  // namespace

// Never returns null: a missing, oversized or unreadable manifest gives the shared empty one. The
// mutex is held only to look up and to store, so two threads may parse the same file at once, and
// the later store wins.
std::shared_ptr<const Manifest> FontStore::cached_manifest() const {
  static const auto EMPTY = std::make_shared<const Manifest>();
  const fs::path path = root / MANIFEST_NAME;
  // The identity comes from the open file itself, so the bytes read are never older than it.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    std::lock_guard guard(inner_->manifest_mutex);
    // Without this, the manifest of a file that can't be opened any more would stay in memory.
    inner_->manifest_cache.reset();
    return EMPTY;
  }
  tovrin_atomic::File file(fd);
  struct ::stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return EMPTY;
  const Inner::FileId id{std::uint64_t(st.st_dev), std::uint64_t(st.st_ino), std::uint64_t(st.st_size),
                         std::int64_t(st.st_mtim.tv_sec),  std::int64_t(st.st_mtim.tv_nsec),
                         std::int64_t(st.st_ctim.tv_sec),  std::int64_t(st.st_ctim.tv_nsec)};
  {
    std::lock_guard guard(inner_->manifest_mutex);
    if (inner_->manifest_cache && inner_->manifest_id == id) return inner_->manifest_cache;
  }
  if (id.size > MAX_MANIFEST_BYTES) return EMPTY;
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return EMPTY;
    if (n == 0) break;
    bytes.append(buffer, std::size_t(n));
    if (bytes.size() > MAX_MANIFEST_BYTES) return EMPTY;
  }
  auto parsed = usable_manifest(bytes);
  // An unparsable file is cached as the empty manifest too, so it isn't parsed again until its
  // identity changes.
  auto manifest = parsed ? std::make_shared<const Manifest>(std::move(*parsed)) : EMPTY;
  std::lock_guard guard(inner_->manifest_mutex);
  inner_->manifest_cache = manifest;
  inner_->manifest_id = id;
  return manifest;
}

// Makes the next cached_manifest call read the file even if its identity is unchanged. Pointers
// already handed out stay valid.
void FontStore::forget_cached_manifest() const {
  std::lock_guard guard(inner_->manifest_mutex);
  inner_->manifest_cache.reset();
}

}  // namespace tovrin_font_store::store
