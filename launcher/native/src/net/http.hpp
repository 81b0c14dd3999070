#pragma once
// How requests travel, as http.cpp keeps it to the library: an agent with its proxy and CA, and the
// one call that sends a request.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "net/proxy.hpp"
#include "palevo_launcher_native/net/http.hpp"
#include "tovrin_update/http.hpp"

namespace tovrin_transport {
class Listener;
}

namespace palevo_launcher_native::http {

// How a request goes: the agent's settings plus the chosen proxy and CA.
struct Prepared {
  Agent agent;
  std::optional<proxy::Proxy> proxy;
  std::optional<std::filesystem::path> ca_file;
  std::vector<std::string> connect_to;
  // A loopback agent's counterpart, whose settings a hop away from loopback takes.
  std::shared_ptr<const Prepared> away;
};

struct Request {
  std::string method = "GET";
  std::vector<std::pair<std::string, std::string>> headers;
  bool decode = true;             // offer gzip and decode it
  std::uint64_t collect_cap = 0;  // keep at most this many body bytes + 1 in Answer::body
  // Streams the body instead of collecting it: false stops the transfer.
  std::function<bool(const Answer& head, std::string_view block)> on_body;
  // Takes the final answer's head, body and waits instead; false stops the transfer.
  tovrin_transport::Listener* answer = nullptr;
};

// Why `send` has no answer: the transport failed, or an address or a redirect was refused. A refused redirect is
// final: asking again meets the same redirect.
struct SendError {
  enum class Kind { Transport, InsecureRedirect, RedirectLoop };
  Kind kind = Kind::Transport;
  std::string message;  // the transport's words, or what was refused
  std::string target;   // the address a refused redirect named
};

// Sends one request, following redirects as the agent says: plain HTTP only to an address the loopback
// rule takes (the first as much as each redirect's, judged before it is sent), never from https to
// anything else, and at most MAX_REDIRECTS of them. An error after the head arrived lands in
// Answer::read_error instead.
[[nodiscard]]
std::expected<Answer, SendError> send(const Prepared& agent, const std::string& url, const Request& request);

// One request of a verified download through `agent`, by the rules of `send`.
tovrin_update::http::Sent send_download(const Prepared& agent, const std::string& url,
                                        std::span<const std::string> headers, tovrin_transport::Listener& answer);

}  // namespace palevo_launcher_native::http
