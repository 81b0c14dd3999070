#pragma once
// Fetches the maker's signed app catalog, keeps a verified copy for offline starts, collects
// verified icons, and publishes the result once per process.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <palevo_launcher_core/hosted_catalog.hpp>

#include "palevo_launcher_native/host/paths.hpp"
#include "palevo_launcher_native/net/http.hpp"

namespace palevo_launcher_native::hosted_catalog {

inline constexpr std::uint64_t ICON_CAP = 262'144;
inline constexpr std::string_view CACHE_FILE = "launcher-catalog.json";

// Where the catalog comes from and who must have signed it; the defaults are the pinned ones.
struct Source {
  std::string site_origin{palevo_launcher_core::hosted_catalog::SITE_ORIGIN};
  std::optional<palevo_launcher_core::hosted_catalog::PublicKey> key;  // none: the pinned key
};

struct Loaded {
  palevo_launcher_core::hosted_catalog::VerifiedCatalog catalog;
  std::unordered_map<std::string, std::vector<std::uint8_t>> icons;
};

inline std::once_flag LOADED;

// The signed catalog is one document kept twice in the cache folder: verbatim in CACHE_FILE for the
// app side and in FEED_CACHE_FILE for the release side. Whichever reader accepts a catalog, the
// newest one either of them kept is the floor: a catalog never goes back in time.
inline constexpr std::string_view FEED_CACHE_FILE = "feed.json";

struct Kept {
  std::optional<std::int64_t> generated_at;
  std::string catalog;
};

// The newest copy whose signature verifies; none when neither does.
std::optional<Kept> newest_kept(const std::filesystem::path& cache,
                                const std::optional<palevo_launcher_core::hosted_catalog::PublicKey>& key);

struct Keeping {
  enum class Outcome { Written, NotWritten, Refused };
  Outcome outcome = Outcome::Written;
  std::string message;  // the refusal, which names both times, or the write's error
};

// Saves a newly verified catalog and its signature as `file` in the cache folder, unless a kept
// copy is newer, has the same time over other bytes, or has a time where this one has none. One
// lock in the process covers the comparison and the write.
Keeping keep(const std::filesystem::path& cache, std::string_view file, std::string_view catalog,
             std::string_view signature, std::optional<std::int64_t> generated_at,
             const std::optional<palevo_launcher_core::hosted_catalog::PublicKey>& key);

// A signed document as published: its bytes and its detached signature at "{url}.sig".
struct SignedDocument {
  std::string document;
  std::string signature;
};
// Fetches both without following redirects, the document within `cap` and the signature within
// SIGNATURE_LIMIT; a missing one fails with the words given for it.
std::expected<SignedDocument, std::string> fetch_signed(const http::Http& client, const std::string& url,
                                                        std::uint64_t cap, std::string_view document_missing,
                                                        std::string_view signature_missing);

// The whole file, or none when it is missing, larger than `cap` or grows past it while read.
std::optional<std::string> read_capped(const std::filesystem::path& path, std::uint64_t cap);

// One load without publishing: network first, then the verified cache; none when neither verifies.
std::optional<Loaded> load(const paths::Paths& folders, const http::Http* client, const Source& source = {});

// The first call in the process loads and publishes; later calls return at once.
void load_once(const paths::Paths& folders, const http::Http* client);

}  // namespace palevo_launcher_native::hosted_catalog
