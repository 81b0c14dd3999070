#include "tovrin_update/http.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <memory>
#include <mutex>

#include <fmt/format.h>
#include <tovrin_log/log.hpp>
#include <tovrin_atomic/io.hpp>
#include <tovrin_transport/transport.hpp>
#include <tovrin_transport/url.hpp>

#include "text.hpp"
#include "tovrin_update/sha256.hpp"

namespace tovrin_update::http {
namespace {

constexpr std::string_view HTTP_TARGET = "tovrin_update::http";

std::optional<std::uint64_t> decimal(std::string_view s) {
  s = text::trim(s);
  if (s.empty()) return std::nullopt;
  std::uint64_t v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc{} || end != s.data() + s.size()) return std::nullopt;
  return v;
}

bool hex_digest(std::string_view s) {
  return s.size() == 64 && std::all_of(s.begin(), s.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
         });
}

bool visible_text(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return (c >= 0x20 && c < 0x7f) || c == '\t'; });
}

Error unreadable(std::string_view why) { return Error(ErrorKind::Unreadable, fmt::format("unreadable answer ({})", why)); }

ErrorKind halted(Halt halt) { return halt == Halt::Paused ? ErrorKind::Paused : ErrorKind::Cancelled; }

Error cant_save(const std::error_code& ec) {
  return Error(ErrorKind::File, fmt::format("couldn't save the download ({})", ec.message()));
}

}  // namespace

// ---- pure helpers ----

std::filesystem::path part_path(const std::filesystem::path& destination, std::uint64_t listed_size) {
  return destination.parent_path() / fmt::format("{}.{}.part", destination.filename().string(), listed_size);
}

std::optional<std::uint64_t> partial_bytes(const std::filesystem::path& destination, std::uint64_t listed_size) {
  struct stat st {};
  if (::stat(part_path(destination, listed_size).c_str(), &st) != 0 || st.st_size <= 0) return std::nullopt;
  return static_cast<std::uint64_t>(st.st_size);
}

void discard(const std::filesystem::path& destination, std::uint64_t listed_size) {
  std::error_code ec;
  std::filesystem::remove(part_path(destination, listed_size), ec);
  std::filesystem::remove(destination, ec);
}

