/*
 * Downloads a file to a target path, resuming where an earlier call stopped, and accepts it only
 * when its SHA-256 matches the expected digest. Bytes go to a part file beside the target: `judge`
 * decides from the answer's head whether to append, restart or give up, and the body callback
 * writes and hashes the blocks. An inner loop repeats attempts with growing waits; an outer loop
 * checks the digest and allows one fresh start before a rename puts the file in place.
 * `clean_downloads` removes leftovers by age and depends on the names `part_path` builds.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <system_error>

#include <fmt/format.h>

#include "internal/transport.hpp"
#include "palevo_launcher_native/http.hpp"
#include "palevo_launcher_native/process.hpp"
#include "tovrin_atomic/io.hpp"
#include "tovrin_log/log.hpp"
#include "tovrin_update/sha256.hpp"
#include <tovrin_i18n/utf8.hpp>

namespace palevo_launcher_native::http {
namespace {

namespace fs = std::filesystem;
const tovrin_log::Logger LOG{"palevo_launcher_native::http"};

std::string errno_text(int e) { return std::system_category().message(e); }

// Changes ASCII letters only, so the result doesn't depend on the locale.
std::string lower(std::string_view s) {
  std::string out(s);
  for (auto& c : out) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return out;
}

std::string_view trim(std::string_view s) {
  const auto ws = " \t\r\n\f\v";
  auto b = s.find_first_not_of(ws);
  if (b == std::string_view::npos) return {};
  return s.substr(b, s.find_last_not_of(ws) - b + 1);
}

// A missing file counts as 0 bytes, so callers treat "no part file" and "empty part file" alike.
std::uint64_t file_length(const fs::path& p) {
  struct stat st{};
  if (::stat(p.c_str(), &st) != 0) return 0;
  return static_cast<std::uint64_t>(st.st_size);
}

bool digest_equal(std::string_view a, std::string_view b) { return a.size() == b.size() && lower(a) == lower(b); }

// The start offset and total of a "content-range" answer; the total is none for "*".
std::optional<std::pair<std::uint64_t, std::optional<std::uint64_t>>> content_range(std::string_view v) {
  v = trim(v);
  if (!v.starts_with("bytes ")) return std::nullopt;
  v.remove_prefix(6);
  auto dash = v.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  auto start = parse_unsigned(trim(v.substr(0, dash)));
  auto slash = v.find('/', dash);
  if (!start || slash == std::string_view::npos) return std::nullopt;
  auto total_text = trim(v.substr(slash + 1));
  if (total_text == "*") return std::pair{*start, std::optional<std::uint64_t>{}};
  auto total = parse_unsigned(total_text);
  if (!total) return std::nullopt;
  return std::pair{*start, std::optional<std::uint64_t>{*total}};
}

// How one attempt ended. Complete only means there is nothing more to fetch, and the digest check
// still follows. Retry waits and tries again, Fatal ends the call but leaves the part file, and
// Stopped carries the text from `stop_text` in `error`.
enum class Outcome { Complete, Fatal, Retry, Stopped };
struct AttemptResult {
  Outcome outcome;
  std::string error;
  bool progress = false;
};

// A redirect that `send` refused is final: the same redirect would come on every attempt, and the
// user is told why instead of seeing the download pause.
std::optional<std::string> refused_redirect(const SendError& e) {
  switch (e.kind) {
    // A transport error is not final: with no text from here, the caller turns it into a Retry.
    case SendError::Kind::Transport: return std::nullopt;
    case SendError::Kind::RedirectLoop:
      return fmt::format("the download was redirected more than {} times, so it wasn't fetched", MAX_REDIRECTS);
    case SendError::Kind::InsecureRedirect:
      if (scheme(e.target) == "http")
        return fmt::format("the download led to plain HTTP at {}, so it wasn't fetched", host(e.target));
      return fmt::format("the download was redirected to a {}: address, so it wasn't fetched", scheme(e.target));
  }
  return std::nullopt;
}

// The `stopped` lambda in `download` compares this text with "cancelled" to decide whether the
// part file is deleted, so the two must change together.
std::optional<std::string> stop_text(const StopFlag& stop) {
  auto s = stop.state();
  if (s == STOP_CANCEL) return "cancelled";
  if (s == STOP_PAUSE) return "paused";
  return std::nullopt;
}

// Why the rest of a download (`total` bytes, `have` of them already kept) can't fit on the file
// system of `folder`; none when it fits or the free space can't be read.
std::optional<std::string> no_room(const fs::path& folder, std::uint64_t total, std::uint64_t have) {
  // Also the way out when no size is listed: a total of 0 never exceeds `have`, so the question is
  // asked again once the answer states a length.
  if (total <= have) return std::nullopt;
  struct statvfs v{};
  if (::statvfs(folder.c_str(), &v) != 0) return std::nullopt;
  // `f_bavail` counts the blocks open to ordinary users, in units of `f_frsize`; blocks reserved
  // for root are left out.
  const auto room = static_cast<std::uint64_t>(v.f_bavail) * v.f_frsize;
  if (room >= total - have) return std::nullopt;
  return fmt::format("there isn't room for the download: it needs {} more bytes, and the disk holding {} has {} free",
                     total - have, folder.string(), room);
}

}  // namespace

// "app.bin" with size 1000 becomes "app.bin.1000.part" in the same folder. The size in the name
// keeps a release of another size from resuming these bytes, and the shared folder lets the
// finished part be renamed onto the target. `clean_downloads` parses this form.
fs::path part_path(const fs::path& target, std::uint64_t expected_size) {
  return target.parent_path() / fmt::format("{}.{}.part", target.filename().string(), expected_size);
}

std::optional<std::uint64_t> partial_bytes(const fs::path& target, std::uint64_t expected_size) {
  struct stat st{};
  if (::stat(part_path(target, expected_size).c_str(), &st) != 0 || st.st_size <= 0) return std::nullopt;
  return static_cast<std::uint64_t>(st.st_size);
}

// Removes both the unfinished and the finished file. Errors are dropped, and a file that doesn't
// exist is not an error.
void discard(const fs::path& target, std::uint64_t expected_size) {
  std::error_code ec;
  fs::remove(part_path(target, expected_size), ec);
  fs::remove(target, ec);
}

std::string hex(std::string_view bytes) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  // The unsigned type matters: a plain char of 0x80 or more could be negative and index outside
  // `digits`.
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

std::expected<std::string, Error> sha256_file(const fs::path& path) {
  auto digest = tovrin_update::sha256::file(path);
  if (!digest) return std::unexpected(Error(ErrorKind::File, std::move(digest.error().text)));
  return std::move(*digest);
}

// An `expected_size` of 0 means the release lists no size, and the answer's stated length is used
// instead. Cancelling deletes the part file, while Paused and Failed leave it for a later call to
// resume. Progress is reported through the callback on the calling path, including a Retrying
// state before each wait.
std::expected<void, Error> Http::download(const std::string& url_in, const fs::path& target,
                                          std::uint64_t expected_size, std::string_view expected_sha256,
                                          const StopFlag& stop,
                                          const std::function<void(const Transfer&)>& progress) const {
  std::error_code ec;
  const fs::path parent = target.parent_path();
  if (!parent.empty()) {
    fs::create_directories(parent, ec);
    if (ec)
      return std::unexpected(
          Error(ErrorKind::File, fmt::format("couldn't create {} ({})", parent.string(), ec.message())));
  }
  struct stat st{};
  if (::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    const tovrin_atomic::File f{::open(target.c_str(), O_WRONLY | O_CLOEXEC)};
    // Sets the modification time to now before the long read, so `clean_downloads` sees a reused
    // file as fresh. A target that can't be touched or has another digest is downloaded again, and
    // stays in place until the final rename replaces it.
    if (f.is_open() && ::futimens(f.fd(), nullptr) == 0) {
      auto digest = sha256_file(target);
      if (digest && digest_equal(*digest, expected_sha256)) {
        progress(transfer::Progress{expected_size, expected_size});
        return {};
      }
    }
  }
  const fs::path part = part_path(target, expected_size);
  auto cancelled = [&]() -> std::expected<void, Error> {
    std::error_code e;
    fs::remove(part, e);
    return std::unexpected(Error(ErrorKind::Cancelled, "cancelled"));
  };
  auto stopped = [&](std::string s) -> std::expected<void, Error> {
    if (s == "cancelled") return cancelled();
    return std::unexpected(Error(ErrorKind::Paused, std::move(s)));
  };
  bool checksum_retry = false;
  // The part file's digest as it grows; a kept part from an earlier run is read once, before its
  // download goes on.
  tovrin_update::sha256::Running hash;

  for (;;) {  // a pass
    int without_progress = 0;
    bool first = true;
    auto pause = std::chrono::milliseconds(30'000);
    // The most bytes the partial file has held in this pass: an answer that restarts from zero
    // counts as progress only when it gets further than that.
    std::uint64_t high_water = file_length(part);
    bool verify = false;

    // Leaves with a part file ready for the digest check, either through `verify` or through the
    // break for a part that already has the listed size.
    while (!verify) {
      if (auto s = stop_text(stop)) return stopped(*s);
      std::uint64_t have = file_length(part);
      if (!first) {
        progress(transfer::Retrying{have, expected_size});
        auto left = pause;
        // Sleeps in steps of at most 100 ms, so a pause or cancel is noticed soon even in a 30
        // second wait.
        while (left.count() > 0) {
          if (auto s = stop_text(stop)) return stopped(*s);
          auto step = std::min(left, std::chrono::milliseconds(100));
          sleep_(step);
          left -= step;
        }
        have = file_length(part);
      }
      first = false;
      if (expected_size != 0 && have == expected_size) break;
      // A part longer than the listed size can't be a prefix of the file. It is dropped, and
      // setting `first` again skips the wait before the new start.
      if (expected_size != 0 && have > expected_size) {
        std::error_code e;
        fs::remove(part, e);
        if (e)
          return std::unexpected(Error(ErrorKind::File, fmt::format("couldn't save the download ({})", e.message())));
        first = true;
        high_water = 0;
        continue;
      }

      // A listed size is known before the request: a disk without room refuses it before it starts.
      if (auto why = no_room(part.parent_path(), expected_size, have))
        return std::unexpected(Error(ErrorKind::File, std::move(*why)));

      // The hash must cover exactly the bytes already in the part file before more are appended.
      // With 500 bytes kept from an earlier run and a fresh hash of length 0, those 500 are read
      // here; on later attempts the lengths normally agree and nothing is read again.
      if (hash.length() != have) {
        if (auto kept = hash.restart_from(part, have); !kept)
          return std::unexpected(Error(ErrorKind::File, std::move(kept.error().text)));
      }
      auto [url, agent] = request(url_in, is_loopback(url_in) ? loopback_transfer_.get() : transfer_.get());
      Request req;
      // Offsets, lengths and the digest all refer to the bytes of the published file, so no
      // compression is asked for and none is undone.
      req.decode = false;
      req.headers = {{"Accept-Encoding", "identity"}};
      const bool ranged = have > 0;
      if (ranged) req.headers.emplace_back("Range", fmt::format("bytes={}-", have));

      AttemptResult result{Outcome::Retry, {}};
      bool judged = false;
      tovrin_atomic::File out;
      std::uint64_t received = 0, start_count = 0, total = 0, cap = 0, limit = 0;
      // Runs once per attempt, before any body byte is written. True means `out` is open and the
      // counters are set; false means `result` already says how the attempt ended.
      auto judge = [&](const Answer& a) -> bool {
        judged = true;
        const long s = a.status;
        if (s == 401 || s == 403) {
          result = {Outcome::Retry, fmt::format("the server refused the download (HTTP {})", s)};
          return false;
        }
        if (s == 404 || s == 410) {
          result = {Outcome::Fatal, "the file is no longer on the release page"};
          return false;
        }
        // The range started at or past the end, which happens when a part file of unlisted size is
        // already whole. The digest then decides.
        if (s == 416 && ranged) {
          result = {Outcome::Complete, {}};
          return false;
        }
        if (s != 200 && s != 206) {
          result = {Outcome::Retry, fmt::format("HTTP {}", s)};
          return false;
        }
        std::uint64_t start = 0;
        // A 200 carries the whole file, so its Content-Length is the total. For a 206 that header
        // would cover only the rest, so the total comes from Content-Range: with 500 of 1000 bytes
        // kept it is 1000, not 500.
        if (s == 200) {
          total = expected_size;
          if (auto cl = content_length_text(a)) {
            if (auto n = parse_unsigned(trim(*cl)); n && *n != 0) total = *n;
          }
        } else {
          auto range = a.header("content-range");
          auto parsed = range ? content_range(*range) : std::nullopt;
          if (!parsed) {
            result = {Outcome::Retry, "the server sent an unreadable partial response"};
            return false;
          }
          start = parsed->first;
          total = parsed->second.value_or(expected_size);
        }
        if (expected_size != 0 && total != expected_size) {
          result = {Outcome::Fatal,
                    fmt::format("the server offered {} bytes, but the release lists {}", total, expected_size)};
          return false;
        }
        // Without a listed size the answer's own length bounds the download, within a cap; an
        // answer that states none is not taken (the published digest still judges the bytes).
        if (total == 0) {
          result = {Outcome::Fatal, std::string(NO_STATED_LENGTH)};
          return false;
        }
        if (expected_size == 0 && total > UNLISTED_SIZE_CAP) {
          result = {Outcome::Fatal, fmt::format("the server offered {} bytes, more than the {} a download may take "
                                                "when the release lists no size",
                                                total, UNLISTED_SIZE_CAP)};
          return false;
        }
        if (auto enc = a.header("content-encoding"); enc && lower(*enc) != "identity") {
          result = {Outcome::Fatal, fmt::format("unexpected Content-Encoding '{}' on binary artifact download",
                                                visible_ascii(*enc) ? *enc : std::string{})};
          return false;
        }
        cap = total;
        const bool appending = s == 206 && ranged && start == have;
        // The check before the request had no size to work with. Kept bytes count as room already
        // used only if they are appended to, because a restart truncates them.
        if (expected_size == 0)
          if (auto why = no_room(part.parent_path(), total, appending ? have : 0)) {
            result = {Outcome::Fatal, std::move(*why)};
            return false;
          }
        if (appending) {
          // Possible only without a listed size, since a longer part was removed earlier when the
          // size is known. It also keeps `cap - received` below from wrapping around.
          if (cap < have) {
            result = {Outcome::Fatal, fmt::format("the download exceeds the permitted size of {} bytes", cap)};
            return false;
          }
          out = tovrin_atomic::File(::open(part.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
          received = have;
        } else {
          out = tovrin_atomic::File(::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
          received = 0;
          // Goes with O_TRUNC: the file starts again at zero bytes, and the hash has to do the
          // same.
          hash.reset();
        }
        if (!out.is_open()) {
          result = {Outcome::Fatal, fmt::format("couldn't save the download ({})", errno_text(errno))};
          return false;
        }
        start_count = received;
        limit = (cap - received) + BODY_SLACK;
        progress(transfer::Progress{received, total});
        return true;
      };
      bool writing = false;
      std::uint64_t read_in_attempt = 0;
      req.on_body = [&](const Answer& a, std::string_view block) -> bool {
        if (!judged) {
          writing = judge(a);
          if (!writing) return false;
        }
        if (auto s = stop_text(stop)) {
          result = {Outcome::Stopped, *s};
          return false;
        }
        read_in_attempt += block.size();
        // Checked before the write, so the part file never grows past `cap`: with a cap of 1000
        // and 900 received, a block of 200 is refused whole.
        if (read_in_attempt > limit || received + block.size() > cap) {
          result = {Outcome::Fatal, fmt::format("the server sent more than the permitted size of {} bytes", cap)};
          return false;
        }
        // `write` may take only a part of the block or be interrupted by a signal. Only the bytes
        // it reports as written are hashed, which keeps the hash length equal to the file length
        // for the digest step.
        while (!block.empty()) {
          ssize_t n = ::write(out.fd(), block.data(), block.size());
          if (n < 0 && errno == EINTR) continue;
          if (n <= 0) {
            result = {Outcome::Fatal, fmt::format("couldn't save the download ({}). Is the disk full?",
                                                  n < 0 ? errno_text(errno) : "nothing was written")};
            return false;
          }
          hash.add(block.substr(0, static_cast<std::size_t>(n)));
          received += static_cast<std::uint64_t>(n);
          block.remove_prefix(static_cast<std::size_t>(n));
        }
        progress(transfer::Progress{received, total});
        return true;
      };
      auto answer = send(*agent, url, req);
      if (!answer) {
        result = refused_redirect(answer.error())
                     .transform([](std::string why) { return AttemptResult{Outcome::Fatal, std::move(why)}; })
                     .value_or(AttemptResult{Outcome::Retry, fmt::format("couldn't connect: {}", answer.error().message)});
      } else if (!judged) {
        if (judge(*answer)) writing = true;  // a head with an empty body
      }
      // The untouched starting value, Retry without a text, means that neither `judge` nor the
      // body callback ended the attempt. How the body ended now decides.
      if (answer && writing && result.outcome == Outcome::Retry && result.error.empty()) {
        if (answer->read_error) {
          ::fsync(out.fd());
          result = {Outcome::Retry, fmt::format("the connection dropped: {}", *answer->read_error)};
        } else if (::fsync(out.fd()) != 0) {
          result = {Outcome::Fatal, fmt::format("couldn't save the download ({})", errno_text(errno))};
        } else if (received >= total) {
          result = {Outcome::Complete, {}};
        } else {
          result = {Outcome::Retry, fmt::format("the connection closed early ({} of {} bytes)", received, total)};
        }
      }
      // An attempt must add bytes and also pass the pass's high-water mark. If 500 bytes were kept
      // and a restart from zero breaks off at 300, that is no progress, so a server that keeps
      // restarting can't hold the loop forever.
      if (writing) result.progress = received > start_count && received > high_water;
      high_water = std::max(high_water, received);
      out.close();

      switch (result.outcome) {
        case Outcome::Complete: verify = true; break;
        case Outcome::Fatal:
          LOG.warn("download of {} failed: {}", url, result.error);
          return std::unexpected(Error(ErrorKind::Failed, result.error));
        case Outcome::Stopped: return stopped(result.error);
        case Outcome::Retry: {
          LOG.info("{}: {}; retrying", url, result.error);
          // After progress the count restarts at 1, not 0, because this attempt still ended early
          // and the next wait is computed from `without_progress - 1`.
          without_progress = result.progress ? 1 : without_progress + 1;
          if (without_progress >= NO_PROGRESS_ATTEMPTS) {
            // A stop that arrived during the last attempt goes first, so a cancel still deletes
            // the part file instead of being reported as a pause.
            if (auto s = stop_text(stop)) return stopped(*s);
            LOG.warn("{}: no progress after {} attempts; pausing", url, NO_PROGRESS_ATTEMPTS);
            return std::unexpected(Error(ErrorKind::Paused, "paused"));
          }
          // Waits double from one second: a count of 1 gives 1 s, 2 gives 2 s, 3 gives 4 s. The
          // exponent stops at 5, where 32 s is cut to 30 s.
          const int exponent = std::min(without_progress - 1, 5);
          pause = std::min(std::chrono::milliseconds(1000LL << exponent), std::chrono::milliseconds(30'000));
          break;
        }
      }
    }

    // Only a part file that was already whole when this call began is read here.
    auto digest =
        hash.length() == file_length(part) ? std::expected<std::string, Error>(hash.hex()) : sha256_file(part);
    if (digest && digest_equal(*digest, expected_sha256)) {
      // Last chance to stop before the file appears under its final name. A pause here keeps the
      // whole part file, and with a listed size the next call goes straight to the digest check.
      if (auto s = stop_text(stop)) return stopped(*s);
      std::error_code e;
      fs::rename(part, target, e);
      if (e)
        return std::unexpected(Error(ErrorKind::File, fmt::format("couldn't save the download ({})", e.message())));
      return {};
    }
    std::error_code e;
    // Wrong bytes can't be resumed, so the part goes. The first mismatch starts a second pass from
    // zero with an empty hash; the second one ends the call.
    fs::remove(part, e);
    if (checksum_retry) return std::unexpected(Error(ErrorKind::Mismatch, std::string(CHECKSUM_MISMATCH)));
    checksum_retry = true;
    hash.reset();
    LOG.warn("checksum mismatch for {}; downloading again from the start", url_in);
  }
}

// Looks at the folder's direct entries only, and does nothing if it can't be opened. Ages are in
// seconds since the last modification.
void clean_downloads(const fs::path& folder, std::int64_t part_age, std::int64_t other_age) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return;
  const std::int64_t now_s = palevo_launcher_native::now();
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const fs::path p = it->path();
    struct stat st{};
    // `lstat` doesn't follow links, so symbolic links, like folders, are left alone.
    if (::lstat(p.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    const std::int64_t mtime = st.st_mtim.tv_sec;
    // A time in the future, as after a clock change, gives no usable age, so the file stays.
    if (mtime > now_s) continue;
    const std::int64_t age = now_s - mtime;
    // Anything modified within the last minute stays whatever ages were passed in, which covers a
    // part file that is being written to right now.
    if (age < 60) continue;
    const std::string name = tovrin_i18n::utf8::lossy(p.filename().string());
    bool remove = false;
    if (name.ends_with(".part")) {
      // "app.bin.1000.part" leaves the stem "app.bin.1000" and the digits "1000", so it is a
      // resumable part and gets `part_age`. "app.part" has no number, `part_path` would not build
      // it, and it goes once it is a minute old.
      std::string_view stem(name.data(), name.size() - 5);
      auto dot = stem.rfind('.');
      auto digits = dot == std::string_view::npos ? std::string_view{} : stem.substr(dot + 1);
      const bool numbered = !digits.empty() && std::all_of(digits.begin(), digits.end(), [](char c) {
        return c >= '0' && c <= '9';
      });
      remove = numbered ? age > part_age : true;
    } else {
      remove = age > other_age;
    }
    if (remove) {
      LOG.info("removing stale download {}", p.string());
      std::error_code e;
      fs::remove(p, e);
    }
  }
}

}  // namespace palevo_launcher_native::http
