#pragma once
// The signed catalog of the suite that the maker hosts: the detached Ed25519 signature check
// against the pinned key, the verified app entries, and the once-per-process activation that
// puts them in place of the built-in table.

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "palevo_launcher_core/catalog.hpp"
#include "tovrin_error/error.hpp"
#include "palevo_launcher_core/details.hpp"

namespace palevo_launcher_core::hosted_catalog {

// The maker's site and the code host's raw-file server, HTTPS origins without a final "/".
#ifndef PALEVO_SITE_ORIGIN
#define PALEVO_SITE_ORIGIN "https://brevant.ai"
#endif
#ifndef PALEVO_RAW_FILE_ORIGIN
#define PALEVO_RAW_FILE_ORIGIN "https://raw.githubusercontent.com"
#endif
inline constexpr std::string_view SITE_ORIGIN = PALEVO_SITE_ORIGIN;
inline constexpr std::string_view RAW_FILE_ORIGIN = PALEVO_RAW_FILE_ORIGIN;

// The most a detached signature, and the signed catalog (as the app side and the release side fetch
// and check it), may hold.
inline constexpr std::size_t SIGNATURE_LIMIT = 128;
inline constexpr std::size_t CATALOG_LIMIT = 1'048'576;
inline constexpr std::size_t MAX_HOSTED_APPS = 64;
inline constexpr std::size_t MAX_ICON_BYTES = 262144;

// Why a signed document (the catalog, the announcements) was refused.
enum class ErrorKind {
  Key,        // the built-in key doesn't read
  Signature,  // the signature is malformed, too large or doesn't match
  NotUtf8,
  Toml,       // not TOML, or not shaped as the document
  Count,      // its number of apps is outside the limit
  NoApps,     // none of its apps is acceptable
  Duplicate,  // two apps share an identifier
};
using Error = tovrin_error::Error<ErrorKind>;

// An Ed25519 public key, decoded and ready for verification.
struct PublicKey {
  std::array<std::uint8_t, 32> bytes{};
  bool operator==(const PublicKey&) const = default;
};

// Only the 44-byte SubjectPublicKeyInfo of an Ed25519 key is accepted, as DER or as one PEM block.
std::optional<PublicKey> public_key_from_der(std::span<const std::uint8_t> der);
std::optional<PublicKey> public_key_from_pem(std::string_view pem);

// The built-in key text, a setting of the build.
std::string_view pinned_key_text();
// Parsed on every call.
std::expected<PublicKey, Error> pinned_key();

// Checks a detached signature file over the exact bytes of a document.
std::expected<void, Error> check_signature(std::string_view document, std::string_view signature,
                                           std::size_t document_limit, const PublicKey& key);

struct PageFeature {
  std::string title;
  std::string text;
  bool operator==(const PageFeature&) const = default;
};

struct PageShot {
  std::string key;
  std::string caption;
  std::string url;
  bool operator==(const PageShot&) const = default;
};

struct Page {
  std::string headline;
  std::string about;
  std::string platforms;
  std::vector<PageFeature> features;
  std::vector<PageShot> shots;
  bool operator==(const Page&) const = default;
};

// One app entry of the hosted catalog.
struct Record {
  std::string id;
  std::string name;
  std::string tagline;
  catalog::Rgb color{};
  catalog::Rgb ink_light{};
  catalog::Rgb ink_dark{};
  std::string repo;
  std::vector<std::string> former_ids;
  std::vector<std::string> former_names;
  std::vector<std::string> former_bundles;
  std::string kind;  // "official" or "community"
  std::string publisher;
  std::optional<std::string> msi_publisher;
  std::optional<std::string> bundle;
  std::optional<std::string> site;
  std::optional<std::string> mac_team;
  std::optional<std::string> mac_bundle_name;
  std::string icon_url;
  std::string icon_sha256;
  std::vector<std::string> desktop_categories;
  std::string startup_wm_class;
  std::optional<Page> details;

  bool operator==(const Record&) const = default;
};

// The acceptance rules of one entry, the duplicate test aside.
bool valid_record(const Record& record);

// A PNG of at most 512 by 512 pixels whose SHA-256 is `expected_sha256` (lower case).
bool valid_icon(std::span<const std::uint8_t> png, std::string_view expected_sha256);

struct Metadata {
  std::string desktop_categories;  // each category followed by ";"
  std::string startup_wm_class;
  std::string icon_sha256;  // as written
};

struct Snapshot {
  std::vector<catalog::TovrinApp> apps;
  std::vector<details::AppDetails> details;
  std::unordered_map<std::string, Metadata> metadata;
  std::unordered_map<std::string, std::vector<std::uint8_t>> icons;
};

struct VerifiedCatalog {
  std::vector<Record> records;  // accepted, in document order, ids unique, never empty
  std::size_t ignored = 0;      // entries dropped

  static std::expected<VerifiedCatalog, Error> verify(std::string_view document, std::string_view signature);
  static std::expected<VerifiedCatalog, Error> verify_with_key(std::string_view document, std::string_view signature,
                                                               const PublicKey& key);

  // The first activation in the process wins; later ones discard their inputs.
  static void activate(VerifiedCatalog catalog, std::unordered_map<std::string, std::vector<std::uint8_t>> icons);
  Snapshot into_snapshot(std::unordered_map<std::string, std::vector<std::uint8_t>> icons) &&;
};

// Texts that live until the process ends, for the rows of a snapshot.
std::string_view intern(std::string text);
std::span<const std::string_view> intern_list(std::vector<std::string> texts);

// None before activation, or when the id has no entry.
const Metadata* metadata(std::string_view id);
std::optional<std::span<const std::uint8_t>> icon(std::string_view id);

}  // namespace palevo_launcher_core::hosted_catalog
