/*
 * Runs an HTTP or HTTPS server inside the test process, on a loopback port the system picks, with
 * certificates made on demand by the openssl command. The constructor already binds the port, so a
 * test can register handlers and build URLs before start() launches the listening thread and waits
 * for it to run. Handlers call record() on the server's threads while the test reads the list from
 * its own, so a mutex guards it.
 */
#include "http_server.hpp"

#include <cstdlib>
#include <stdexcept>

#include <fmt/format.h>
#include <tovrin_test_support/wait.hpp>

namespace update_test {

namespace {
void sh(const std::string& command) {
  if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
}
}  // namespace

TestCa::TestCa() {
  const auto d = dir_.path().string();
  dir_.write("ext.cnf", "subjectAltName=DNS:localhost,DNS:github.com,IP:127.0.0.1\nbasicConstraints=CA:FALSE\n");
  sh(fmt::format("cd '{}' && openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes "
                 "-keyout ca.key -out ca.pem -days 2 -subj '/CN=Update Test CA' "
                 "-addext 'basicConstraints=critical,CA:TRUE' -addext 'keyUsage=critical,keyCertSign,cRLSign' 2>/dev/null",
                 d));
  // The names a client checks come from ext.cnf at signing, so that file and the authority's key
  // must exist before this step.
  sh(fmt::format("cd '{}' && openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout server.key "
                 "-out server.csr -subj '/CN=localhost' 2>/dev/null && "
                 "openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out server.pem -days 2 "
                 "-extfile ext.cnf 2>/dev/null",
                 d));
  ca = dir_.path() / "ca.pem";
  cert = dir_.path() / "server.pem";
  key = dir_.path() / "server.key";
}

const TestCa& TestCa::get() {
  // Built on first use and then shared, so the openssl commands run once per process.
  static TestCa ca;
  return ca;
}

TestServer::TestServer(bool tls) : tls_(tls) {
  if (tls) {
    const auto& ca = TestCa::get();
    server_ = std::make_unique<httplib::SSLServer>(ca.cert.c_str(), ca.key.c_str());
  } else {
    server_ = std::make_unique<httplib::Server>();
  }
  port_ = server_->bind_to_any_port("127.0.0.1");
}

void TestServer::start() {
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  if (!tovrin_test_support::wait_until([&] { return server_->is_running(); }, [](bool up) { return up; })) {
    throw std::runtime_error("the test server on port " + std::to_string(port_) + " never ran");
  }
}

TestServer::~TestServer() {
  // stop() makes listen_after_bind() return, without which the join would wait for ever. A server
  // that was never started has no thread to join.
  server_->stop();
  if (thread_.joinable()) thread_.join();
}

std::string TestServer::url(const std::string& path) const {
  return tls_ ? fmt::format("https://localhost:{}{}", port_, path) : fmt::format("http://127.0.0.1:{}{}", port_, path);
}

void TestServer::record(const httplib::Request& req) {
  std::lock_guard lock(mutex_);
  ranges_.push_back(req.get_header_value("Range"));
}

std::vector<std::string> TestServer::ranges() const {
  std::lock_guard lock(mutex_);
  return ranges_;
}

int TestServer::requests() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(ranges_.size());
}

void own_ranges(const httplib::Request& req) { const_cast<httplib::Request&>(req).ranges.clear(); }

}  // namespace update_test
