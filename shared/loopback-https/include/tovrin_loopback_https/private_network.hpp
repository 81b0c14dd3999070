#pragma once
// The calling thread in a network namespace of its own, for a test that needs an address off loopback
// that nothing outside can reach or be reached by: loopback is up, and one end of a veth pair holds
// ADDRESS. Threads started meanwhile (servers, clients' workers) share it; the thread goes back to its
// own namespace at the end, and the namespace goes with its last socket. Needs root, as tests run.

#include <optional>
#include <string>
#include <string_view>

#include <tovrin_loopback_https/raw_server.hpp>
#include <tovrin_test_support/test_support.hpp>

namespace tovrin_loopback_https {

class PrivateNetwork {
 public:
  static constexpr std::string_view ADDRESS = "10.77.0.1";

  PrivateNetwork();
  PrivateNetwork(const PrivateNetwork&) = delete;
  PrivateNetwork& operator=(const PrivateNetwork&) = delete;
  ~PrivateNetwork();

  bool ok() const { return why_.empty(); }
  // What failed, for the test's message.
  const std::string& why() const { return why_; }

 private:
  int home_ = -1;
  std::string why_;
};

// In a private network: a proxy on its address off loopback, which records every request and refuses
// it unless told otherwise, and a plain service at [::1] and at 127.0.0.1, which answers "direct"
// unless told otherwise; what a test needs to see that a loopback hop never reaches a proxy.
struct ProxyOffLoopback {
  static std::string refused(std::string_view request);
  static std::string direct(std::string_view request);

  explicit ProxyOffLoopback(RawServer::Answer service = direct, RawServer::Answer proxy_answer = refused);
  bool ok() const { return network.ok() && v6.ok() && v4.ok() && proxy.ok(); }
  std::string why() const { return network.ok() ? "a server did not start" : network.why(); }

  PrivateNetwork network;  // first: the servers' sockets are made in it
  RawServer v6;
  RawServer v4;
  RawServer proxy;
};

// The environment's two bypass variables, each unset or set, alike and at odds, that between them
// bypass "localhost": every host where `every_host` says so, else that name and no other.
struct BypassVariables {
  std::optional<std::string_view> lower;  // no_proxy
  std::optional<std::string_view> upper;  // NO_PROXY
  bool every_host;
};
inline constexpr BypassVariables BYPASSES_OF_LOCALHOST[] = {
    {"*", std::nullopt, true},
    {std::nullopt, "*", true},
    {"*,files.internal.test", std::nullopt, true},
    {std::nullopt, "*,files.internal.test", true},
    {"files.internal.test, *", std::nullopt, true},
    {std::nullopt, "files.internal.test, *", true},
    {"*", "files.internal.test", true},
    {"files.internal.test", "*", true},
    {"*", "", true},
    {"", "*", true},
    {"localhost", "files.internal.test", false},
    {"files.internal.test", "localhost", false},
};
// The two values, for a test's trace.
std::string describe(const BypassVariables& variables);
// A case's two variables, set or unset for the scope.
class ScopedBypass {
 public:
  explicit ScopedBypass(const BypassVariables& variables);

 private:
  tovrin_test_support::ScopedEnv lower_, upper_;
};

}  // namespace tovrin_loopback_https
