/*
 * Downloads the font indexes and the licence and notice texts, and reads stored copies of them.
 * All downloads go through one routine that tries addresses in turn and accepts the first bytes
 * that pass a check. Trust starts from the pin: its digest covers sources.json, whose entries
 * carry the sizes and digests of the indexes. A source that fails is listed as a problem beside
 * the merged result, whereas cancellation ends the whole call.
 */
#include "sources.hpp"
#include "source.hpp"
#include "tovrin_font_store/store.hpp"

#include "store_files.hpp"

#include <fmt/format.h>
#include <tovrin_transport/url.hpp>

#include <algorithm>

#include <sys/stat.h>
#include <tovrin_utf8/text.hpp>

namespace tovrin_font_store::store {
namespace fs = std::filesystem;
using index::Index;
using index::SourceProblem;

namespace {

// 32 MiB. A user's source has no declared size to limit the download by, so this fixed cap does
// it.
constexpr std::uint64_t MAX_USER_INDEX_BYTES = 33'554'432;
constexpr std::uint64_t MAX_LEGAL_TEXT_BYTES = 1'048'576;

// "a/b/OFL.txt" gives "OFL.txt"; a path without a slash comes back whole.
std::string_view last_part(std::string_view path) {
  if (auto slash = path.rfind('/'); slash != std::string_view::npos) path.remove_prefix(slash + 1);
  return path;
}

// For a file whose size is not known beforehand. The comparison is by text, so the expected digest
// must be in lowercase, as sha256_hex writes it.
Check digest_check(std::string sha256) {
  return [sha256 = std::move(sha256)](std::string_view bytes) -> std::expected<void, verify::VerifyError> {
    if (verify::sha256_hex(bytes) != sha256)
      return std::unexpected(verify::VerifyError{verify::VerifyError::Kind::Sha256Mismatch});
    return {};
  };
}

Check size_and_digest_check(std::uint64_t size, std::string sha256) {
  return [size, sha256 = std::move(sha256)](std::string_view bytes) -> std::expected<void, verify::VerifyError> {
    // The length is compared first: it spares hashing a file that is plainly wrong, and the error
    // can give both sizes.
    if (bytes.size() != size)
      return std::unexpected(verify::VerifyError{verify::VerifyError::Kind::SizeMismatch, size, bytes.size()});
    if (verify::sha256_hex(bytes) != sha256)
      return std::unexpected(verify::VerifyError{verify::VerifyError::Kind::Sha256Mismatch});
    return {};
  };
}

std::vector<std::string> to_vector(const std::array<std::string, 2>& urls) { return {urls.begin(), urls.end()}; }

}  // namespace

// The first service_count addresses are mirrors, the rest are the index's own. Each failure adds a
// line with its host, and the lines go into the final error if no address delivers. With three
// addresses and a count of 1, only the first goes through get_from_service.
Result<http::Bytes> FontStore::fetch(const std::vector<std::string>& urls, std::size_t service_count,
                                     std::uint64_t limit, std::string_view name, const http::Cancel& cancel,
                                     const http::ProgressFn& progress, const Check& check) const {
  std::vector<std::string> lines;
  std::optional<verify::VerifyError> rejection;
  for (std::size_t i = 0; i < urls.size(); ++i) {
    const std::string& url = urls[i];
    auto got = i < service_count ? client_.get_from_service(url, limit, cancel, progress)
                                 : client_.request(url, limit, cancel, progress, false);
    if (!got) {
      // Cancellation is not a failure of one address, so the remaining ones are not tried.
      if (got.error().kind == http::FetchError::Kind::Cancelled) return std::unexpected(Error::cancelled());
      lines.push_back(fmt::format("{}: {}", tovrin_transport::url::host(url), got.error().message()));
      continue;
    }
    // Without a check, the first download that succeeds is taken as it is.
    if (!check) return std::move(*got);
    auto checked = check(*got);
    if (checked) return std::move(*got);
    lines.push_back(fmt::format("{}: {}", tovrin_transport::url::host(url), checked.error().message()));
    // Only the index's own addresses can prove a file bad; a mirror may just be out of date.
    if (i >= service_count && !rejection) rejection = checked.error();
  }
  // A rejection outranks plain download failures: if one of the index's own addresses sent wrong
  // bytes and the others timed out, the caller hears of the wrong bytes. The first such rejection
  // is the one reported.
  if (rejection) return std::unexpected(Error::rejected(std::string(name), *rejection));
  return std::unexpected(Error::download(std::string(name), std::move(lines)));
}

// Gives one address or none, so the result's size can serve as the service_count for fetch. For
// the kind "licences" the path is /v1/licences/ followed by the key.
std::vector<std::string> FontStore::mirror_urls(bool use_service, std::string_view kind, std::string_view key) const {
  if (!use_service) return {};
  auto [address, origin] = preview_service_and_source();
  if (!address) return {};
  return {fmt::format("{}/v1/{}/{}", *address, kind, key)};
}

// Fetches the pinned list, then each index it names, then the user's sources, and merges what
// could be read. Failing to get or read the list, create the folder or store the list ends the
// call; a failure within one source only adds a problem.
Result<Index> FontStore::fetch_indexes(const pin::IndexPin& pin, const http::Cancel& cancel) const {
  if (!network()) return std::unexpected(Error::network_off());

  auto list_bytes = fetch(to_vector(pin.file_urls("sources.json")), 0, ::tovrin_font_store::sources::MAX_SOURCES_BYTES,
                          "sources.json", cancel, {}, digest_check(std::string(pin.sha256)));
  if (!list_bytes) return std::unexpected(std::move(list_bytes.error()));
  auto list = ::tovrin_font_store::sources::SourcesFile::from_json(*list_bytes);
  if (!list) return std::unexpected(Error::index(std::move(list.error())));

  std::error_code ec;
  fs::create_directories(root / "indexes", ec);
  if (ec) return std::unexpected(Error::os("creating the index folder", ec.value()));

  std::vector<Index> indexes;
  std::vector<SourceProblem> problems;
  for (const auto& entry : list->indexes) {
    // The compressed form is preferred when the entry has one. Path, size and digest must all come
    // from the same form, since the check runs on the bytes as downloaded, before entry.read
    // unpacks them.
    const bool gz = entry.has_gzip();
    const std::string& path = gz ? *entry.gz_path : entry.path;
    const std::uint64_t size = gz ? *entry.gz_size : entry.size;
    const std::string& sha = gz ? *entry.gz_sha256 : entry.sha256;
    // The lambda lets every step return early with its error while the loop below decides whether
    // that ends the call or becomes a problem.
    auto outcome = [&]() -> Result<Index> {
      auto bytes =
          fetch(to_vector(pin.file_urls(path)), 0, size, entry.name, cancel, {}, size_and_digest_check(size, sha));
      if (!bytes) return std::unexpected(std::move(bytes.error()));
      auto read = entry.read(*bytes, gz);
      if (!read) return std::unexpected(Error::index(std::move(read.error())));
      // Written only after the index has been read, so bytes that cannot be parsed do not replace
      // an earlier stored copy.
      const std::string file = source::slug(entry.source) + (gz ? ".json.gz" : ".json");
      if (auto written = write_file("indexes/" + file, *bytes); !written)
        return std::unexpected(std::move(written.error()));
      return std::move(*read);
    }();
    if (outcome) {
      indexes.push_back(std::move(*outcome));
    } else {
      if (outcome.error().kind == Error::Kind::Cancelled) return std::unexpected(std::move(outcome.error()));
      problems.push_back({entry.source, entry.name, outcome.error().message()});
    }
  }
  // Stored after the loop, so a cancelled run leaves the previous list in place. It is stored even
  // when some of its indexes failed.
  if (auto written = write_file("indexes/sources.json", *list_bytes); !written)
    return std::unexpected(std::move(written.error()));

  for (const auto& user : settings().user_sources) {
    auto outcome = [&]() -> Result<Index> {
      // No check is passed, since no digest for these bytes is at hand; the size cap and the
      // parser are what they must pass here.
      auto bytes = fetch({user.url}, 0, MAX_USER_INDEX_BYTES, user.url, cancel, {}, {});
      if (!bytes) return std::unexpected(std::move(bytes.error()));
      auto parsed = sources::user_index(*bytes, user);
      if (!parsed) return std::unexpected(Error::index(std::move(parsed.error())));
      // The name comes from user_cache, the same function offline_indexes uses to find the file
      // again.
      const std::string cache = user_cache(user.url).filename().string();
      if (auto written = write_file("indexes/" + cache, *bytes); !written)
        return std::unexpected(std::move(written.error()));
      // The first successful download records its digest; later ones leave it as it is.
      if (!user.last_sha256) {
        const std::string digest = verify::sha256_hex(*bytes);
        auto held = lock();
        if (!held) return std::unexpected(std::move(held.error()));
        // Settings are read again under the lock, because they may have changed during the
        // download. Matching the address and testing for a missing digest once more keeps a digest
        // stored meanwhile, and writes nothing into a source that has since been removed.
        Settings s = settings();
        for (auto& u : s.user_sources)
          if (u.url == user.url && !u.last_sha256) {
            u.last_sha256 = digest;
            break;
          }
        if (auto written = write_settings(s); !written) return std::unexpected(std::move(written.error()));
      }
      return std::move(*parsed);
    }();
    if (outcome) {
      indexes.push_back(std::move(*outcome));
    } else {
      if (outcome.error().kind == Error::Kind::Cancelled) return std::unexpected(std::move(outcome.error()));
      problems.push_back({user.url, user.url, outcome.error().message()});
    }
  }
  return Index::with_problems(Index::merge(std::move(indexes)), std::move(problems));
}

// Builds the index without the network, from the built-in one and the stored copies of the user's
// sources. A source that was never downloaded or cannot be parsed becomes a problem, and the rest
// are still used.
Index FontStore::offline_indexes() const {
  std::vector<Index> users;
  std::vector<SourceProblem> problems;
  for (const auto& user : settings().user_sources) {
    // Anything but a regular file there, a FIFO included, is no index yet.
    auto bytes = read_small_file(user_cache(user.url), MAX_USER_INDEX_BYTES);
    if (!bytes) {
      problems.push_back({user.url, user.url, "not downloaded yet"});
      continue;
    }
    auto parsed = sources::user_index(*bytes, user);
    if (!parsed) {
      problems.push_back({user.url, user.url, parsed.error().message()});
      continue;
    }
    users.push_back(std::move(*parsed));
  }
  std::vector<Index> all;
  const auto& bundled = Index::bundled();
  if (bundled) {
    all.push_back(*bundled);
  } else {
    // The built-in index's problem goes ahead of those of the user's sources, and an empty index
    // takes its place so that the merge still has a first element.
    problems.insert(problems.begin(), SourceProblem{"sources.json", "Built-in sources", bundled.error().message()});
    all.emplace_back();
  }
  for (auto& u : users) all.push_back(std::move(u));
  return Index::with_problems(Index::merge(std::move(all)), std::move(problems));
}

// Gives the text, or nullopt when the family names no such file, or an error when it names one
// that cannot be had. A licence may be known by its path alone; then there is no record, and so no
// size or digest to check against.
Result<std::optional<std::string>> FontStore::legal_text(const Index& index, const index::Family& family, bool notice,
                                                         const http::Cancel& cancel) const {
  const index::LicenseFile* record = nullptr;
  std::string path;
  std::vector<std::string> urls;
  if (notice) {
    if (!family.notice_file) return std::nullopt;
    record = &*family.notice_file;
    path = record->path;
    urls = index.urls(family, record->path, record->repo, record->ref);
  } else {
    if (family.license_file) {
      record = &*family.license_file;
      path = record->path;
    } else if (family.license_path) {
      path = *family.license_path;
    } else {
      return std::nullopt;
    }
    urls = index.license_urls(family);
  }
  // Only the last part of the path is used, both to look in the family's folder and to name the
  // file in errors.
  const std::string name(last_part(path));
  // The record's size comes from whoever wrote the index, a user's own source included: it may
  // narrow the cap, never widen it.
  const std::uint64_t limit = record ? std::min(record->size, MAX_LEGAL_TEXT_BYTES) : MAX_LEGAL_TEXT_BYTES;
  // Without a record the check stays empty, and any local copy within the cap is accepted.
  Check check = record ? size_and_digest_check(record->size, record->sha256) : Check{};

  // A copy that an install left in the family's folder, when it is still the right one.
  const fs::path local = root / family.dir / name;
  // Tried before the network test, so an installed family's text can be shown offline. The check
  // must see the raw bytes, because replacing invalid UTF-8 would change the size and digest.
  if (auto bytes = read_small_file(local, limit); bytes && (!check || check(*bytes)))
      return std::optional<std::string>(tovrin_utf8::lossy(*bytes, tovrin_utf8::Replacement::EachByte));

  if (!network()) return std::unexpected(Error::network_off());
  std::size_t service_count = 0;
  // Mirrors file these texts by digest, so they can be asked only when there is a record.
  if (record) {
    auto mirrors = mirror_urls(family.mirrored, "licences", record->sha256);
    // Counted before the index's own addresses are appended; otherwise fetch would treat those as
    // mirrors and never report a rejection.
    service_count = mirrors.size();
    mirrors.insert(mirrors.end(), urls.begin(), urls.end());
    urls = std::move(mirrors);
  }
  auto bytes = fetch(urls, service_count, limit, name, cancel, {}, check);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  return std::optional<std::string>(tovrin_utf8::lossy(*bytes, tovrin_utf8::Replacement::EachByte));
}

}  // namespace tovrin_font_store::store
