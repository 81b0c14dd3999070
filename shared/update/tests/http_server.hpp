#pragma once
// An in-process HTTP(S) server for the client's tests, with a certificate authority made by the
// openssl command.

#include <httplib.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <tovrin_test_support/test_support.hpp>

namespace update_test {

// A test certificate authority and a server certificate for localhost and 127.0.0.1.
class TestCa {
 public:
  static const TestCa& get();
  std::filesystem::path ca;
  std::filesystem::path cert;
  std::filesystem::path key;

 private:
  TestCa();
  tovrin_test_support::TempDir dir_;
};

class TestServer {
 public:
  explicit TestServer(bool tls);
  ~TestServer();
  TestServer(const TestServer&) = delete;
  TestServer& operator=(const TestServer&) = delete;

  httplib::Server& server() { return *server_; }
  int port() const { return port_; }
  // https://localhost:PORT or http://127.0.0.1:PORT, then the path.
  std::string url(const std::string& path) const;

  // Every request's Range header ("" without one), in order.
  std::vector<std::string> ranges() const;
  void record(const httplib::Request& req);
  int requests() const;

  void start();

 private:
  bool tls_;
  std::unique_ptr<httplib::Server> server_;
  int port_ = 0;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::vector<std::string> ranges_;
};

// Serves the request's Range itself: the library would otherwise cut the body again.
void own_ranges(const httplib::Request& req);

}  // namespace update_test
