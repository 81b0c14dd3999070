#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

// The stand-in's signature format, laid out like the platform's: a signed resource seal in
// Contents/_CodeSignature/CodeResources and an optional notarization ticket in Contents/CodeResources.
namespace tovrin_macos_standins::signing {

inline constexpr const char* SEAL_FILE = "Contents/_CodeSignature/CodeResources";
inline constexpr const char* TICKET_FILE = "Contents/CodeResources";
inline constexpr const char* SEAL_HEADER = "tovrin-standin-seal 1";
inline constexpr const char* TICKET_HEADER = "tovrin-standin-ticket 1";

using PublicKey = std::array<unsigned char, 32>;

struct Signer {
  std::string name;
  PublicKey key{};
  std::string team;                              // the leaf certificate's subject.OU
  std::string anchor;                            // "apple generic", "apple" or "none"
  std::vector<std::string> leaf_fields;          // extension fields of the leaf certificate
  std::vector<std::string> intermediate_fields;  // extension fields of certificate 1
};

struct Notary {
  std::string name;
  PublicKey key{};
};

struct Trust {
  std::vector<Signer> signers;
  std::vector<Notary> notaries;
  const Signer* signer(const std::string& name) const;
  const Notary* notary(const std::string& name) const;
};

// The trust file: JSON, see the README.
std::expected<Trust, std::string> load_trust(const std::filesystem::path& file);

// A secret key file holds the base64 of a 32-byte Ed25519 seed.
struct KeyPair {
  std::string seed;
  PublicKey public_key{};
};
KeyPair generate_key();
std::expected<KeyPair, std::string> load_key(const std::filesystem::path& file);
std::string sign(const KeyPair& key, std::string_view message);
bool verify(const PublicKey& key, std::string_view message, std::string_view signature);

struct SealEntry {
  bool link = false;
  std::string digest;  // SHA-256 of the file's bytes, or of the link's target text
};

struct Seal {
  std::string identifier;
  std::string signer;
  std::map<std::string, SealEntry> entries;  // by path inside the bundle
};

// The seal text of a bundle as it is on disk now.
std::expected<std::string, std::string> seal_text(const std::filesystem::path& bundle, const std::string& identifier,
                                                  const std::string& signer);
std::expected<Seal, std::string> parse_seal(std::string_view text);
std::expected<std::map<std::string, SealEntry>, std::string> scan(const std::filesystem::path& bundle);

// Signs the bundle in place with the identifier of its Info.plist (or the one given).
std::expected<void, std::string> sign_bundle(const std::filesystem::path& bundle, const KeyPair& key,
                                             const std::string& signer, std::optional<std::string> identifier);
// Staples a ticket for the bundle's current seal.
std::expected<void, std::string> notarize_bundle(const std::filesystem::path& bundle, const KeyPair& key,
                                                 const std::string& notary);

// What a verification found out about a bundle whose seal holds.
struct Verified {
  Seal seal;
  const Signer* signer = nullptr;
  bool notarized = false;
};

// A failed verification: the lines codesign prints.
struct Refusal {
  std::string message;
};

std::expected<Verified, Refusal> verify_bundle(const std::filesystem::path& bundle, const Trust& trust);

}  // namespace tovrin_macos_standins::signing