std::string hex(std::span<const unsigned char> bytes) {
  static constexpr char DIGITS[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (auto b : bytes) {
    out += DIGITS[b >> 4];
    out += DIGITS[b & 0xF];
  }
  return out;
}

std::expected<std::string, sha256::Error> sha256_file(const std::filesystem::path& path) { return sha256::file(path); }

// ---- the client ----

// One shared pool (connections, name lookups, TLS sessions) per connection kind, and the
// proxy in the transport's form.
struct Http::Pools {
  tovrin_transport::Pool pools[4];
  std::optional<tovrin_transport::Proxy> proxy;

  tovrin_transport::Pool* get(bool loopback, bool download) { return &pools[(loopback ? 2 : 0) + (download ? 1 : 0)]; }
};

Http::Http(std::string user_agent) : Http(Options{.user_agent = std::move(user_agent)}) {}

Http::Http(Options options) : options_(std::move(options)) {
  pools_ = std::make_shared<Pools>();
  if (options_.pick_proxy) proxy_ = options_.pick_proxy();
  if (proxy_)
    pools_->proxy = tovrin_transport::Proxy{
        .url = proxy_->url(), .user = proxy_->user, .password = proxy_->password, .bypass = proxy_->bypass};
}

// One connection kind's settings for an exchange with `url`.
tovrin_transport::Request Http::exchange(const std::string& url, bool loopback, bool download) const {
  tovrin_transport::Request r{.url = url, .user_agent = options_.user_agent};
  // Plain HTTP only on the loopback connections.
  r.protocols = loopback ? "http,https" : "https";
  if (!loopback && pools_->proxy) r.route = &*pools_->proxy;
  if (options_.ca_file) r.ca_file = &*options_.ca_file;
  r.connect_to = options_.connect_to;
  r.pool = pools_->get(loopback, download);
  return r;
}

namespace {

struct TextBody final : tovrin_transport::Listener {
  std::string body;
  bool on_body(const tovrin_transport::Head&, std::string_view block) override {
    body.append(block);
    return true;
  }
};

}  // namespace

std::expected<std::optional<std::string>, Error> Http::get_text(const std::string& first_url) const {
  namespace url_rule = tovrin_transport::url;
  std::string url = first_url;
  bool secure = false;  // an earlier hop went over https, so none after it goes without
  for (int hop = 0;; ++hop) {
    if (hop > MAX_REDIRECTS)
      return std::unexpected(Error(ErrorKind::Unreachable,
                                   fmt::format("couldn't reach {} (too many redirects)", url_rule::host(first_url))));
    // Each hop is judged by its own address: a loopback service may not lead anywhere else over plain HTTP.
    const bool loopback = !secure && url_rule::is_loopback(url);
    if (!loopback && !url_rule::is_https(url))
      return std::unexpected(Error(ErrorKind::PlainHttp, fmt::format("couldn't reach {} (refused plain HTTP to {})",
                                                                     url_rule::host(first_url), url_rule::host(url))));
    secure = !loopback;
    auto request = exchange(url, loopback, false);
    request.whole = options_.timeouts.text_total;
    if (loopback) request.connect = options_.timeouts.loopback_connect;
    request.max_body = MAX_TEXT_BYTES;
    TextBody state;
    auto out = tovrin_transport::perform(request, state);
    const long status = out.head.status;
    if (out.failure == tovrin_transport::Failure::TooLarge)
      return std::unexpected(
          Error(ErrorKind::TooLarge, fmt::format("unreadable answer (the answer is larger than {} bytes)", MAX_TEXT_BYTES)));
    if (!out.ok()) {
      if (out.head_seen) return std::unexpected(unreadable(out.words));
      return std::unexpected(
          Error(ErrorKind::Unreachable,
                fmt::format("couldn't reach {} ({})", tovrin_transport::url::host(first_url), out.words)));
    }
    if (const auto location = status >= 300 && status < 400 ? out.head.get("location") : std::nullopt) {
      auto next = url_rule::resolve(url, *location);
      if (!next)
        return std::unexpected(Error(
            ErrorKind::Unreachable,
            fmt::format("couldn't reach {} (a redirect named an unreadable location)", url_rule::host(first_url))));
      url = std::move(*next);
      continue;
    }
    if (status == 404) return std::optional<std::string>{};
    if (status != 200)
      return std::unexpected(
          Error(ErrorKind::Status, fmt::format("{} answered HTTP {}", tovrin_transport::url::host(first_url), status)));
    if (!tovrin_i18n::utf8::valid(state.body))
      return std::unexpected(unreadable("stream did not contain valid UTF-8"));
    return std::optional<std::string>(std::move(state.body));
  }
}

// ---- downloads ----

namespace {

std::uint64_t file_length(const std::filesystem::path& p) {
  struct stat st {};
  if (::stat(p.c_str(), &st) != 0) return 0;
  return static_cast<std::uint64_t>(st.st_size);
}

// The download's own file: regular, and under no other name.
bool own_part(const struct stat& st) { return S_ISREG(st.st_mode) && st.st_nlink == 1; }

// The length of the part file a download resumes. Anything else at its name (a link, a second name of
// another file) is removed, never followed, and the download starts from nothing.
std::uint64_t kept_part(const std::filesystem::path& part) {
  struct stat st {};
  if (::lstat(part.c_str(), &st) != 0) return 0;
  if (own_part(st)) return static_cast<std::uint64_t>(st.st_size);
  ::unlink(part.c_str());
  return 0;
}

// The start offset and total of a "content-range" answer; the total is none for "*".
std::optional<std::pair<std::uint64_t, std::optional<std::uint64_t>>> content_range(std::string_view v) {
  v = text::trim(v);
  if (!v.starts_with("bytes ")) return std::nullopt;
  v.remove_prefix(6);
  const auto dash = v.find('-');
  const auto slash = v.find('/');
  if (dash == std::string_view::npos || slash == std::string_view::npos || slash < dash) return std::nullopt;
  const auto start = decimal(v.substr(0, dash));
  if (!start) return std::nullopt;
  const auto total_text = text::trim(v.substr(slash + 1));
  if (total_text == "*") return std::pair{*start, std::optional<std::uint64_t>{}};
  const auto total = decimal(total_text);
  if (!total) return std::nullopt;
  return std::pair{*start, std::optional<std::uint64_t>{*total}};
}

// Why the rest of a download (`total` bytes, `have` of them already kept) can't fit on the file
// system of `folder`; none when it fits or the free space can't be read.
std::optional<std::string> no_room(const std::filesystem::path& folder, std::uint64_t total, std::uint64_t have) {
  if (total <= have) return std::nullopt;
  struct statvfs v {};
  if (::statvfs(folder.c_str(), &v) != 0) return std::nullopt;
  const auto room = static_cast<std::uint64_t>(v.f_bavail) * v.f_frsize;
  if (room >= total - have) return std::nullopt;
  return fmt::format("there isn't room for the download: it needs {} more bytes, and the disk holding {} has {} free",
                     total - have, folder.string(), room);
}

// One request's result inside a download.
struct Attempt {
  enum class Kind { Complete, Retry, Fatal, Stopped };
  Kind kind;
  std::string message;
  ErrorKind error = ErrorKind::Failed;  // of a fatal or stopped attempt
};

// The final answer of one request: judged by its head, its body appended to the part file.
struct PartWriter final : tovrin_transport::Listener {
  const Stop* stop = nullptr;
  const std::function<void(const Transfer&)>* progress = nullptr;
  std::filesystem::path part;
  std::uint64_t listed = 0;
  std::uint64_t have = 0;  // part length when the attempt began
  bool ranged = false;
  sha256::Running* hash = nullptr;  // over the part file's bytes, as they are written

  long status = 0;
  bool judged = false;
  bool receiving = false;  // head accepted, body going to the part file
  bool complete = false;   // 416 to a ranged request
  std::optional<Attempt> outcome;
  tovrin_atomic::File out;
  std::uint64_t position = 0;
  std::uint64_t start = 0;
  std::uint64_t total = 0;
  std::uint64_t read = 0;   // body bytes of this attempt
  std::uint64_t limit = 0;  // at most this many of them

  void end(Attempt::Kind kind, std::string message, ErrorKind error = ErrorKind::Failed) {
    if (!outcome) outcome = Attempt{kind, std::move(message), error};
  }

  void report() const {
    if (*progress) (*progress)(Transfer{Transfer::Phase::Receiving, position, total});
  }

  bool stopped() {
    if (auto s = stop->check(); !s) {
      end(Attempt::Kind::Stopped, std::string(words(s.error())), halted(s.error()));
      return true;
    }
    return false;
  }

  bool on_head(const tovrin_transport::Head& head) override {
    if (judged) return true;
    judged = true;
    status = head.status;
    if (status == 401 || status == 403) {
      end(Attempt::Kind::Retry, fmt::format("the server refused the download (HTTP {})", status));
      return false;
    }
    if (status == 404 || status == 410) {
      end(Attempt::Kind::Fatal, "the file is no longer on the release page", ErrorKind::Gone);
      return false;
    }
    if (status == 416 && ranged) {
      complete = true;
      return false;
    }
    if (status != 200 && status != 206) {
      end(Attempt::Kind::Retry, fmt::format("HTTP {}", status));
      return false;
    }
    std::uint64_t range_start = 0;
    if (status == 200) {
      total = listed;
      if (const auto length = head.get("content-length"); length && visible_text(*length))
        if (const auto n = decimal(*length); n && *n != 0) total = *n;
    } else {
      const auto range = head.get("content-range");
      const auto parsed = range ? content_range(*range) : std::nullopt;
      if (!parsed) {
        end(Attempt::Kind::Retry, "the server sent an unreadable partial response");
        return false;
      }
      range_start = parsed->first;
      total = parsed->second.value_or(listed);
    }
    if (listed != 0 && total != listed) {
      end(Attempt::Kind::Fatal, fmt::format("the server offered {} bytes, but the release lists {}", total, listed));
      return false;
    }
    // Without a listed size the answer's own length bounds the download, within a cap; an answer
    // that states none is not taken (the published digest still judges the bytes).
    if (total == 0) {
      end(Attempt::Kind::Fatal, std::string(NO_STATED_LENGTH));
      return false;
    }
    if (listed == 0 && total > UNLISTED_SIZE_CAP) {
      end(Attempt::Kind::Fatal,
          fmt::format("the server offered {} bytes, more than the {} a download may take when the release lists no "
                      "size",
                      total, UNLISTED_SIZE_CAP),
          ErrorKind::TooLarge);
      return false;
    }
    if (const auto encoding = head.get("content-encoding"); encoding && text::ascii_lower(*encoding) != "identity") {
      end(Attempt::Kind::Fatal, fmt::format("unexpected Content-Encoding '{}' on binary artifact download",
                                            visible_text(*encoding) ? *encoding : std::string()));
      return false;
    }
    const bool appending = status == 206 && ranged && range_start == have;
    if (listed == 0)
      if (auto why = no_room(part.parent_path(), total, appending ? have : 0)) {
        end(Attempt::Kind::Fatal, std::move(*why), ErrorKind::File);
        return false;
      }
    if (appending) {
      if (total < have) {
        end(Attempt::Kind::Fatal, fmt::format("the download exceeds the permitted size of {} bytes", total),
            ErrorKind::TooLarge);
        return false;
      }
      out = tovrin_atomic::File(::open(part.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC));
      struct stat st {};
      if (out.is_open() && (::fstat(out.fd(), &st) != 0 || !own_part(st))) {
        end(Attempt::Kind::Fatal, "couldn't save the download (another file took the place of its partial file)",
            ErrorKind::File);
        return false;
      }
      position = have;
    } else {
      auto created = tovrin_atomic::create_temporary(part, 0666);
      if (created) out = std::move(*created);
      else errno = created.error().os_error;
      position = 0;
      hash->reset();
    }
    if (!out.is_open()) {
      end(Attempt::Kind::Fatal, fmt::format("couldn't save the download ({})", std::strerror(errno)), ErrorKind::File);
      return false;
    }
    start = position;
    limit = (total - position) + READ_SLACK;
    receiving = true;
    report();
    return true;
  }

  bool on_body(const tovrin_transport::Head&, std::string_view block) override {
    if (!receiving) return false;
    if (stopped()) return false;
    read += block.size();
    if (read > limit || position + block.size() > total) {
      end(Attempt::Kind::Fatal, fmt::format("the server sent more than the permitted size of {} bytes", total),
          ErrorKind::TooLarge);
      return false;
    }
    while (!block.empty()) {
      const auto n = ::write(out.fd(), block.data(), block.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        end(Attempt::Kind::Fatal,
            fmt::format("couldn't save the download ({}). Is the disk full?",
                        n < 0 ? std::string(std::strerror(errno)) : std::string("nothing was written")),
            ErrorKind::File);
        return false;
      }
      hash->add(block.substr(0, static_cast<std::size_t>(n)));
      position += static_cast<std::uint64_t>(n);
      block.remove_prefix(static_cast<std::size_t>(n));
    }
    report();
    return true;
  }

  bool on_tick() override { return !stopped(); }
};

// One request of the download: what it did to the part file and how it ended.
Attempt attempt(const Sender& send, const std::string& url, PartWriter& writer) {
  std::vector<std::string> headers{"Accept-Encoding: identity"};
  if (writer.ranged) headers.push_back(fmt::format("Range: bytes={}-", writer.have));
  const Sent sent = send(url, headers, writer);
  if (writer.outcome) {
    if (writer.receiving && writer.outcome->kind == Attempt::Kind::Stopped) ::fsync(writer.out.fd());
    return *writer.outcome;
  }
  if (writer.complete) return {Attempt::Kind::Complete, {}};
  // A redirect that the sender's rules refuse is final: the same one would come on every attempt.
  if (sent.kind == Sent::Kind::Refused) return {Attempt::Kind::Fatal, sent.words, sent.refusal};
  if (!writer.receiving) {
    // A head refused for what it holds is no lost connection: the same answer would come on every attempt.
    if (sent.kind == Sent::Kind::Failed && sent.words == tovrin_transport::HEAD_TOO_LONG) {
      auto error = unreadable(sent.words);
      return {Attempt::Kind::Fatal, std::move(error.text), error.kind};
    }
    if (sent.kind == Sent::Kind::Failed) return {Attempt::Kind::Retry, fmt::format("couldn't connect: {}", sent.words)};
    return {Attempt::Kind::Retry, fmt::format("HTTP {}", writer.status)};
  }
  if (sent.kind == Sent::Kind::Failed) {
    ::fsync(writer.out.fd());
    return {Attempt::Kind::Retry, fmt::format("the connection dropped: {}", sent.words)};
  }
  if (::fsync(writer.out.fd()) != 0)
    return {Attempt::Kind::Fatal, fmt::format("couldn't save the download ({})", std::strerror(errno)), ErrorKind::File};
  if (writer.position < writer.total)
    return {Attempt::Kind::Retry,
            fmt::format("the connection closed early ({} of {} bytes)", writer.position, writer.total)};
  return {Attempt::Kind::Complete, {}};
}

}  // namespace

std::expected<void, Error> download_via(const Sender& send, const Sleep& sleep, std::string_view log_target,
                                        const std::string& url, const std::filesystem::path& destination,
                                        std::uint64_t listed, std::string_view sha256, const Stop& stop,
                                        const std::function<void(const Transfer&)>& progress) {
  if (!hex_digest(sha256))
    return std::unexpected(
        Error(ErrorKind::NoChecksum, "the release publishes no valid checksum for this file, so it wasn't downloaded"));
  const auto folder = destination.parent_path();
  if (!folder.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec)
      return std::unexpected(
          Error(ErrorKind::File, fmt::format("couldn't create {} ({})", folder.string(), ec.message())));
  }
  const auto expected = text::ascii_lower(sha256);
  const auto report = [&](Transfer t) {
    if (progress) progress(t);
  };
  {
    // A verified file already in place needs no request; it gets a fresh time so clean-ups spare it.
    struct stat st {};
    if (::stat(destination.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
      const tovrin_atomic::File file{::open(destination.c_str(), O_WRONLY | O_CLOEXEC)};
      if (file.is_open() && ::futimens(file.fd(), nullptr) == 0) {
        if (auto have = sha256_file(destination); have && *have == expected) {
          report({Transfer::Phase::Receiving, listed, listed});
          return {};
        }
      }
    }
  }

  const auto part = part_path(destination, listed);
  const auto halt_with = [&](Halt halt) -> std::expected<void, Error> {
    if (halt == Halt::Cancelled) {
      std::error_code ec;
      std::filesystem::remove(part, ec);
    }
    return std::unexpected(Error(halted(halt), std::string(words(halt))));
  };
  const std::function<void(const Transfer&)> quiet = [](const Transfer&) {};
  const auto& receiving = progress ? progress : quiet;
  bool mismatch = false;
  // The part file's digest as it grows; a kept part from an earlier run is read once, before its
  // download goes on.
  sha256::Running hash;
  while (true) {
    int without_progress = 0;
    bool first = true;
    auto pause = std::chrono::milliseconds(30'000);
    // The most bytes the part file has held in this pass: an answer that restarts from zero counts
    // as progress only when it gets further, so a server that keeps answering at the wrong offset
    // can't loop forever.
    std::uint64_t high_water = kept_part(part);
    while (true) {
      if (auto s = stop.check(); !s) return halt_with(s.error());
      auto have = kept_part(part);
      if (!first) {
        report({Transfer::Phase::Waiting, have, listed});
        for (auto left = pause; left.count() > 0;) {
          if (auto s = stop.check(); !s) return halt_with(s.error());
          const auto slice = std::min(left, std::chrono::milliseconds(100));
          sleep(slice);
          left -= slice;
        }
        if (auto s = stop.check(); !s) return halt_with(s.error());
        have = kept_part(part);
      }
      first = false;
      if (listed != 0 && have == listed) break;
      if (listed != 0 && have > listed) {
        std::error_code ec;
        std::filesystem::remove(part, ec);
        if (ec)
          return std::unexpected(Error(ErrorKind::File, fmt::format("couldn't save the download ({})", ec.message())));
        first = true;
        high_water = 0;
        continue;
      }
      // A listed size is known before the request: a disk without room refuses it before it starts.
      if (auto why = no_room(part.parent_path(), listed, have)) return std::unexpected(Error(ErrorKind::File, *why));
      if (hash.length() != have) {
        if (auto kept = hash.restart_from(part, have); !kept)
          return std::unexpected(Error(ErrorKind::File, kept.error().text));
      }
      PartWriter writer;
      writer.stop = &stop;
      writer.progress = &receiving;
      writer.part = part;
      writer.listed = listed;
      writer.have = have;
      writer.ranged = have > 0;
      writer.hash = &hash;
      const auto outcome = attempt(send, url, writer);
      const bool progressed = writer.receiving && writer.position > writer.start && writer.position > high_water;
      high_water = std::max(high_water, writer.position);
      if (outcome.kind == Attempt::Kind::Complete) break;
      if (outcome.kind == Attempt::Kind::Stopped) return halt_with(outcome.error == ErrorKind::Paused ? Halt::Paused : Halt::Cancelled);
      if (outcome.kind == Attempt::Kind::Fatal) {
        tovrin_log::warn(log_target, "download of {} failed: {}", url, outcome.message);
        return std::unexpected(Error(outcome.error, outcome.message));
      }
      tovrin_log::info(log_target, "{}: {}; retrying", url, outcome.message);
      without_progress = progressed ? 1 : without_progress + 1;
      if (without_progress >= NO_PROGRESS_ATTEMPTS) {
        if (auto s = stop.check(); !s) return halt_with(s.error());
        tovrin_log::warn(log_target, "{}: no progress after {} attempts; pausing", url, NO_PROGRESS_ATTEMPTS);
        return std::unexpected(Error(ErrorKind::Paused, std::string(words(Halt::Paused))));
      }
      pause = std::min(std::chrono::milliseconds(1000LL << std::min(without_progress - 1, 5)),
                       std::chrono::milliseconds(30'000));
    }

    // Only a part file that was already whole when this call began is read here.
    auto digest = hash.length() == file_length(part) ? std::expected<std::string, sha256::Error>(hash.hex())
                                                     : sha256_file(part);
    if (digest && *digest == expected) {
      if (auto s = stop.check(); !s) return halt_with(s.error());
      std::error_code ec;
      std::filesystem::rename(part, destination, ec);
      if (ec) return std::unexpected(cant_save(ec));
      return {};
    }
    std::error_code ec;
    std::filesystem::remove(part, ec);
    if (mismatch) return std::unexpected(Error(ErrorKind::Mismatch, std::string(CHECKSUM_MISMATCH)));
    mismatch = true;
    tovrin_log::warn(log_target, "checksum mismatch for {}; downloading again from the start", url);
    hash.reset();
  }
}

namespace {

// Hands the listener every answer but a redirect to be followed.
struct FinalAnswer final : tovrin_transport::Listener {
  explicit FinalAnswer(tovrin_transport::Listener& to) : answer(to) {}
  tovrin_transport::Listener& answer;
  bool redirect = false;

  bool on_head(const tovrin_transport::Head& head) override {
    if (head.status >= 300 && head.status < 400 && head.get("location")) {
      redirect = true;
      return true;
    }
    return answer.on_head(head);
  }
  bool on_body(const tovrin_transport::Head& head, std::string_view block) override {
    return redirect || answer.on_body(head, block);
  }
  bool on_tick() override { return answer.on_tick(); }
};

}  // namespace

Sent Http::send_download(const std::string& first_url, std::span<const std::string> headers,
                         tovrin_transport::Listener& answer) const {
  namespace url_rule = tovrin_transport::url;
  std::string url = first_url;
  bool secure = false;  // an earlier hop went over https, so none after it goes without
  for (int hop = 0;; ++hop) {
    if (hop > MAX_REDIRECTS) return {Sent::Kind::Failed, "too many redirects"};
    // Each hop is judged by its own address: a loopback service may not lead anywhere else over plain HTTP.
    const bool loopback = !secure && url_rule::is_loopback(url);
    if (!loopback && !url_rule::is_https(url))
      return {Sent::Kind::Refused,
              fmt::format("the download led to plain HTTP at {}, so it wasn't fetched", url_rule::host(url)),
              ErrorKind::PlainHttp};
    secure = !loopback;
    auto request = exchange(url, loopback, true);
    request.headers = headers;
    request.buffer = BODY_CHUNK;
    request.connect = options_.timeouts.connect;
    request.head = options_.timeouts.headers;
    // A body that stalls this long ends the attempt.
    request.stall = options_.timeouts.body_idle;
    FinalAnswer final_answer(answer);
    const auto out = tovrin_transport::perform(request, final_answer);
    if (out.failure == tovrin_transport::Failure::HeadTimeout) return {Sent::Kind::Failed, "no response headers in time"};
    if (final_answer.redirect) {
      if (auto next = url_rule::resolve(url, out.head.get("location").value_or(""))) {
        url = std::move(*next);
        continue;
      }
      // A redirect to nowhere that can be followed is judged as the answer it is.
      answer.on_head(out.head);
      return {};
    }
    if (!out.ok() && out.failure != tovrin_transport::Failure::Stopped) return {Sent::Kind::Failed, out.words};
    return {};
  }
}

std::expected<void, Error> Http::download(const std::string& url, const std::filesystem::path& destination,
                                          std::uint64_t listed, std::string_view sha256, const std::shared_ptr<Stop>& stop,
                                          const std::function<void(const Transfer&)>& progress) const {
  const Sender send = [this](const std::string& u, std::span<const std::string> headers,
                             tovrin_transport::Listener& answer) { return send_download(u, headers, answer); };
  return download_via(send, options_.sleep, HTTP_TARGET, url, destination, listed, sha256, *stop, progress);
}

}  // namespace tovrin_update::http
