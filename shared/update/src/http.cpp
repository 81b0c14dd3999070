#include "tovrin_update/http.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <memory>
#include <mutex>

#include <fmt/format.h>
#include <tovrin_log/log.hpp>
#include <tovrin_transport/transport.hpp>

#include "text.hpp"
#include "tovrin_update/sha256.hpp"

namespace tovrin_update::http {
namespace {

constexpr std::string_view HTTP_TARGET = "tovrin_update::http";
constexpr int MAX_REDIRECTS = 10;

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

Error stopped(Halt halt) { return Error(halted(halt), std::string(words(halt))); }

Error cant_save(const std::error_code& ec) {
  return Error(ErrorKind::File, fmt::format("couldn't save the download ({})", ec.message()));
}

bool plain_http(std::string_view url) { return !text::ascii_lower(url.substr(0, 8)).starts_with("https://"); }

}  // namespace

// ---- pure helpers ----

std::string host(std::string_view url) {
  const auto sep = url.find("://");
  if (sep == std::string_view::npos) return std::string(url);
  auto rest = url.substr(sep + 3);
  rest = rest.substr(0, rest.find_first_of("/?#"));
  if (auto at = rest.rfind('@'); at != std::string_view::npos) rest = rest.substr(at + 1);
  return std::string(rest);
}

bool is_loopback(std::string_view url) {
  if (!url.starts_with("http://")) return false;
  auto authority = url.substr(7);
  authority = authority.substr(0, authority.find_first_of("/?#"));
  const auto colon = authority.rfind(':');
  if (colon == std::string_view::npos) return false;
  const auto name = authority.substr(0, colon);
  if (name != "127.0.0.1" && name != "localhost" && name != "[::1]") return false;
  auto port = authority.substr(colon + 1);
  if (!port.empty() && port.front() == '+') port.remove_prefix(1);
  if (port.empty() || !std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
  const auto trimmed = port.substr(std::min(port.find_first_not_of('0'), port.size()));
  return trimmed.size() <= 5 && (trimmed.empty() || std::stoul(std::string(trimmed)) <= 65535);
}

std::filesystem::path part_path(const std::filesystem::path& destination, std::uint64_t listed_size) {
  return destination.parent_path() / fmt::format("{}.{}.part", destination.filename().string(), listed_size);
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
  if (proxy_) {
    // In the client's own spelling: a domain suffix without its wildcard, an address without brackets.
    std::vector<std::string> entries;
    for (const auto& b : proxy_->bypass) {
      if (b.starts_with("*."))
        entries.push_back(b.substr(1));
      else if (b.size() > 2 && b.front() == '[' && b.back() == ']')
        entries.push_back(b.substr(1, b.size() - 2));
      else
        entries.push_back(b);
    }
    pools_->proxy = tovrin_transport::Proxy{
        .url = proxy_->url(), .user = proxy_->user, .password = proxy_->password, .no_proxy = text::join(entries, ",")};
  }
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
  const bool loopback = is_loopback(first_url);
  std::string url = first_url;
  for (int hop = 0;; ++hop) {
    if (hop > MAX_REDIRECTS)
      return std::unexpected(Error(ErrorKind::Unreachable, fmt::format("couldn't reach {} (too many redirects)", host(first_url))));
    if (!loopback && plain_http(url))
      return std::unexpected(Error(ErrorKind::PlainHttp,
                                   fmt::format("couldn't reach {} (refused plain HTTP to {})", host(first_url), host(url))));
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
      if (status >= 200) return std::unexpected(unreadable(out.words));
      return std::unexpected(Error(ErrorKind::Unreachable, fmt::format("couldn't reach {} ({})", host(first_url), out.words)));
    }
    if (status >= 300 && status < 400 && out.redirect) {
      url = std::move(*out.redirect);
      continue;
    }
    if (status == 404) return std::optional<std::string>{};
    if (status != 200)
      return std::unexpected(Error(ErrorKind::Status, fmt::format("{} answered HTTP {}", host(first_url), status)));
    if (!tovrin_i18n::utf8::valid(state.body))
      return std::unexpected(unreadable("stream did not contain valid UTF-8"));
    return std::optional<std::string>(std::move(state.body));
  }
}

// ---- downloads ----

struct Http::Attempt {
  enum class Kind { Complete, Retry, Fatal, Stopped };
  Kind kind;
  std::string message;
  bool wrote = false;
  ErrorKind error = ErrorKind::Failed;  // of a fatal or stopped attempt
};

namespace {

struct DownloadState final : tovrin_transport::Listener {
  const SharedStop* stop;
  const std::function<void(const Transfer&)>* progress;
  std::filesystem::path part;
  std::uint64_t listed = 0;
  std::uint64_t have = 0;  // part length when the attempt began
  bool ranged = false;
  sha256::Running* hash = nullptr;  // over the part file's bytes, as they are written

