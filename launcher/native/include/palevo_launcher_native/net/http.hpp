#pragma once
// The back end's HTTP client (the update library and the font store have their own, on the same
// transport), the verified resumable downloads and the small shared URL and header helpers.

#include <atomic>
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

#include "tovrin_error/error.hpp"
#include "tovrin_tool_paths/tool_paths.hpp"
#include "tovrin_update/http.hpp"
#include "tovrin_update/stop.hpp"

namespace palevo_launcher_native::http {

inline constexpr std::uint64_t TEXT_CAP = 4'194'304;
inline constexpr std::size_t BLOCK = 262'144;
// The verified downloads are the update library's; these are its limits and words.
using tovrin_update::http::CHECKSUM_MISMATCH;
using tovrin_update::http::MAX_REDIRECTS;
using tovrin_update::http::NO_PROGRESS_ATTEMPTS;
using tovrin_update::http::NO_STATED_LENGTH;
using tovrin_update::http::UNLISTED_SIZE_CAP;

enum class Ca { BuiltIn, System };

struct Agent {
  std::optional<std::chrono::milliseconds> whole;    // the whole request
  std::optional<std::chrono::milliseconds> connect;
  std::optional<std::chrono::milliseconds> head;     // from sending to the answer's head
  std::optional<std::chrono::milliseconds> body;     // receiving the body
  bool use_proxy = true;
  bool follow = true;
  Ca ca = Ca::BuiltIn;
};

struct Options {
  // A CA bundle that replaces the built-in root list (and the system verifier).
  std::optional<std::filesystem::path> ca_file;
  // "host:port:connect-host:connect-port" entries: where a named server is really reached.
  std::vector<std::string> connect_to;
  std::function<void(std::chrono::milliseconds)> sleep;  // pauses between download attempts
  tovrin_tool_paths::ToolPaths tools = tovrin_tool_paths::ToolPaths::platform_default();
  Agent general{.whole = std::chrono::seconds(20)};
  Agent feed{.whole = std::chrono::seconds(10), .connect = std::chrono::seconds(5)};
  Agent no_redirect{.whole = std::chrono::seconds(20), .follow = false};
  Agent transfer{.connect = std::chrono::seconds(20), .head = std::chrono::seconds(60),
                 .body = std::chrono::seconds(300)};
  Agent loopback{.whole = std::chrono::seconds(20), .connect = std::chrono::seconds(5), .use_proxy = false};
  Agent loopback_transfer{.connect = std::chrono::seconds(20), .head = std::chrono::seconds(60),
                          .body = std::chrono::seconds(300), .use_proxy = false, .ca = Ca::System};
};

struct Header {
  std::string name;  // lower case
  std::string value;
};

// One answer: status, headers (raw values) and the body read so far.
struct Answer {
  long status = 0;
  std::string url;
  std::vector<Header> headers;
  std::string body;
  std::optional<std::string> read_error;
  std::optional<std::string> header(std::string_view name) const;
};

enum class ErrorKind {
  Unreachable,  // the request could not be sent, or no answer came
  Status,       // the server answered with a status other than the one asked for
  TooLarge,     // the answer is over its cap
  Unreadable,   // the answer could not be read, or is not UTF-8 text
  File,         // a local file could not be made, read or written
  Cancelled,    // the job's switch cancelled the transfer
  Paused,       // the job's switch paused it, or it made no progress
  Failed,       // the server or the connection ended the transfer for good
  Mismatch,     // the downloaded bytes are not the release's
};
using Error = tovrin_error::Error<ErrorKind>;

struct FetchError {
  std::optional<std::int64_t> retry_after;
  std::string message;
  bool too_many_requests = false;
  ErrorKind kind = ErrorKind::Unreachable;
};

namespace transfer {
struct Progress {
  std::uint64_t received = 0;
  std::uint64_t total = 0;
};
struct Retrying {
  std::uint64_t received = 0;
  std::uint64_t total = 0;
};
}  // namespace transfer
using Transfer = std::variant<transfer::Progress, transfer::Retrying>;

// The job's own pause and cancel switch, read between steps.
using Stop = tovrin_update::http::Stop;

struct Prepared;  // an agent with its transport settings

class Http {
 public:
  // Picks the proxy.
  static Http create(Options options = {});
  Http clone() const { return *this; }

  const Prepared& general() const { return *general_; }
  const Prepared& feed() const { return *feed_; }
  const Prepared& no_redirect() const { return *no_redirect_; }
  const Prepared& transfer() const { return *transfer_; }
  const Prepared& loopback() const { return *loopback_; }
  const Prepared& loopback_transfer() const { return *loopback_transfer_; }

  std::pair<std::string, const Prepared*> request(std::string url, const Prepared* agent) const {
    return {std::move(url), agent};
  }

  [[nodiscard]] std::expected<std::optional<std::string>, Error> get_text(const std::string& url) const;
  [[nodiscard]] std::expected<std::optional<std::string>, Error> get_bytes(const std::string& url,
                                                                           std::uint64_t cap) const;
  [[nodiscard]] static std::expected<std::optional<std::string>, FetchError> get_bytes_with(const Prepared& agent,
                                                                              const std::string& url,
                                                                              std::uint64_t cap);
  [[nodiscard]] std::expected<std::string, FetchError> get_feed(const std::string& url) const;
  [[nodiscard]] std::expected<std::optional<std::string>, Error> redirect_target(const std::string& url) const;

  [[nodiscard]] std::expected<void, Error> download(const std::string& url, const std::filesystem::path& target,
                                                    std::uint64_t expected_size, std::string_view expected_sha256,
                                                    const Stop& stop,
                                                    const std::function<void(const Transfer&)>& progress) const;

 private:
  Http() = default;

  std::function<void(std::chrono::milliseconds)> sleep_;
  std::shared_ptr<const Prepared> general_, feed_, no_redirect_, transfer_, loopback_, loopback_transfer_;
};

[[nodiscard]] std::expected<std::string, Error> read_text_capped(const Answer& answer, std::uint64_t cap);
[[nodiscard]] std::expected<std::string, Error> read_bytes_capped(const Answer& answer, std::uint64_t cap);
std::optional<std::int64_t> header_number(const Answer& answer, std::string_view name);
std::optional<std::string> content_length_text(const Answer& answer);
std::optional<std::uint64_t> parse_unsigned(std::string_view text);
std::optional<std::int64_t> parse_signed(std::string_view text);
std::optional<std::int64_t> nightly_retry_after(std::int64_t now, std::string_view value);
std::string unreadable_nightly(std::string_view reason);
bool visible_ascii(std::string_view text);

using tovrin_update::http::discard;
using tovrin_update::http::part_path;
using tovrin_update::http::partial_bytes;
[[nodiscard]] std::expected<std::string, Error> sha256_file(const std::filesystem::path& path);
std::string hex(std::string_view bytes);
void clean_downloads(const std::filesystem::path& folder, std::int64_t part_age, std::int64_t other_age);

}  // namespace palevo_launcher_native::http
