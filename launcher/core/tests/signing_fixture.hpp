/*
 * Runs openssl and python3 through the shell to supply keys, signatures and second opinions for
 * the tests. Each SigningKey keeps a temporary directory in which its private key, documents and
 * signatures pass from one command to the next as files, while run brings back what a command
 * prints. Signing and forging both return base64 text, the form the signature check takes. A
 * separate helper asks Python's tomllib about a batch of TOML texts.
 */
#pragma once
// Ed25519 keys and detached signatures made by the openssl command, as the maker's publishing
// side makes them.

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <tovrin_test_support/test_support.hpp>

#include "palevo_launcher_core/hosted_catalog.hpp"
#include "quick_signer.hpp"

namespace palevo_launcher_core::fixtures {

// Returns what the command writes to standard output, in full and with any NUL bytes kept. A
// failing command marks the test as failed but does not stop it, so callers may go on with partial
// or empty output.
inline std::string run(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  const int status = ::pclose(pipe);
  EXPECT_EQ(status, 0) << command;
  return out;
}

// Single quotes keep spaces and dollar signs from the shell; the path itself must not contain a
// single quote.
inline std::string quoted(const std::filesystem::path& p) { return "'" + p.string() + "'"; }

class SigningKey {
 public:
  // The private key has to be on disk before its public half can be derived, and it stays in
  // key.pem for the later methods.
  SigningKey() {
    run("openssl genpkey -algorithm ed25519 -out " + quoted(dir_ / "key.pem") + " 2>&1");
    public_pem_ = run("openssl pkey -in " + quoted(dir_ / "key.pem") + " -pubout");
    auto key = hosted_catalog::public_key_from_pem(public_pem_);
    EXPECT_TRUE(key.has_value()) << public_pem_;
    if (key) key_ = *key;
  }

  const std::string& public_pem() const { return public_pem_; }
  const hosted_catalog::PublicKey& key() const { return key_; }

  // The ".sig" file: base64 of the 64-byte signature, as one line.
  std::string sign(std::string_view document) const {
    // Each call reuses the same file names, so one object must not sign from two threads at once.
    const auto doc = dir_.write("document", document);
    run("openssl pkeyutl -sign -rawin -inkey " + quoted(dir_ / "key.pem") + " -in " + quoted(doc) + " -out " +
        quoted(dir_ / "document.sig"));
    // With -A openssl writes base64 without a line break, so the newline is added here.
    return run("openssl base64 -A -in " + quoted(dir_ / "document.sig")) + "\n";
  }

  // Signatures in the non-strict forms a lax verifier would still take.
  std::string forge_noncanonical_s(std::string_view document) const {
    // The signature goes to the script as a shell argument, without its line end.
    std::string sig = sign(document);
    while (!sig.empty() && sig.back() == '\n') sig.pop_back();
    return run("python3 " + script() + " noncanonical-s '" + sig + "'");
  }
  std::string forge_small_order_r(std::string_view document) const {
    const auto doc = dir_.write("document", document);
    run("openssl pkey -in " + quoted(dir_ / "key.pem") + " -outform DER -out " + quoted(dir_ / "key.der"));
    return run("python3 " + script() + " small-order-r " + quoted(dir_ / "key.der") + " " + quoted(doc));
  }

  // Whether openssl, a verifier that lets a small-order R through, takes a signature.
  bool openssl_accepts(std::string_view document, const std::string& signature) const {
    const auto doc = dir_.write("checked", document);
    const auto b64 = dir_.write("checked.b64", signature + "\n");
    // The verify command reads a raw signature, so the base64 is decoded to a file first.
    run("openssl base64 -d -A -in " + quoted(b64) + " -out " + quoted(dir_ / "checked.sig"));
    const std::string pub = quoted(dir_.write("public.pem", public_pem_));
    const std::string command = "openssl pkeyutl -verify -rawin -pubin -inkey " + pub + " -in " + quoted(doc) +
                                " -sigfile " + quoted(dir_ / "checked.sig") + " >/dev/null 2>&1";
    // A refusal is a legitimate answer here. Going through run would record the non-zero exit
    // status as a test failure.
    return std::system(command.c_str()) == 0;
  }

 private:
  static std::string script() { return quoted(tovrin_test_support::test_path("test_dir") / "tests/tools/forge_ed25519.py"); }

  tovrin_test_support::TempDir dir_;
  std::string public_pem_;
  // Value-initialised, so key() still returns a defined value when the PEM did not parse.
  hosted_catalog::PublicKey key_{};
};

// Whether an independent TOML reader takes each text; one reader run for all of them.
inline std::vector<bool> tomllib_verdicts(const std::vector<std::string>& texts) {
  tovrin_test_support::TempDir dir;
  std::string command =
      "python3 -c 'import sys, tomllib\n"
      "for p in sys.argv[1:]:\n"
      " try:\n  tomllib.load(open(p, \"rb\")); print(1)\n"
      " except tomllib.TOMLDecodeError:\n  print(0)'";
  // Files are passed in the order of the texts, so verdict i belongs to texts[i].
  for (std::size_t i = 0; i < texts.size(); ++i) {
    command += " " + quoted(dir.write(std::to_string(i) + ".toml", texts[i]));
  }
  const std::string out = run(command);
  std::vector<bool> verdicts;
  for (const char c : out) {
    // Skips the newlines: "1\n0\n" becomes true, false.
    if (c == '0' || c == '1') verdicts.push_back(c == '1');
  }
  // An exception other than TOMLDecodeError, such as the one for bytes that are not UTF-8, ends
  // the script early and leaves too few verdicts.
  EXPECT_EQ(verdicts.size(), texts.size()) << out;
  return verdicts;
}

}  // namespace palevo_launcher_core::fixtures
