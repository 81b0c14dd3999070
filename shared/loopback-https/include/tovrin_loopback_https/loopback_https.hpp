#pragma once
// Loopback servers for tests: HTTPS with a certificate authority made by the openssl command at
// test time (test_ca.hpp), and plain HTTP beside it, both serving fixed bodies by path.

#include <tovrin_loopback_https/test_ca.hpp>
#include <tovrin_test_support/test_support.hpp>

#include <httplib.h>

#include <fmt/format.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tovrin_loopback_https {

// An HTTPS server on 127.0.0.1 and a plain-HTTP one beside it (the preview service's side),
// each answering GET with the body served at the path, or 404. Every request is counted; the
// plain server's paths count under "preview:<path>".
class Servers {
 public:
  explicit Servers(const TestCa& ca)
      : tls_(std::make_unique<httplib::SSLServer>(ca.cert.c_str(), ca.key.c_str())),
        plain_(std::make_unique<httplib::Server>()) {
    for (httplib::Server* s : {static_cast<httplib::Server*>(tls_.get()), plain_.get()}) {
      const bool is_plain = s == plain_.get();
      s->Get(R"(/.*)", [this, is_plain](const httplib::Request& req, httplib::Response& res) {
        std::function<void(const std::string&)> hook;
        std::string body;
        bool found = false;
        {
          std::lock_guard lock(mutex_);
          auto& bodies = is_plain ? plain_bodies_ : bodies_;
          ++hits_[(is_plain ? "preview:" : "") + req.path];
          hook = on_request_;
          if (auto it = bodies.find(req.path); it != bodies.end()) {
            body = it->second;
            found = true;
          }
        }
        if (hook) hook(req.path);
        if (found)
          res.set_content(body, "application/octet-stream");
        else
          res.status = 404;
      });
    }
    port_ = tls_->bind_to_any_port("127.0.0.1");
    plain_port_ = plain_->bind_to_any_port("127.0.0.1");
    threads_.emplace_back([this] { tls_->listen_after_bind(); });
    threads_.emplace_back([this] { plain_->listen_after_bind(); });
    while (!tls_->is_running() || !plain_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  Servers(const Servers&) = delete;
  Servers& operator=(const Servers&) = delete;
  ~Servers() {
    tls_->stop();
    plain_->stop();
    for (auto& t : threads_) t.join();
  }

  void serve(const std::string& path, std::string body) {
    std::lock_guard lock(mutex_);
    bodies_[path] = std::move(body);
  }
  void serve_plain(const std::string& path, std::string body) {
    std::lock_guard lock(mutex_);
    plain_bodies_[path] = std::move(body);
  }
  int hits(const std::string& path) {
    std::lock_guard lock(mutex_);
    return hits_[path];
  }
  // Called with each request's path on the server's thread before it answers.
  void on_request(std::function<void(const std::string&)> hook) {
    std::lock_guard lock(mutex_);
    on_request_ = std::move(hook);
  }

  // "127.0.0.1:<port>" of the HTTPS server.
  std::string host() const { return fmt::format("127.0.0.1:{}", port_); }
  std::string url(const std::string& path) const { return fmt::format("https://{}{}", host(), path); }
  std::string plain_url() const { return fmt::format("http://127.0.0.1:{}", plain_port_); }
  int plain_port() const { return plain_port_; }

 private:
  std::unique_ptr<httplib::SSLServer> tls_;
  std::unique_ptr<httplib::Server> plain_;
  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::map<std::string, std::string> bodies_, plain_bodies_;
  std::map<std::string, int> hits_;
  std::function<void(const std::string&)> on_request_;
  int port_ = 0;
  int plain_port_ = 0;
};

}  // namespace tovrin_loopback_https
