/*
 * Drives the check of detached Ed25519 signatures, from reading a PEM public key to parsing a
 * signed catalog. The tests make throwaway keys with SigningKey, which signs through the openssl
 * command, and hand document, signature text and key to error_of, whose answer is compared with
 * the message constants. The last test sends signed texts through the feed parser, so the order of
 * its checks shows in which error comes back. Both openssl and python3 must be runnable from the
 * shell.
 */
#include <gtest/gtest.h>

#include <string>

#include "palevo_launcher_core/feed.hpp"
#include "palevo_launcher_core/hosted_catalog.hpp"
#include "signing_fixture.hpp"

namespace signature_test {

namespace {

using namespace palevo_launcher_core;
using hosted_catalog::check_signature;

// These messages are compared whole, so rewording one in the library means changing it here too.
constexpr std::string_view MISMATCH = "signature does not match the pinned key";
constexpr std::string_view BAD_BASE64 = "invalid base64 signature";
constexpr std::string_view BAD_LENGTH = "invalid Ed25519 signature length";
constexpr std::string_view OVER_LIMIT = "signed file or signature exceeds its byte limit";

// Success becomes the text "ok", so one comparison covers both outcomes and a failed test prints
// the actual error. The limit comes last here, but check_signature takes it before the key.
std::string error_of(std::string_view doc, std::string_view sig, const hosted_catalog::PublicKey& key,
                     std::size_t limit = 1048576) {
  const auto r = check_signature(doc, sig, limit, key);
  return r ? std::string("ok") : r.error().text;
}

TEST(PinnedKey, BuiltInKeyIsTheProjectsPemAndParses) {
  const std::string_view text = hosted_catalog::pinned_key_text();
  // 113 is the begin line with its newline (27), 60 base64 characters for 44 bytes plus a newline
  // (61), and the end line with its newline (25).
  EXPECT_EQ(text.size(), 113u);
  EXPECT_TRUE(text.starts_with("-----BEGIN PUBLIC KEY-----\n"));
  // This must stop the test on failure, because the key is dereferenced in the comparison below.
  ASSERT_TRUE(hosted_catalog::pinned_key().has_value());
  // The same key that openssl reads from the same text.
  tovrin_test_support::TempDir dir;
  const auto pem = dir.write("pinned.pem", text);
  const std::string der = fixtures::run("openssl pkey -pubin -in " + fixtures::quoted(pem) + " -outform DER");
  // The raw key is the last 32 of these 44 bytes. If openssl gave less output, der.end() - 32
  // could point before the string, so the size is asserted first.
  ASSERT_EQ(der.size(), 44u);
  // The cast matters where char is signed: a byte of 0x80 or more would otherwise compare as a
  // negative number and differ from its uint8_t twin.
  EXPECT_TRUE(std::equal(der.end() - 32, der.end(), hosted_catalog::pinned_key()->bytes.begin(),
                         [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; }));
}

TEST(PinnedKey, OnlyTheEd25519SubjectPublicKeyInfoIsAccepted) {
  const fixtures::SigningKey signer;
  const std::string& pem = signer.public_pem();
  // The fixed offsets in the cases below rely on this exact layout.
  ASSERT_EQ(pem.size(), 113u);
  EXPECT_TRUE(hosted_catalog::public_key_from_pem(pem).has_value());
  tovrin_test_support::TempDir dir;
  // An X25519 key has the same length but another algorithm.
  fixtures::run("openssl genpkey -algorithm x25519 -out " + fixtures::quoted(dir / "x.pem"));
  const std::string x25519 = fixtures::run("openssl pkey -in " + fixtures::quoted(dir / "x.pem") + " -pubout");
  std::string private_pem = fixtures::run("openssl genpkey -algorithm ed25519");
  // In the case without an end line, 27 skips the begin line and its newline, and 60 takes the
  // base64 body alone.
  const std::string cases[] = {
      x25519,
      private_pem,
      pem.substr(0, pem.size() - 2) + "\n",                        // body cut short
      "-----BEGIN PUBLIC KEY-----\n" + pem.substr(27, 60) + "\n",  // no end line
      std::string(pem).replace(pem.find("PUBLIC"), 6, "PRIVATE"),  // other label
      "",
  };
  for (const std::string& text : cases) EXPECT_FALSE(hosted_catalog::public_key_from_pem(text).has_value()) << text;
  // A small-order point is no key.
  std::vector<std::uint8_t> der = {0x30, 0x2a, 0x30, 0x05, 0x06, 0x03, 0x2b, 0x65, 0x70, 0x03, 0x21, 0x00, 0x01};
  // Zeros fill the array up to the 44 bytes of a complete key, so a wrong length cannot be the
  // reason for the refusal.
  der.resize(44, 0);
  EXPECT_FALSE(hosted_catalog::public_key_from_der(der).has_value());
}

TEST(CheckSignature, AcceptsOpensslSignaturesOverTheExactBytes) {
  const fixtures::SigningKey signer;
  const std::string doc = "[[apps]]\nid = \"lumetto\"\n";
  const std::string sig = signer.sign(doc);
  EXPECT_EQ(sig.size(), 89u);  // 88 characters and the newline
  EXPECT_EQ(error_of(doc, sig, signer.key()), "ok");
  const std::string trimmed = sig.substr(0, 88);
  // Surrounding whitespace is tolerated, and U+3000 shows that trimming goes beyond the ASCII
  // blanks.
  for (const std::string& form : {trimmed, "  " + trimmed + " \r\n", "\n" + trimmed + "\t", "\u3000" + trimmed}) {
    EXPECT_EQ(error_of(doc, form, signer.key()), "ok") << form;
  }
  // Any change to the signed bytes, the final newline included, breaks it.
  std::string flipped = doc;
  // Flipping the lowest bit turns the "s" of "apps" into "r" and keeps the length, so only the
  // content differs.
  flipped[5] ^= 1;
  for (const std::string& changed : {flipped, doc + "\n", doc.substr(0, doc.size() - 1)}) {
    EXPECT_EQ(error_of(changed, sig, signer.key()), MISMATCH);
  }
  // So does another key.
  const fixtures::SigningKey other;
  EXPECT_EQ(error_of(doc, sig, other.key()), MISMATCH);
}

TEST(CheckSignature, RefusesSignatureTextsThatAreNotCanonicalBase64) {
  const fixtures::SigningKey signer;
  const std::string doc = "body";
  // Dropping the newline that sign adds makes the string end in its padding, which the edits below
  // count on.
  const std::string sig = signer.sign(doc).substr(0, 88);
  // 64 bytes are 21 groups of three with one byte left over, hence two padding characters at 86
  // and 87 and the last data character at 85.
  ASSERT_TRUE(sig.ends_with("=="));
  // 63 bytes give 84 characters without padding. 65 bytes give 88, as many as a real signature, so
  // only the decoded length can tell them apart.
  const std::string b64_63 = fixtures::run("head -c 63 /dev/zero | openssl base64 -A");
  const std::string b64_65 = fixtures::run("head -c 65 /dev/zero | openssl base64 -A");
  std::string bad_bits = sig;
  // The last character before "==" carries four unused bits; make one of them non-zero.
  constexpr std::string_view ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  // Clearing the low four bits of the alphabet index keeps the two data bits, and the 1 sets an
  // unused one: "Q" (16) becomes "R" (17). A decoder that ignored those bits would get the same 64
  // bytes.
  bad_bits[85] = ALPHABET[(ALPHABET.find(sig[85]) & ~std::size_t{0xF}) | 1];
  // Whitespace is refused inside the text, though it is trimmed around it. Empty text counts as
  // valid base64 of zero bytes and so fails on length, while a byte that is not UTF-8 is reported
  // ahead of any base64 error.
  const struct {
    std::string text;
    std::string_view error;
  } cases[] = {
      {sig.substr(0, 40) + "\n" + sig.substr(40), BAD_BASE64},
      {sig.substr(0, 40) + " " + sig.substr(40), BAD_BASE64},
      {sig.substr(0, 86), BAD_BASE64},
      {sig + "=", BAD_BASE64},
      {std::string(sig).replace(10, 1, "-"), BAD_BASE64},
      {bad_bits, BAD_BASE64},
      {b64_63, BAD_LENGTH},
      {b64_65, BAD_LENGTH},
      {"", BAD_LENGTH},
      {"\xff" + sig, "signature is not UTF-8"},
  };
  for (const auto& c : cases) EXPECT_EQ(error_of(doc, c.text, signer.key()), c.error) << c.text;
}

TEST(CheckSignature, LimitsAreTestedBeforeAnythingIsDecoded) {
  const fixtures::SigningKey signer;
  const std::string doc(100, 'x');
  const std::string sig = signer.sign(doc).substr(0, 88);
  // The limit is inclusive: 100 bytes pass a limit of 100 and fail one of 99.
  EXPECT_EQ(error_of(doc, sig, signer.key(), 100), "ok");
  EXPECT_EQ(error_of(doc, sig, signer.key(), 99), OVER_LIMIT);
  // Both the size and the signature text are bad here, and the size error must win.
  EXPECT_EQ(error_of(doc + "y", "not even base64", signer.key(), 100), OVER_LIMIT);
  // The signature text has its own bound of 128 bytes, counted before trimming: 20 + 88 + 20
  // passes, and one more space is refused although the trimmed text would be unchanged.
  const std::string padded_128 = std::string(20, ' ') + sig + std::string(20, '\n');
  ASSERT_EQ(padded_128.size(), 128u);
  EXPECT_EQ(error_of(doc, padded_128, signer.key()), "ok");
  EXPECT_EQ(error_of(doc, padded_128 + " ", signer.key()), OVER_LIMIT);
}

TEST(CheckSignature, RefusesSignaturesOutsideTheStrictForm) {
  const fixtures::SigningKey signer;
  const std::string doc = "generated_at = \"2026-01-01T00:00:00Z\"\n";
  // Both satisfy the verification equation of a lax verifier.
  EXPECT_EQ(error_of(doc, signer.forge_noncanonical_s(doc), signer.key()), MISMATCH);
  const std::string small_order = signer.forge_small_order_r(doc);
  // Without this check a badly built forgery would also be refused below, and the test would pass
  // for the wrong reason.
  EXPECT_TRUE(signer.openssl_accepts(doc, small_order)) << "the forged signature must satisfy the equation";
  EXPECT_EQ(error_of(doc, small_order, signer.key()), MISMATCH);
}

TEST(SignedCatalog, ChecksTheSignatureThenUtf8ThenTheCatalog) {
  const fixtures::SigningKey signer;
  const std::string good =
      "generated_at = \"2027-01-01T00:00:00Z\"\n[[apps]]\nid = \"lumetto\"\n[apps.releases.stable]\ntag = \"v1.0.0\"\n";
  auto feed = feed::Feed::parse_signed_catalog_with_key(good, signer.sign(good), signer.key());
  ASSERT_TRUE(feed.has_value()) << feed.error();
  EXPECT_TRUE(feed->signed_catalog);
  EXPECT_EQ(feed->apps.at("lumetto").stable->tag, "v1.0.0");

  // The text is signed correctly, so the refusal can only come from the encoding check that
  // follows the signature check.
  const std::string latin1 = "name = \"caf\xe9\"\n";
  EXPECT_EQ(feed::Feed::parse_signed_catalog_with_key(latin1, signer.sign(latin1), signer.key()).error().text,
            "catalog is not UTF-8");
  // This line is valid TOML syntax, but apps has the wrong type; such a document gets the same
  // error prefix as a syntax error.
  const std::string broken = "apps = 3\n";
  EXPECT_TRUE(feed::Feed::parse_signed_catalog_with_key(broken, signer.sign(broken), signer.key())
                  .error()
                  .text.starts_with("invalid catalog TOML: "));
  // Documents of another kind signed with the same key: the announcements, an empty document, and
  // a catalog that does not say when it was made.
  for (const std::string other : {"[[announcements]]\nid = \"a\"\ntitle = \"T\"\n", "# nothing\n",
                                  "[[apps]]\nid = \"lumetto\"\n"}) {
    const auto refused = feed::Feed::parse_signed_catalog_with_key(other, signer.sign(other), signer.key());
    ASSERT_FALSE(refused.has_value()) << other;
    // The expected prefix stops at the opening quote, so any missing field satisfies it.
    EXPECT_TRUE(refused.error().text.starts_with("invalid catalog TOML: missing \"")) << refused.error();
  }
  // Signed by a key other than the pinned one.
  EXPECT_EQ(feed::Feed::parse_signed_catalog(good, signer.sign(good)).error().text, MISMATCH);
  // One byte over 1 MiB. The signature belongs to another text, so getting the size error shows
  // that the size is tested first.
  const std::string big(1048577, '#');
  EXPECT_EQ(feed::Feed::parse_signed_catalog_with_key(big, signer.sign(good), signer.key()).error().text, OVER_LIMIT);
}

}  // namespace

}  // namespace signature_test
