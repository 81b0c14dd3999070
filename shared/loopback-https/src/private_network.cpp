/*
 * Moves the calling thread into a fresh network namespace, sets its links up with the ip command,
 * and starts plain servers inside it. The set-up runs in stages, and a stage that fails leaves its
 * reason in why_. The kept descriptor of the old namespace tells the destructor whether there is a
 * move to undo. Servers must be made after the move, which the struct's member order gives. The
 * bypass helpers turn a table row into two environment variables held for a scope.
 */
#include "tovrin_loopback_https/private_network.hpp"

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <fmt/format.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <utility>

namespace tovrin_loopback_https {

PrivateNetwork::PrivateNetwork() {
  std::string ip;
  for (const char* at : {"/usr/sbin/ip", "/sbin/ip", "/usr/bin/ip", "/bin/ip"})
    if (std::filesystem::exists(at)) ip = at;
  if (ip.empty()) {
    why_ = "the ip command (iproute2) is not installed";
    return;
  }
  home_ = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
  if (home_ < 0) {
    why_ = fmt::format("can't open this thread's network namespace ({})", std::strerror(errno));
    return;
  }
  if (::unshare(CLONE_NEWNET) != 0) {
    why_ = fmt::format("can't make a network namespace ({})", std::strerror(errno));
    ::close(home_);
    // Cleared because the thread never moved: the destructor takes a set home_ as a namespace to
    // go back to.
    home_ = -1;
    return;
  }
  // A child started from this thread runs in its namespace.
  const std::string script = fmt::format(
      "{0} link set lo up && {0} link add tvp0 type veth peer name tvp1 && {0} address add {1}/24 dev tvp0 && "
      "{0} link set tvp0 up && {0} link set tvp1 up",
      ip, ADDRESS);
  // home_ stays set on this failure: the thread has already moved, so the destructor must bring it
  // back though ok() is false.
  if (std::system(script.c_str()) != 0) why_ = "can't set up the namespace's links: " + script;
}

PrivateNetwork::~PrivateNetwork() {
  if (home_ < 0) return;
  if (::setns(home_, CLONE_NEWNET) != 0) std::abort();  // the rest of the tests would run in the wrong network
  ::close(home_);
}

std::string ProxyOffLoopback::refused(std::string_view) {
  return "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n";
}

std::string ProxyOffLoopback::direct(std::string_view) { return "HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\ndirect"; }

// `service` is copied into v6 and only then moved into v4, which holds because members are made in
// the order they are declared.
ProxyOffLoopback::ProxyOffLoopback(RawServer::Answer service, RawServer::Answer proxy_answer)
    : v6(service, RawServer::Kind::Plain, {}, "::1"),
      v4(std::move(service)),
      proxy(std::move(proxy_answer), RawServer::Kind::Plain, {}, std::string(PrivateNetwork::ADDRESS)) {}

std::string describe(const BypassVariables& variables) {
  const auto shown = [](std::optional<std::string_view> value) {
    return value ? fmt::format("\"{}\"", *value) : std::string("unset");
  };
  return fmt::format("no_proxy {}, NO_PROXY {}", shown(variables.lower), shown(variables.upper));
}

namespace private_network_local {
namespace {
std::optional<std::string> owned(std::optional<std::string_view> value) {
  return value ? std::optional<std::string>(*value) : std::nullopt;
}
}  // namespace
}  // namespace private_network_local

ScopedBypass::ScopedBypass(const BypassVariables& variables)
    : lower_("no_proxy", private_network_local::owned(variables.lower)),
      upper_("NO_PROXY", private_network_local::owned(variables.upper)) {}

}  // namespace tovrin_loopback_https