  long status = 0;
  bool redirect = false;
  bool receiving = false;  // headers accepted, body going to the part file
  bool complete = false;   // 416 to a ranged request
  std::optional<Http::Attempt> outcome;
  int fd = -1;
  std::uint64_t position = 0;
  std::uint64_t start = 0;
  std::uint64_t total = 0;
  std::uint64_t permitted = 0;

  ~DownloadState() {
    if (fd >= 0) ::close(fd);
  }

  void end(Http::Attempt::Kind kind, std::string message, ErrorKind error = ErrorKind::Failed) {
    if (!outcome) outcome = Http::Attempt{kind, std::move(message), grew(), error};
  }

  // Progress means the part file grew: a body rewritten from the start that ends short of the old
  // length is no progress, so a server that keeps answering at the wrong offset can't loop forever.
  bool grew() const { return receiving && position > have; }

  void report() const {
    if (*progress) (*progress)(Transfer{Transfer::Phase::Receiving, position, total});
  }

  bool stopped() {
    if (auto s = (*stop)->check(); !s) {
      end(Http::Attempt::Kind::Stopped, std::string(words(s.error())), halted(s.error()));
      return true;
    }
    return false;
  }

  // The headers of a final response: decide what happens to its body. False aborts the transfer.
  bool on_head(const tovrin_transport::Head& headers) override {
    status = headers.status;
    if (status >= 300 && status < 400 && headers.get("location")) {
      redirect = true;
      return true;
    }
    if (status == 401 || status == 403) {
      end(Http::Attempt::Kind::Retry, fmt::format("the server refused the download (HTTP {})", status));
      return false;
    }
    if (status == 404 || status == 410) {
      end(Http::Attempt::Kind::Fatal, "the file is no longer on the release page", ErrorKind::Gone);
      return false;
    }
    if (status == 416 && ranged) {
      complete = true;
      return false;
    }
    if (status != 200 && status != 206) {
      end(Http::Attempt::Kind::Retry, fmt::format("HTTP {}", status));
      return false;
    }
    std::uint64_t range_start = 0;
    if (status == 200) {
      const auto length = headers.get("content-length");
      const auto n = length ? decimal(*length) : std::nullopt;
      total = n && *n > 0 ? *n : listed;
    } else {
      auto range = headers.get("content-range");
      std::optional<std::uint64_t> parsed_start;
      std::optional<std::uint64_t> parsed_total;
      bool star = false;
      if (range) {
        const auto r = text::trim(*range);
        if (r.starts_with("bytes ")) {
          const auto spec = r.substr(6);
          const auto slash = spec.find('/');
          if (slash != std::string_view::npos) {
            const auto span = spec.substr(0, slash);
            const auto dash = span.find('-');
            if (dash != std::string_view::npos) parsed_start = decimal(span.substr(0, dash));
            const auto after = spec.substr(slash + 1);
            if (text::trim(after) == "*")
              star = true;
            else
              parsed_total = decimal(after);
          }
        }
      }
      if (!parsed_start || (!star && !parsed_total)) {
        end(Http::Attempt::Kind::Retry, "the server sent an unreadable partial response");
        return false;
      }
      range_start = *parsed_start;
      total = star ? listed : *parsed_total;
    }
    if (listed != 0 && total != listed) {
      end(Http::Attempt::Kind::Fatal, fmt::format("the server offered {} bytes, but the release lists {}", total, listed));
      return false;
    }
    if (auto encoding = headers.get("content-encoding"); encoding && visible_text(*encoding) &&
                                                         text::ascii_lower(*encoding) != "identity") {
      end(Http::Attempt::Kind::Fatal,
          fmt::format("unexpected Content-Encoding '{}' on binary artifact download", *encoding));
      return false;
    }
    // Without a listed size the answer's own length bounds the download, within a cap; an answer
    // that states none is not taken (the published digest still judges the bytes).
    if (total == 0) {
      end(Http::Attempt::Kind::Fatal, std::string(NO_STATED_LENGTH));
      return false;
    }
    if (listed == 0 && total > UNLISTED_SIZE_CAP) {
      end(Http::Attempt::Kind::Fatal,
          fmt::format("the server offered {} bytes, more than the {} a download may take when the release lists no size",
                      total, UNLISTED_SIZE_CAP),
          ErrorKind::TooLarge);
      return false;
    }
    permitted = total;
    if (status == 206 && range_start == have) {
      if (have > permitted) {
        end(Http::Attempt::Kind::Fatal, fmt::format("the download exceeds the permitted size of {} bytes", permitted),
            ErrorKind::TooLarge);
        return false;
      }
      fd = ::open(part.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
      position = have;
    } else {
      fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      position = 0;
      hash->reset();
    }
    start = position;
    if (fd < 0) {
      end(Http::Attempt::Kind::Fatal, fmt::format("couldn't save the download ({})", std::strerror(errno)), ErrorKind::File);
      return false;
    }
    receiving = true;
    report();
    return true;
  }

  bool on_body(const tovrin_transport::Head&, std::string_view block) override {
    if (!receiving) return true;  // a redirect's body
    const char* data = block.data();
    const std::size_t n = block.size();
    if (stopped()) return false;
    if (position + n > permitted) {
      end(Http::Attempt::Kind::Fatal, fmt::format("the server sent more than the permitted size of {} bytes", permitted),
          ErrorKind::TooLarge);
      return false;
    }
    std::size_t done = 0;
    while (done < n) {
      const auto w = ::write(fd, data + done, n - done);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        const auto reason = w == 0 ? std::string("write zero") : std::string(std::strerror(errno));
        end(Http::Attempt::Kind::Fatal, fmt::format("couldn't save the download ({}). Is the disk full?", reason),
            ErrorKind::File);
        return false;
      }
      hash->add({data + done, static_cast<std::size_t>(w)});
      done += static_cast<std::size_t>(w);
    }
    position += n;
    report();
    return true;
  }

