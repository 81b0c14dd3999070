/*
 * Obtains the signed catalog and its icons, and keeps verified copies on disk. `load` tries the
 * network first, and a fetched catalog must pass its signature check and then `keep`, which
 * refuses one older than the newest kept copy; if any of that fails, the cached copy is verified
 * and used instead. Icons are gathered once a catalog is accepted, since its records hold the
 * hashes they must match. `load_once` activates the result at most once per process.
 */
#include "documents/hosted_catalog.hpp"

#include <span>
#include <system_error>

#include <nlohmann/json.hpp>
#include <palevo_launcher_core/catalog.hpp>
#include <palevo_launcher_core/freshness.hpp>
#include <tovrin_json/json.hpp>
#include <tovrin_log/log.hpp>

#include <tovrin_i18n/utf8.hpp>

namespace palevo_launcher_native::hosted_catalog {
namespace {

namespace core = palevo_launcher_core::hosted_catalog;

tovrin_log::Logger LOG{"palevo_launcher_native::hosted_catalog"};

// A view without a copy: the string must outlive the span.
std::span<const std::uint8_t> as_bytes(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

std::expected<core::VerifiedCatalog, std::string> verify(std::string_view catalog, std::string_view signature,
                                                         const Source& source) {
  // The signature is checked over the raw bytes before either text is tested for UTF-8. A source
  // with a key of its own is checked against that key.
  auto verified = source.key ? core::VerifiedCatalog::verify_with_key(catalog, signature, *source.key)
                             : core::VerifiedCatalog::verify(catalog, signature);
  if (!verified) return std::unexpected(std::move(verified.error().text));
  if (!tovrin_i18n::utf8::valid(catalog)) return std::unexpected(std::string("catalog is not UTF-8"));
  if (!tovrin_i18n::utf8::valid(signature)) return std::unexpected(std::string("signature is not UTF-8"));
  return std::move(*verified);
}

std::expected<std::string, std::string> fetch_published(const http::Http& client, const std::string& url,
                                                        std::uint64_t cap, std::string_view missing) {
  // Redirects are not followed. The result has two layers: an outer error is a failed request,
  // while an empty inner value means that nothing is published there and gives the caller's
  // `missing` text.
  auto got = http::Http::get_bytes_with(client.no_redirect(), url, cap);
  if (!got) return std::unexpected(got.error().message);
  if (!*got) return std::unexpected(std::string(missing));
  return std::move(**got);
}

std::optional<std::pair<std::string, std::string>> parse_cache(std::string_view text) {
  auto doc = tovrin_json::parse(text);
  if (!doc) return std::nullopt;
  // Two cache shapes are read: an array of exactly two strings, catalog then signature, and the
  // object that `keep` writes. The signature isn't checked here, so callers must do that
  // themselves.
  if (doc->is_array()) {
    if (doc->size() != 2 || !(*doc)[0].is_string() || !(*doc)[1].is_string()) return std::nullopt;
    return std::pair{(*doc)[0].get<std::string>(), (*doc)[1].get<std::string>()};
  }
  if (!doc->is_object()) return std::nullopt;
  auto c = doc->find("catalog");
  auto s = doc->find("signature");
  if (c == doc->end() || s == doc->end() || !c->is_string() || !s->is_string()) return std::nullopt;
  return std::pair{c->get<std::string>(), s->get<std::string>()};
}

std::unordered_map<std::string, std::vector<std::uint8_t>> collect_icons(const core::VerifiedCatalog& catalog,
                                                                         const std::filesystem::path& folder,
                                                                         const http::Http* client,
                                                                         const Source& source) {
  std::unordered_map<std::string, std::vector<std::uint8_t>> icons;
  // Cleared at the first failed request, so an unreachable server costs one failure rather than
  // one per icon. Later records can still use built-in and cached icons.
  bool network = client != nullptr;
  for (const auto& record : catalog.records) {
    // A matching built-in icon gets no entry in the result.
    if (auto built_in = palevo_launcher_core::catalog::app_icon_png(record.id);
        built_in && core::valid_icon(*built_in, record.icon_sha256))
      continue;
    const auto cached_path = folder / ("catalog-icon-" + record.id + ".png");
    // The cached file is tested against the record's current hash, so a changed icon misses here
    // and is fetched again.
    if (auto cached = read_capped(cached_path, ICON_CAP); cached && core::valid_icon(as_bytes(*cached), record.icon_sha256)) {
      icons[record.id].assign(cached->begin(), cached->end());
      continue;
    }
    if (!network) continue;
    // The added slash ends the host name, so a longer host that merely begins with the origin
    // doesn't match.
    if (!record.icon_url.starts_with(source.site_origin + "/")) {
      network = false;
      continue;
    }
    auto got = http::Http::get_bytes_with(client->no_redirect(), record.icon_url, ICON_CAP);
    if (!got) {
      network = false;
      continue;
    }
    // A missing or mismatched icon skips this record alone; the network stays in use for the rest.
    if (!*got || !core::valid_icon(as_bytes(**got), record.icon_sha256)) continue;
    // A failed write costs just the cached copy, as the icon is still returned from memory.
    if (auto written = paths::write_atomic(cached_path, **got); !written)
      LOG.warn("could not cache catalog icon: {}", written.error().message());
    icons[record.id].assign((*got)->begin(), (*got)->end());
  }
  return icons;
}

}  // namespace

std::optional<std::string> read_capped(const std::filesystem::path& path, std::uint64_t cap) {
  return paths::read_file(path, cap);
}

std::optional<Kept> newest_kept(const std::filesystem::path& cache, const std::optional<core::PublicKey>& key) {
  std::optional<core::PublicKey> k = key;
  if (!k) {
    auto pinned = core::pinned_key();
    if (!pinned) return std::nullopt;
    k = *pinned;
  }
  std::optional<Kept> newest;
  // Both cache files are considered, and one that is unreadable, malformed or wrongly signed is
  // passed over, so it can't block a newer catalog.
  for (std::string_view file : {CACHE_FILE, FEED_CACHE_FILE}) {
    auto text = read_capped(cache / file, paths::CACHE_CAP);
    auto parts = text ? parse_cache(*text) : std::nullopt;
    if (!parts || !core::check_signature(parts->first, parts->second, core::CATALOG_LIMIT, *k) ||
        !tovrin_i18n::utf8::valid(parts->first))
      continue;
    // Braced initializers run left to right, so the time is read from the text before the text is
    // moved away.
    Kept kept{palevo_launcher_core::freshness::generated_at(parts->first), std::move(parts->first)};
    // A dated catalog replaces an undated one, and a later date an earlier one. With equal dates,
    // say 500 and 500, the first file's copy stays.
    if (!newest || (kept.generated_at && (!newest->generated_at || *kept.generated_at > *newest->generated_at)))
      newest = std::move(kept);
  }
  return newest;
}

Keeping keep(const std::filesystem::path& cache, std::string_view file, std::string_view catalog,
             std::string_view signature, std::optional<std::int64_t> generated_at,
             const std::optional<core::PublicKey>& key) {
  static std::mutex mutex;
  // The lock covers both the comparison and the write; otherwise two threads could pass the check
  // together and the older catalog might be written last.
  std::lock_guard lock(mutex);
  // The comparison is with the newest copy in either file, not just the one about to be replaced.
  // With nothing kept, the catalog is written without comparison.
  if (const auto kept = newest_kept(cache, key)) {
    auto newer = palevo_launcher_core::freshness::check_not_older("catalog", {kept->generated_at, kept->catalog},
                                                                   {generated_at, catalog});
    if (!newer) return {Keeping::Outcome::Refused, std::move(newer.error().text)};
  }
  nlohmann::ordered_json cached;
  cached["catalog"] = catalog;
  cached["signature"] = signature;
  if (auto written = paths::write_atomic(cache / file, cached.dump()); !written)
    return {Keeping::Outcome::NotWritten, written.error().text};
  return {};
}

std::expected<SignedDocument, std::string> fetch_signed(const http::Http& client, const std::string& url,
                                                        std::uint64_t cap, std::string_view document_missing,
                                                        std::string_view signature_missing) {
  auto document = fetch_published(client, url, cap, document_missing);
  if (!document) return std::unexpected(std::move(document.error()));
  // The signature is requested after the document has arrived, from the same address with `.sig`
  // added and under its own size limit.
  auto signature = fetch_published(client, url + ".sig", core::SIGNATURE_LIMIT, signature_missing);
  if (!signature) return std::unexpected(std::move(signature.error()));
  return SignedDocument{std::move(*document), std::move(*signature)};
}

std::optional<Loaded> load(const paths::Paths& folders, const http::Http* client, const Source& source) {
  const auto cache_path = folders.cache / CACHE_FILE;
  auto from_network = [&]() -> std::expected<core::VerifiedCatalog, std::string> {
    if (!client) return std::unexpected(std::string("HTTPS unavailable"));
    const std::string url = source.site_origin + "/launcher-catalog.toml";
    auto fetched = fetch_signed(*client, url, core::CATALOG_LIMIT, "hosted catalog is not published",
                                "catalog signature is not published");
    if (!fetched) return std::unexpected(std::move(fetched.error()));
    const auto& [catalog, signature] = *fetched;
    auto verified = verify(catalog, signature, source);
    if (!verified) return verified;
    // Comes after verification, so an unverified catalog doesn't reach the cache. A refusal counts
    // as a failed fetch and leads to the cached copy, whereas a failed write is logged and the
    // catalog still used.
    const auto kept = keep(folders.cache, CACHE_FILE, catalog, signature,
                           palevo_launcher_core::freshness::generated_at(catalog), source.key);
    if (kept.outcome == Keeping::Outcome::Refused) return std::unexpected(kept.message);
    if (kept.outcome == Keeping::Outcome::NotWritten) LOG.warn("could not cache signed catalog: {}", kept.message);
    return verified;
  };
  auto verified = from_network();
  if (!verified) {
    LOG.warn("hosted catalog unavailable: {}; trying verified cache, then bundled catalog", verified.error());
    auto text = read_capped(cache_path, paths::CACHE_CAP);
    if (!text) return std::nullopt;
    auto parts = parse_cache(*text);
    if (!parts) return std::nullopt;
    // The cached text is verified anew, because the file may have changed on disk since it was
    // written.
    verified = verify(parts->first, parts->second, source);
    if (!verified) return std::nullopt;
  }
  if (verified->ignored > 0) LOG.warn("ignored {} invalid catalog entries", verified->ignored);
  auto icons = collect_icons(*verified, cache_path.parent_path(), client, source);
  return Loaded{std::move(*verified), std::move(icons)};
}

void load_once(const paths::Paths& folders, const http::Http* client) {
  // A load that finds nothing also uses up the flag, so later calls return without trying again.
  std::call_once(LOADED, [&] {
    if (auto loaded = load(folders, client)) core::VerifiedCatalog::activate(std::move(loaded->catalog), std::move(loaded->icons));
  });
}

}  // namespace palevo_launcher_native::hosted_catalog
