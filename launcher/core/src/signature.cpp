// The one check of a detached Ed25519 signature, and the pinned key it checks against.

#include <sodium.h>

#include <algorithm>
#include <array>

#include "palevo_launcher_core/hosted_catalog.hpp"
#include "pinned_key.hpp"
#include "unicode.hpp"

namespace palevo_launcher_core::hosted_catalog {
namespace {

// SEQUENCE { SEQUENCE { OID 1.3.101.112 } BIT STRING (32 bytes) }
constexpr std::array<std::uint8_t, 12> ED25519_SPKI_PREFIX = {0x30, 0x2a, 0x30, 0x05, 0x06, 0x03,
                                                               0x2b, 0x65, 0x70, 0x03, 0x21, 0x00};
constexpr std::string_view PEM_BEGIN = "-----BEGIN PUBLIC KEY-----";
constexpr std::string_view PEM_END = "-----END PUBLIC KEY-----";
constexpr std::size_t PEM_LINE = 64;

bool sodium_ready() {
  // The static runs sodium_init once, even with several threads calling. It returns 1 when the
  // library was already set up, hence `>= 0`; a failure is remembered too.
  static const bool ready = sodium_init() >= 0;
  return ready;
}

// Canonical standard base64 with padding and zero trailing bits, nothing else.
std::optional<std::vector<std::uint8_t>> strict_base64(std::string_view text) {
  if (!sodium_ready()) return std::nullopt;
  // Empty text decodes to no bytes and counts as success; the callers turn it away by its length.
  if (text.empty()) return std::vector<std::uint8_t>{};
  // Room for the longest possible result: 88 characters reserve 66 bytes, and a signature's 64 are
  // kept by the resize below.
  std::vector<std::uint8_t> out((text.size() + 3) / 4 * 3);
  std::size_t length = 0;
  const char* end = nullptr;
  // No characters are set to be ignored, so a space or line break inside the text isn't skipped.
  // Because `end` is passed, libsodium doesn't itself fail on trailing characters; comparing it
  // with the end of the text does.
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &length, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size()) {
    return std::nullopt;
  }
  out.resize(length);
  return out;
}

}  // namespace

std::optional<PublicKey> public_key_from_der(std::span<const std::uint8_t> der) {
  // The length, 12 + 32 = 44 bytes, is tested first so that the prefix comparison can't run past
  // the input. The fixed prefix also shuts out keys of other algorithms.
  if (der.size() != ED25519_SPKI_PREFIX.size() + 32 ||
      !std::equal(ED25519_SPKI_PREFIX.begin(), ED25519_SPKI_PREFIX.end(), der.begin())) {
    return std::nullopt;
  }
  PublicKey key;
  std::copy(der.begin() + ED25519_SPKI_PREFIX.size(), der.end(), key.bytes.begin());
  // The point must decode; a key of small order could never vouch for anything.
  if (!sodium_ready() || crypto_core_ed25519_is_valid_point(key.bytes.data()) != 1) return std::nullopt;
  return key;
}

std::optional<PublicKey> public_key_from_pem(std::string_view pem) {
  // One final newline is allowed; a second one makes the end marker test fail.
  if (pem.ends_with('\n')) pem.remove_suffix(1);
  if (!pem.starts_with(PEM_BEGIN) || !pem.ends_with(PEM_END)) return std::nullopt;
  std::string_view body = pem.substr(PEM_BEGIN.size(), pem.size() - PEM_BEGIN.size() - PEM_END.size());
  // Both markers must stand on lines of their own. The size test keeps a single newline from
  // serving as both, which would make the subtraction below wrap around.
  if (!body.starts_with('\n') || !body.ends_with('\n') || body.size() < 2) return std::nullopt;
  body = body.substr(1, body.size() - 2);
  std::string joined;
  while (true) {
    const auto newline = body.find('\n');
    const auto line = body.substr(0, newline);
    // Blank lines and lines over 64 characters are refused. A carriage return stays in the line
    // and is then refused by the base64 step.
    if (line.empty() || line.size() > PEM_LINE) return std::nullopt;
    joined += line;
    if (newline == std::string_view::npos) break;
    body.remove_prefix(newline + 1);
  }
  const auto der = strict_base64(joined);
  if (!der) return std::nullopt;
  return public_key_from_der(*der);
}

std::string_view pinned_key_text() { return generated::PINNED_KEY_TEXT; }

// The key is parsed anew on each call, and text that doesn't parse becomes an error, so no check
// can go ahead without a key.
std::expected<PublicKey, Error> pinned_key() {
  if (auto key = public_key_from_pem(pinned_key_text())) return *key;
  return std::unexpected(Error(ErrorKind::Key, "invalid compiled catalog key"));
}

std::expected<void, Error> check_signature(std::string_view document, std::string_view signature,
                                           std::size_t document_limit, const PublicKey& key) {
  const auto refuse = [](const char* text) { return std::unexpected(Error(ErrorKind::Signature, text)); };
  // Both limits are applied before any decoding or hashing is spent on the input.
  if (document.size() > document_limit || signature.size() > SIGNATURE_LIMIT) {
    return refuse("signed file or signature exceeds its byte limit");
  }
  if (!tovrin_i18n::utf8::valid(signature)) return refuse("signature is not UTF-8");
  // Surrounding white space, such as a final newline, is tolerated; inside the base64 it isn't.
  const auto decoded = strict_base64(detail::trim_white_space(signature));
  if (!decoded) return refuse("invalid base64 signature");
  // The verify call takes no signature length and reads crypto_sign_BYTES bytes, so a shorter
  // buffer must not reach it.
  if (decoded->size() != crypto_sign_BYTES) return refuse("invalid Ed25519 signature length");
  // libsodium's verification is the strict one: canonical S, no small-order R or key, no cofactor.
  if (crypto_sign_verify_detached(decoded->data(), reinterpret_cast<const unsigned char*>(document.data()),
                                  document.size(), key.bytes.data()) != 0) {
    return refuse("signature does not match the pinned key");
  }
  return {};
}

}  // namespace palevo_launcher_core::hosted_catalog
