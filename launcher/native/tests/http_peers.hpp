#pragma once
// Real peers for the HTTP tests: an in-process server, a test certificate authority made by the
// openssl command, and programs (nginx, tinyproxy) started on free loopback ports.

#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>

#include "palevo_launcher_native/net/http.hpp"
#include "palevo_launcher_native/source/github_api.hpp"
#include "net/proxy.hpp"
#include "tovrin_loopback_https/test_ca.hpp"
#include "tovrin_test_support/test_support.hpp"
#include "tovrin_test_support/wait.hpp"

extern char** environ;

namespace http_peers {

// No proxy variable and no token leaks in from the machine running the tests.
struct CleanEnv {
  std::vector<std::unique_ptr<tovrin_test_support::ScopedEnv>> vars;
  explicit CleanEnv(std::optional<std::string> token = std::nullopt) {
    for (auto v : palevo_launcher_native::proxy::ENV_VARIABLES) {
      vars.push_back(std::make_unique<tovrin_test_support::ScopedEnv>(std::string(v), std::nullopt));
    }
    vars.push_back(std::make_unique<tovrin_test_support::ScopedEnv>(
        std::string(palevo_launcher_native::github_api::TOKEN_VARIABLE), token));
  }
};

inline int free_port() {
  int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(s);
  return ntohs(a.sin_port);
}

inline bool wait_for_port(int port, std::chrono::seconds limit = std::chrono::seconds(20)) {
  return tovrin_test_support::wait_until(
             [&] {
               int s = ::socket(AF_INET, SOCK_STREAM, 0);
               sockaddr_in a{};
               a.sin_family = AF_INET;
               a.sin_port = htons(static_cast<uint16_t>(port));
               a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
               const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
               ::close(s);
               return ok;
             },
             [](bool ok) { return ok; }, limit)
      .reached;
}

// A child program, stopped by its id when the test ends.
class Child {
 public:
  explicit Child(std::vector<std::string> argv) {
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    if (posix_spawnp(&pid_, args[0], nullptr, nullptr, args.data(), environ) != 0) pid_ = -1;
  }
  Child(const Child&) = delete;
  ~Child() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      int st = 0;
      ::waitpid(pid_, &st, 0);
    }
  }
  bool started() const { return pid_ > 0; }

 private:
  pid_t pid_ = -1;
};

// A certificate authority and a certificate for 127.0.0.1 signed by it.
struct TestCa {
  tovrin_test_support::TempDir dir;
  std::filesystem::path ca_cert = dir / "ca.pem";
  std::filesystem::path cert = dir / "server.pem";
  std::filesystem::path key = dir / "server.key";
  bool ok = tovrin_loopback_https::make_test_ca(dir.path());
};

// An in-process server on a free loopback port, plain or TLS.
class Server {
 public:
  Server() : server_(std::make_unique<httplib::Server>()) {}
  Server(const TestCa& ca) : Server(ca.cert, ca.key) {}
  Server(const std::filesystem::path& cert, const std::filesystem::path& key)
      : server_(std::make_unique<httplib::SSLServer>(cert.c_str(), key.c_str())), tls_(true) {}
  ~Server() { stop(); }

  httplib::Server& operator*() { return *server_; }
  httplib::Server* operator->() { return server_.get(); }

  void start(const char* address = "127.0.0.1") {
    // An answer's head and body go out as separate writes: with Nagle's algorithm the body waits
    // for the client's delayed acknowledgement, 40 ms per request on loopback.
    server_->set_tcp_nodelay(true);
    port_ = server_->bind_to_any_port(address);
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    if (!tovrin_test_support::wait_until([this] { return server_->is_running(); }, [](bool up) { return up; })) {
      throw std::runtime_error("the loopback server never ran");
    }
    address_ = address;
  }
  void stop() {
    if (thread_.joinable()) {
      server_->stop();
      thread_.join();
    }
  }
  std::string url(std::string_view path) const {
    return std::string(tls_ ? "https://" : "http://") + address_ + ":" + std::to_string(port_) + std::string(path);
  }
  int port() const { return port_; }

 private:
  std::unique_ptr<httplib::Server> server_;
  bool tls_ = false;
  int port_ = 0;
  std::string address_;
  std::thread thread_;
};

}  // namespace http_peers
