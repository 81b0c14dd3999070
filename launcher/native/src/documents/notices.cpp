/*
 * Loads the signed notices, taking them from the network when a fetch is due and otherwise from
 * the copy kept in memory or in the cache file. A fetched document has to verify and must not be
 * older than a kept copy that still verifies; then it replaces both copies. Whatever copy is left
 * in memory is verified again before it is returned. One mutex guards the fetch time and another
 * the copy, so the network request runs with neither held.
 */
#include "documents/notices.hpp"

#include <nlohmann/json.hpp>
#include <palevo_launcher_core/freshness.hpp>
#include <tovrin_json/json.hpp>
#include <tovrin_log/log.hpp>

#include <tovrin_i18n/utf8.hpp>

namespace palevo_launcher_native::notices {
namespace {

namespace core = palevo_launcher_core::notices;

tovrin_log::Logger LOG{"palevo_launcher_native::notices"};

}  // namespace

std::optional<Saved> parse_saved(std::string_view text) {
  auto doc = tovrin_json::parse(text);
  if (!doc) return std::nullopt;
  if (doc->is_array()) {
    // The array form is positional, with the notices text first and the signature second. Any
    // other length or a non-string element makes the whole text unusable.
    if (doc->size() != 2 || !(*doc)[0].is_string() || !(*doc)[1].is_string()) return std::nullopt;
    return Saved{(*doc)[0].get<std::string>(), (*doc)[1].get<std::string>()};
  }
  if (!doc->is_object()) return std::nullopt;
  auto n = doc->find("notices");
  auto s = doc->find("signature");
  if (n == doc->end() || s == doc->end() || !n->is_string() || !s->is_string()) return std::nullopt;
  return Saved{n->get<std::string>(), s->get<std::string>()};
}

// Writes the object form that `parse_saved` reads back. `dump` throws on strings that aren't
// UTF-8, so `load` checks both texts before they get here.
std::string encode_saved(const Saved& saved) {
  nlohmann::ordered_json j;
  j["notices"] = saved.notices;
  j["signature"] = saved.signature;
  return j.dump();
}

Loader::Loader(hosted_catalog::Source source, Clock monotonic)
    : source_(std::move(source)), monotonic_(std::move(monotonic)) {}

std::expected<core::Notices, Error> Loader::verify(const Saved& texts, std::int64_t now) const {
  auto verified = source_.key ? core::Notices::verify_with_key(texts.notices, texts.signature, now, *source_.key)
                              : core::Notices::verify(texts.notices, texts.signature, now);
  if (!verified) return std::unexpected(Error(ErrorKind::Unverified, std::move(verified.error().text)));
  return std::move(*verified);
}

std::optional<core::Notices> Loader::load(const http::Http* client, const paths::Paths& folders, std::int64_t now) {
  std::optional<Saved> fresh;
  if (client) {
    bool due = true;
    {
      const auto at = monotonic_();
      std::lock_guard lock(last_fetch_mutex_);
      // `at` is read before the lock, so another thread may have stored a later time meanwhile;
      // that counts as just fetched.
      if (last_fetch_ && (at < *last_fetch_ || at - *last_fetch_ < REFETCH_AFTER)) due = false;
      // Recorded before the request goes out: concurrent callers don't fetch as well, and a failed
      // fetch also waits out REFETCH_AFTER.
      if (due) last_fetch_ = at;
    }
    if (due) {
      auto fetched = [&]() -> std::expected<Saved, std::string> {
        const std::string url = source_.site_origin + "/launcher-announcements.toml";
        auto fetched = hosted_catalog::fetch_signed(*client, url, DOCUMENT_CAP, "no notices file is published",
                                                    "notices signature is not published");
        if (!fetched) return std::unexpected(std::move(fetched.error()));
        if (!tovrin_i18n::utf8::valid(fetched->document))
          return std::unexpected(std::string("notices file is not UTF-8"));
        if (!tovrin_i18n::utf8::valid(fetched->signature)) return std::unexpected(std::string("signature is not UTF-8"));
        return Saved{std::move(fetched->document), std::move(fetched->signature)};
      }();
      if (fetched) {
        fresh = std::move(*fetched);
      } else {
        LOG.warn("signed notices unavailable: {}; using the verified copy", fetched.error());
      }
    }
  }
  const auto cache_path = folders.cache / CACHE_FILE;
  std::lock_guard lock(latest_mutex_);
  const auto read_cache = [&] {
    // The file is read only while memory holds nothing; after that the memory copy stands for it.
    if (latest_) return;
    auto text = hosted_catalog::read_capped(cache_path, CACHE_CAP);
    if (text) latest_ = parse_saved(*text);
  };
  // The floor has to be loaded before the comparison, or the first fetch in a process would
  // overwrite a newer copy on disk.
  if (fresh && verify(*fresh, now)) {
    read_cache();
    // Announcements never go back in time: a kept copy that verifies is the floor.
    std::expected<void, palevo_launcher_core::freshness::Error> newer;
    if (latest_ && verify(*latest_, now))
      newer = palevo_launcher_core::freshness::check_not_older(
          "announcements file", {palevo_launcher_core::freshness::generated_at(latest_->notices), latest_->notices},
          {palevo_launcher_core::freshness::generated_at(fresh->notices), fresh->notices});
    if (newer) {
      // A failed write is only logged; the new copy still serves this process from memory.
      if (auto written = paths::write_atomic(cache_path, encode_saved(*fresh)); !written)
        LOG.warn("could not cache signed notices: {}", written.error().message());
      latest_ = std::move(fresh);
    } else {
      LOG.warn("{}", newer.error().text);
    }
  }
  // Covers the calls where nothing was fetched or the fetched text did not verify.
  read_cache();
  if (!latest_) return std::nullopt;
  auto verified = verify(*latest_, now);
  if (!verified) return std::nullopt;
  return std::move(*verified);
}

std::optional<core::Notices> load(const http::Http* client, const paths::Paths& folders, std::int64_t now) {
  static Loader loader;
  return loader.load(client, folders, now);
}

}  // namespace palevo_launcher_native::notices
