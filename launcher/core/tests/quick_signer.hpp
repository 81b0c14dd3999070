/*
 * Generates an Ed25519 key pair on construction, keeps the raw public half for the verifying side
 * and returns signatures as base64 text.
 */
#pragma once
// An Ed25519 key made in process, for loops where starting the openssl command per document would be
// too slow, and for benchmarks, which link no test framework.

#include <openssl/evp.h>

#include <memory>
#include <string>
#include <string_view>

#include "palevo_launcher_core/hosted_catalog.hpp"

namespace palevo_launcher_core::fixtures {

class QuickSigner {
 public:
  QuickSigner() {
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr),
                                                                    EVP_PKEY_CTX_free);
    EVP_PKEY* raw = nullptr;
    EVP_PKEY_keygen_init(ctx.get());
    EVP_PKEY_keygen(ctx.get(), &raw);
    key_.reset(raw);
    // The length goes in as the buffer's capacity and comes back as the number of bytes written.
    std::size_t length = public_.bytes.size();
    EVP_PKEY_get_raw_public_key(raw, public_.bytes.data(), &length);
  }

  const hosted_catalog::PublicKey& key() const { return public_; }

  std::string sign(std::string_view document) const {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> md(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    // Ed25519 does its own hashing, so no digest may be named, and the document has to be signed
    // in one call.
    EVP_DigestSignInit(md.get(), nullptr, nullptr, nullptr, key_.get());
    unsigned char sig[64];
    std::size_t length = sizeof sig;
    EVP_DigestSign(md.get(), sig, &length, reinterpret_cast<const unsigned char*>(document.data()), document.size());
    // 64 signature bytes make 22 groups of 4 characters, 88 in all, plus the terminating zero that
    // EVP_EncodeBlock writes.
    unsigned char b64[89];
    EVP_EncodeBlock(b64, sig, 64);
    return std::string(reinterpret_cast<char*>(b64), 88);
  }

 private:
  struct Free {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
  };
  std::unique_ptr<EVP_PKEY, Free> key_;
  hosted_catalog::PublicKey public_{};
};

}  // namespace palevo_launcher_core::fixtures
