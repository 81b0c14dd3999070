#pragma once
// Loopback HTTPS for tests: a certificate authority made with the openssl command at test time.

#include <tovrin_test_support/test_support.hpp>

#include <cstdlib>
#include <string>

namespace tovrin_font_store_tests {

// A certificate authority made at test time and a certificate for 127.0.0.1 signed by it.
struct TestCa {
  tovrin_test_support::TempDir dir;
  std::string ca_cert = (dir.path() / "ca.pem").string();
  std::string cert = (dir.path() / "server.pem").string();
  std::string key = (dir.path() / "server.key").string();
  bool ok = false;

  TestCa() {
    const std::string script =
        "cd '" + dir.path().string() + "' && "
        "openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 2 -subj /CN=TestCA "
        "-addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign >/dev/null 2>&1 && "
        "openssl req -newkey rsa:2048 -nodes -keyout server.key -out server.csr -subj /CN=127.0.0.1 >/dev/null 2>&1 && "
        "printf 'subjectAltName=IP:127.0.0.1\\n' > ext.cnf && "
        "openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out server.pem -days 2 "
        "-extfile ext.cnf >/dev/null 2>&1";
    ok = std::system(script.c_str()) == 0;
  }
};

}  // namespace tovrin_font_store_tests
