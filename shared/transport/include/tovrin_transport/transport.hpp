#pragma once
// One HTTP exchange over libcurl: the handle's set-up (proxy, TLS, protocols, time and size
// limits), the response heads it sees, and a listener that takes the body and may stop it. What a
// status, a redirect or a failure means is the calling client's policy (a redirect's target is
// `url::resolve`'s).

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tovrin_transport {

struct Header {
  std::string name;   // lower case
  std::string value;  // without surrounding blanks
};

// A response's status line and headers.
struct Head {
  long status = 0;
  std::vector<Header> headers;
  std::optional<std::string> get(std::string_view lower_name) const;
};

// Connections, name lookups and TLS sessions shared by the exchanges that name it; threads may share it.
class Pool {
 public:
  Pool();
  ~Pool();
  Pool(const Pool&) = delete;
  Pool& operator=(const Pool&) = delete;
  struct State;
  State& state() const { return *state_; }

 private:
  std::unique_ptr<State> state_;
};

// Straight to the server, whatever the environment's proxy variables say.
struct Direct {};
// As libcurl reads the environment's proxy variables, with the environment's bypass list
// (`environment_bypass`) spelt by `no_proxy`.
struct EnvironmentProxy {};
struct Proxy {
  std::string url;  // scheme://host:port
  std::optional<std::string> user;
  std::optional<std::string> password;
  std::vector<std::string> bypass;  // hosts reached directly, as settings write them ("[::1]", "*.corp")
};
// Whatever the route, an address the loopback rule takes (`url::is_loopback`) goes straight to the server.
using Route = std::variant<Direct, EnvironmentProxy, const Proxy*>;

// A bypass list in the one spelling libcurl matches: an address without its brackets ("::1"), a domain
// suffix without its wildcard (".corp"), blanks and commas as separators; and the loopback addresses
// always, so that a hop libcurl follows itself to loopback does not go through the proxy either. A
// list that holds "*" bypasses every host: it is spelt "*" alone.
std::string no_proxy(std::span<const std::string> entries);

// The environment's bypass list, the one reading every client takes: the entries of `no_proxy` and of
// `NO_PROXY`, separated as libcurl separates them, each once. Where the two disagree, a host either
// lists goes direct, so that turning the proxy off in one spelling never leaves a client on it.
std::vector<std::string> environment_bypass();

struct Request {
  std::string url;
  std::string_view user_agent;
  std::string_view protocols = "https";  // the schemes allowed, redirects included
  bool head_only = false;                // HEAD
  std::span<const std::string> headers;  // "Name: value" lines
  // Encodings offered and decoded ("" offers every one libcurl knows); none leaves the body as sent.
  std::optional<std::string_view> accept_encoding;
  long follow = 0;  // redirects libcurl follows itself
  Route route = Direct{};
  const std::filesystem::path* ca_file = nullptr;
  std::span<const std::string> connect_to;  // "host:port:connect-host:connect-port"
  Pool* pool = nullptr;
  std::size_t buffer = 0;  // receive block; 0 keeps libcurl's

  std::optional<std::chrono::milliseconds> whole;    // the whole exchange
  std::optional<std::chrono::milliseconds> connect;
  std::optional<std::chrono::milliseconds> head;     // from the start to the final head
  std::optional<std::chrono::milliseconds> body;     // from the final head to the end
  std::optional<std::chrono::milliseconds> stall;    // no body bytes for this long (whole seconds, at least 1)
  std::optional<std::uint64_t> max_body;             // more body bytes end the exchange
  bool refuse_declared_over = false;                 // and a stated length over max_body ends it before any
};

// Sees one exchange as it goes; a false answer ends it (Failure::Stopped).
class Listener {
 public:
  // Each response's head, once its headers have ended where libcurl ends them (a line that starts
  // with CR or LF, or the first body bytes), before any of its body, and only with a status its
  // status line reads (UNREADABLE_STATUS); interim 1xx heads are skipped.
  virtual bool on_head(const Head&) { return true; }
  virtual bool on_body(const Head& head, std::string_view block) = 0;
  // Called often while the exchange waits or moves.
  virtual bool on_tick() { return true; }

 protected:
  ~Listener() = default;
};

enum class Failure {
  None,
  Stopped,      // the listener ended it
  HeadTimeout,  // Request::head passed
  BodyTimeout,  // Request::body passed
  TimedOut,     // Request::whole or connect passed, or the body stalled
  TooLarge,     // over Request::max_body
  Receive,      // the answer broke off (its head included: CUT_SHORT), its status was not believed
                // (UNREADABLE_STATUS), its head was too long (HEAD_TOO_LONG), or it could not be decoded
  Other,
};

// The words of a transfer that ended before its final head did: libcurl takes the end of the
// connection for the end of the answer, and a status line alone for a whole head.
inline constexpr std::string_view CUT_SHORT = "the answer's head was cut short";
// The words of an answer whose status is not believed: a status line that does not read as
// "HTTP/1.0", "HTTP/1.1" or "HTTP/2", a blank and three digits (then the end, or a blank and a
// reason), or that libcurl read otherwise; a final status outside 200-599; or a switch of protocols,
// which nothing here asks for.
inline constexpr std::string_view UNREADABLE_STATUS = "the answer's status line is unreadable";
// The words of an answer with a line in its head longer than libcurl holds (100 KiB), a status line or a
// header, which libcurl reports as running out of memory.
inline constexpr std::string_view HEAD_TOO_LONG = "the answer's head is too long";

struct Outcome {
  Failure failure = Failure::None;
  std::string words;      // libcurl's account of a failure
  Head head;              // the last response's; status 0 when none came
  bool head_seen = false;               // the last head's headers ended (an exchange that ends without it fails)
  std::uint64_t received = 0;           // body bytes handed to the listener
  bool ok() const { return failure == Failure::None; }
};

Outcome perform(const Request& request, Listener& listener);

}  // namespace tovrin_transport
