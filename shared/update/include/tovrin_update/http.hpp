#pragma once
// The update library's HTTP client: small text files, and resumable, size-capped, checksum-checked
// downloads. Plain HTTP is refused except to loopback (`tovrin_transport::url::is_loopback`: a local server),
// judged at every hop: a redirect's target by itself, and nothing after an https hop.

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <span>
#include <string_view>
#include <thread>
#include <vector>

#include "tovrin_error/error.hpp"
#include "tovrin_update/proxy.hpp"
#include "tovrin_update/sha256.hpp"
#include "tovrin_update/stop.hpp"

namespace tovrin_transport {
struct Request;
class Listener;
}

namespace tovrin_update::http {

// The most a download may take when the release lists no size and the server states one (8 GiB).
inline constexpr std::uint64_t UNLISTED_SIZE_CAP = 8'589'934'592;
// Body bytes an attempt may read past its size, in case a server repeats what it already sent.
inline constexpr std::uint64_t READ_SLACK = 1'048'576;
// Attempts in a row that add nothing before a download pauses.
inline constexpr int NO_PROGRESS_ATTEMPTS = 8;
inline constexpr int MAX_REDIRECTS = 10;
inline constexpr std::string_view CHECKSUM_MISMATCH =
    "the download doesn't match its published checksum, so it wasn't installed";
inline constexpr std::string_view NO_STATED_LENGTH =
    "the server didn't say how large the download is, and the release lists no size, so it wasn't downloaded";
inline constexpr std::size_t BODY_CHUNK = 262'144;
inline constexpr std::size_t MAX_TEXT_BYTES = 4'194'304;

enum class ErrorKind {
  Unreachable,  // no answer came
  PlainHttp,    // an address, or a redirect, led to plain HTTP
  Status,       // an answer other than the one asked for
  TooLarge,     // over its size cap
  Unreadable,   // an answer that could not be read, or text that is not UTF-8
  NoChecksum,   // no valid SHA-256 to check a download with
  Gone,         // the file is no longer where the release says
  Failed,       // the server ended a download for good
  File,         // a local file could not be made, read or written
  Cancelled,
  Paused,       // by the job's switch, or for want of progress
  Mismatch,     // the downloaded bytes are not the release's
};
using Error = tovrin_error::Error<ErrorKind>;

struct Transfer {
  enum class Phase { Receiving, Waiting };
  Phase phase;
  std::uint64_t done;
  std::uint64_t total;  // 0: unknown
  bool operator==(const Transfer&) const = default;
};

struct Timeouts {
  std::chrono::milliseconds text_total{20'000};
  std::chrono::milliseconds loopback_connect{5'000};
  std::chrono::milliseconds connect{20'000};
  std::chrono::milliseconds headers{60'000};
  // A download body that delivers nothing for this long has stalled.
  std::chrono::milliseconds body_idle{300'000};
};

struct Options {
  std::string user_agent;
  // Extra certificate authorities to trust (PEM); none uses the system's store only.
  std::optional<std::filesystem::path> ca_file;
  // Chooses the proxy once, when the client is built.
  std::function<std::optional<proxy::Proxy>()> pick_proxy = [] { return proxy::pick(); };
  // Sleeps one slice of a retry wait.
  std::function<void(std::chrono::milliseconds)> sleep = [](std::chrono::milliseconds d) {
    std::this_thread::sleep_for(d);
  };
  Timeouts timeouts;
  // Connects a host and port elsewhere ("HOST:PORT:OTHER-HOST:OTHER-PORT"); the certificate is
  // still checked for the named host.
  std::vector<std::string> connect_to;
};

// How one request of a download ended, as its sender saw it.
struct Sent {
  enum class Kind {
    Ended,    // the exchange ran its course; its final answer, if one came, went to the listener
    Failed,   // the transport failed, before or after the answer's head
    Refused,  // a redirect the caller's rules refuse: final, as the same one would come again
  };
  Kind kind = Kind::Ended;
  std::string words;  // Failed: the transport's account; Refused: the sentence the download ends with
  ErrorKind refusal = ErrorKind::Failed;
};
// Sends one GET of a download with the header lines ("Name: value"), following redirects by the
// caller's rules, through the caller's agent, and hands only the final answer to `answer`.
using Sender = std::function<Sent(const std::string& url, std::span<const std::string> headers,
                                  tovrin_transport::Listener& answer)>;
using Sleep = std::function<void(std::chrono::milliseconds)>;

// The one verified, resumable download: fetches `url` into the part file beside `destination`
// (resuming what an earlier run kept), retries with growing pauses, pauses after attempts that add
// nothing, downloads once more from the start when the bytes don't match `sha256`, and hands the
// file over only when they do. Size limits come from `listed_size` (0: the answer's own, within
// UNLISTED_SIZE_CAP). Lines are logged under `log_target`.
std::expected<void, Error> download_via(const Sender& send, const Sleep& sleep, std::string_view log_target,
                                        const std::string& url, const std::filesystem::path& destination,
                                        std::uint64_t listed_size, std::string_view sha256, const Stop& stop,
                                        const std::function<void(const Transfer&)>& progress);

class Http {
 public:
  explicit Http(std::string user_agent);
  explicit Http(Options options);

  // The body, none on 404, else a failure sentence.
  std::expected<std::optional<std::string>, Error> get_text(const std::string& url) const;

  // Downloads `url` to `destination`, resuming a part file, and hands it over only when its
  // SHA-256 matches `sha256`.
  std::expected<void, Error> download(const std::string& url, const std::filesystem::path& destination,
                                            std::uint64_t listed_size, std::string_view sha256,
                                            const std::shared_ptr<Stop>& stop,
                                            const std::function<void(const Transfer&)>& progress) const;

  const std::optional<proxy::Proxy>& proxy() const { return proxy_; }

 private:
  // A download's request: the download connections, plain HTTP only to loopback, MAX_REDIRECTS.
  Sent send_download(const std::string& url, std::span<const std::string> headers,
                     tovrin_transport::Listener& answer) const;

  tovrin_transport::Request exchange(const std::string& url, bool loopback, bool download) const;

  struct Pools;
  Options options_;
  std::optional<proxy::Proxy> proxy_;
  // Connection pools of the text, download, loopback text and loopback download connections.
  std::shared_ptr<Pools> pools_;
};

// The part file's length, when there is one with bytes in it.
std::optional<std::uint64_t> partial_bytes(const std::filesystem::path& destination, std::uint64_t listed_size);
void discard(const std::filesystem::path& destination, std::uint64_t listed_size);
std::expected<std::string, sha256::Error> sha256_file(const std::filesystem::path& path);
std::string hex(std::span<const unsigned char> bytes);
std::filesystem::path part_path(const std::filesystem::path& destination, std::uint64_t listed_size);

}  // namespace tovrin_update::http
