#pragma once
// A certificate authority for loopback TLS peers, made by the openssl command at test time.

#include <tovrin_test_support/test_support.hpp>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>

namespace tovrin_loopback_https {

namespace test_ca_detail {

inline bool make_in(const std::filesystem::path& dir) {
  const std::string script =
      "cd '" + dir.string() +
      "' && "
      "openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 2 -subj /CN=TestCA "
      "-addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign >/dev/null 2>&1 && "
      "openssl req -newkey rsa:2048 -nodes -keyout server.key -out server.csr -subj /CN=127.0.0.1 >/dev/null 2>&1 && "
      "printf 'subjectAltName=IP:127.0.0.1,IP:127.0.0.2,DNS:localhost\\n' > ext.cnf && "
      "openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out server.pem -days 2 "
      "-extfile ext.cnf >/dev/null 2>&1";
  return std::system(script.c_str()) == 0;
}

inline bool copy_into(const std::filesystem::path& from, const std::filesystem::path& to) {
  for (const char* name : {"ca.pem", "ca.key", "ca.srl", "server.pem", "server.key"}) {
    std::error_code ec;
    std::filesystem::copy_file(from / name, to / name, std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) return false;
  }
  return true;
}

}  // namespace test_ca_detail

// Writes into `dir` a certificate authority (ca.pem, ca.key, ca.srl) and a certificate for
// 127.0.0.1, 127.0.0.2 and localhost signed by it (server.pem, server.key). The keys are made once per process and
// copied to each caller: two RSA keys take half a second of processor time, and many fixtures make them.
inline bool make_test_ca(const std::filesystem::path& dir) {
  static std::mutex mutex;
  static std::unique_ptr<tovrin_test_support::TempDir> made;
  std::lock_guard lock(mutex);
  // A forked child's exit removes the kept copy: it is made again.
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (!made) {
      auto fresh = std::make_unique<tovrin_test_support::TempDir>();
      if (!test_ca_detail::make_in(fresh->path())) return false;
      made = std::move(fresh);
    }
    if (test_ca_detail::copy_into(made->path(), dir)) return true;
    made.reset();
  }
  return false;
}

// A certificate authority in a folder of its own and a certificate for 127.0.0.1 (and 127.0.0.2 and
// localhost) signed by it.
struct TestCa {
  tovrin_test_support::TempDir dir;
  std::string ca_cert = (dir.path() / "ca.pem").string();
  std::string cert = (dir.path() / "server.pem").string();
  std::string key = (dir.path() / "server.key").string();
  bool ok = make_test_ca(dir.path());
};

}  // namespace tovrin_loopback_https