  bool on_tick() override { return !stopped(); }
};

}  // namespace

Http::Attempt Http::attempt(const std::string& first_url, const std::filesystem::path& part, std::uint64_t listed,
                            std::uint64_t have, sha256::Running& hash, const SharedStop& stop,
                            const std::function<void(const Transfer&)>& progress) const {
  const bool loopback = is_loopback(first_url);
  std::string url = first_url;
  for (int hop = 0;; ++hop) {
    if (hop > MAX_REDIRECTS) return {Attempt::Kind::Retry, "couldn't connect: too many redirects"};
    if (!loopback && plain_http(url))
      return {Attempt::Kind::Fatal, fmt::format("the download led to plain HTTP at {}, so it wasn't fetched", host(url)), false,
              ErrorKind::PlainHttp};
    DownloadState s;
    s.stop = &stop;
    s.progress = &progress;
    s.part = part;
    s.listed = listed;
    s.have = have;
    s.ranged = have > 0;
    s.hash = &hash;
    std::vector<std::string> headers{"Accept-Encoding: identity"};
    if (have > 0) headers.push_back(fmt::format("Range: bytes={}-", have));
    auto request = exchange(url, loopback, true);
    request.headers = headers;
    request.buffer = BODY_CHUNK;
    request.connect = options_.timeouts.connect;
    request.head = options_.timeouts.headers;
    // A body that stalls this long ends the attempt.
    request.stall = options_.timeouts.body_idle;
    auto out = tovrin_transport::perform(request, s);
    if (out.failure == tovrin_transport::Failure::HeadTimeout)
      s.end(Attempt::Kind::Retry, "couldn't connect: no response headers in time");

    if (s.outcome) {
      if (s.receiving && s.outcome->kind == Attempt::Kind::Stopped) ::fsync(s.fd);
      return *s.outcome;
    }
    if (s.complete) return {Attempt::Kind::Complete, {}};
    if (s.receiving) {
      if (!out.ok()) {
        ::fsync(s.fd);
        return {Attempt::Kind::Retry, fmt::format("the connection dropped: {}", out.words), s.grew()};
      }
      if (::fsync(s.fd) != 0)
        return {Attempt::Kind::Fatal, fmt::format("couldn't save the download ({})", std::strerror(errno)), true,
                ErrorKind::File};
      if (s.total != 0 && s.position < s.total)
        return {Attempt::Kind::Retry,
                fmt::format("the connection closed early ({} of {} bytes)", s.position, s.total), s.grew()};
      return {Attempt::Kind::Complete, {}, s.grew()};
    }
    if (!out.ok()) return {Attempt::Kind::Retry, fmt::format("couldn't connect: {}", out.words)};
    if (s.redirect) {
      if (!out.redirect) return {Attempt::Kind::Retry, fmt::format("HTTP {}", s.status)};
      url = std::move(*out.redirect);
      continue;
    }
    // A final response whose header end was never seen.
    return {Attempt::Kind::Retry, fmt::format("HTTP {}", s.status)};
  }
}

std::expected<void, Error> Http::download(const std::string& url, const std::filesystem::path& destination,
                                                 std::uint64_t listed, std::string_view sha256, const SharedStop& stop,
                                                 const std::function<void(const Transfer&)>& progress) const {
  if (!hex_digest(sha256))
    return std::unexpected(
        Error(ErrorKind::NoChecksum, "the release publishes no valid checksum for this file, so it wasn't downloaded"));
  const auto folder = destination.parent_path();
  if (!folder.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return std::unexpected(Error(ErrorKind::File, fmt::format("couldn't create {} ({})", folder.string(), ec.message())));
  }
  const auto expected = text::ascii_lower(sha256);
  const auto report = [&](Transfer t) {
    if (progress) progress(t);
  };

  {
    // A verified file already in place needs no request; it gets a fresh time so clean-ups spare it.
    struct stat st {};
    if (::stat(destination.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
      const int fd = ::open(destination.c_str(), O_WRONLY | O_CLOEXEC);
      if (fd >= 0) {
        const bool touched = ::futimens(fd, nullptr) == 0;
        ::close(fd);
        if (touched) {
          if (auto have = sha256_file(destination); have && *have == expected) {
            report({Transfer::Phase::Receiving, listed, listed});
            return {};
          }
        }
      }
    }
  }

  const auto part = part_path(destination, listed);
  const auto finish = [&](Error error, bool warn) -> std::expected<void, Error> {
    if (error.kind == ErrorKind::Cancelled) {
      std::error_code ec;
      std::filesystem::remove(part, ec);
    } else if (error.kind != ErrorKind::Paused && warn) {
      tovrin_log::warn(HTTP_TARGET, "download of {} failed: {}", url, error.text);
    }
    return std::unexpected(std::move(error));
  };
  const auto part_length = [&]() -> std::uint64_t {
    struct stat st {};
    return ::stat(part.c_str(), &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
  };

  int counter = 0;
  bool mismatch = false;
  // The part file's digest as it grows; a kept part from an earlier run is read once, before
  // its download goes on.
  sha256::Running hash;
  while (true) {
    // The attempt loop; leaves for verification.
    while (true) {
      if (auto s = stop->check(); !s) return finish(stopped(s.error()), true);
      auto have = part_length();
      if (counter > 7) {
        tovrin_log::warn(HTTP_TARGET, "{}: no progress after {} attempts; pausing", url, counter);
        return finish(stopped(Halt::Paused), true);
      }
      if (counter >= 1) {
        report({Transfer::Phase::Waiting, have, listed});
        auto remaining = std::chrono::milliseconds(std::min(1 << (counter - 1), 30) * 1000);
        while (remaining.count() > 0) {
          if (auto s = stop->check(); !s) return finish(stopped(s.error()), true);
          const auto slice = std::min(remaining, std::chrono::milliseconds(100));
          options_.sleep(slice);
          remaining -= slice;
        }
        if (auto s = stop->check(); !s) return finish(stopped(s.error()), true);
      }
      if (listed != 0 && have == listed) break;
      if (listed != 0 && have > listed) {
        std::error_code ec;
        std::filesystem::remove(part, ec);
        if (ec) return finish(cant_save(ec), true);
        continue;
      }
      if (hash.length() != have) {
        if (auto kept = hash.restart_from(part, have); !kept)
          return finish(Error(ErrorKind::File, kept.error().text), true);
      }
      auto outcome = attempt(url, part, listed, have, hash, stop, progress);
      if (outcome.kind == Attempt::Kind::Complete) break;
      if (outcome.kind == Attempt::Kind::Fatal || outcome.kind == Attempt::Kind::Stopped)
        return finish(Error(outcome.error, std::move(outcome.message)), true);
      tovrin_log::info(HTTP_TARGET, "{}: {}; retrying", url, outcome.message);
      counter = outcome.wrote ? 1 : counter + 1;
    }

    // Only a part file that was already whole when this call began is read here.
    auto digest = hash.length() == part_length() ? std::expected<std::string, sha256::Error>(hash.hex())
                                                 : sha256_file(part);
    if (digest && *digest == expected) {
      if (auto s = stop->check(); !s) return finish(stopped(s.error()), false);
      std::error_code ec;
      std::filesystem::rename(part, destination, ec);
      if (ec) return std::unexpected(cant_save(ec));
      return {};
    }
    std::error_code ec;
    std::filesystem::remove(part, ec);
    if (mismatch)
      return std::unexpected(
          Error(ErrorKind::Mismatch, "the download doesn't match its published checksum, so it wasn't installed"));
    mismatch = true;
    tovrin_log::warn(HTTP_TARGET, "checksum mismatch for {}; downloading again from the start", url);
    counter = 0;
    hash.reset();
  }
}

}  // namespace tovrin_update::http
