/*
 * Fetches a file to disk with a check of its size and SHA-256, and clears out what earlier
 * downloads left behind. `Http::download` leaves the transfer to `tovrin_update` but lends it
 * `send_download` as the sender, so each request obeys this client's redirect and address rules;
 * errors and progress are translated on the way back. `clean_downloads` works apart from it and
 * goes only by file names and ages.
 */
#include <sys/stat.h>

#include <algorithm>
#include <system_error>

#include <fmt/format.h>
#include <tovrin_transport/url.hpp>

#include "net/http.hpp"
#include "palevo_launcher_native/net/http.hpp"
#include "palevo_launcher_native/host/process.hpp"
#include "tovrin_update/http.hpp"
#include "tovrin_log/log.hpp"
#include "tovrin_update/sha256.hpp"
#include <tovrin_i18n/utf8.hpp>

namespace palevo_launcher_native::http {
namespace {

namespace fs = std::filesystem;
const tovrin_log::Logger DOWNLOAD_LOG{"palevo_launcher_native::http"};

// Kinds that callers don't tell apart all become Failed.
ErrorKind download_kind(tovrin_update::http::ErrorKind kind) {
  using Update = tovrin_update::http::ErrorKind;
  switch (kind) {
    case Update::Cancelled: return ErrorKind::Cancelled;
    case Update::Paused: return ErrorKind::Paused;
    case Update::Mismatch: return ErrorKind::Mismatch;
    case Update::File: return ErrorKind::File;
    case Update::TooLarge: return ErrorKind::TooLarge;
    default: return ErrorKind::Failed;
  }
}

}  // namespace

// Two lower-case digits a byte, high half first: the bytes 0x0f 0xa0 give "0fa0". The loop
// variable is unsigned because a negative char would index before the table.
std::string hex(std::string_view bytes) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

std::expected<std::string, Error> sha256_file(const fs::path& path) {
  auto digest = tovrin_update::sha256::file(path);
  if (!digest) return std::unexpected(Error(ErrorKind::File, std::move(digest.error().text)));
  return std::move(*digest);
}

std::expected<void, Error> Http::download(const std::string& url, const fs::path& target, std::uint64_t expected_size,
                                          std::string_view expected_sha256, const Stop& stop,
                                          const std::function<void(const Transfer&)>& progress) const {
  // The agent is chosen by the first address. If a loopback download is redirected elsewhere,
  // `send` changes to the agent's `away` settings by itself.
  const Prepared& agent = tovrin_transport::url::is_loopback(url) ? *loopback_transfer_ : *transfer_;
  const tovrin_update::http::Sender send = [&agent](const std::string& u, std::span<const std::string> headers,
                                                    tovrin_transport::Listener& answer) {
    return send_download(agent, u, headers, answer);
  };
  auto got = tovrin_update::http::download_via(
      send, sleep_, DOWNLOAD_LOG.target(), url, target, expected_size, expected_sha256, stop,
      [&](const tovrin_update::http::Transfer& t) {
        // `progress` may be empty, and calling an empty std::function throws.
        if (!progress) return;
        if (t.phase == tovrin_update::http::Transfer::Phase::Waiting)
          progress(transfer::Retrying{t.done, t.total});
        else
          progress(transfer::Progress{t.done, t.total});
      });
  if (!got) return std::unexpected(Error(download_kind(got.error().kind), std::move(got.error().text)));
  return {};
}

// Ages are in seconds. Problems are passed over in silence: a folder that can't be listed ends the
// work, and a file that can't be examined or removed is left.
void clean_downloads(const fs::path& folder, std::int64_t part_age, std::int64_t other_age) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return;
  const std::int64_t now_s = palevo_launcher_native::now();
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const fs::path p = it->path();
    struct stat st{};
    // `lstat` looks at the entry itself, so a symbolic link is skipped like a folder and its
    // target is not judged in its place.
    if (::lstat(p.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    const std::int64_t mtime = st.st_mtim.tv_sec;
    // A modification time ahead of the clock says nothing about age, so the file stays.
    if (mtime > now_s) continue;
    const std::int64_t age = now_s - mtime;
    // Holds whatever limits the caller gave, so even a limit of 0 spares a file written within the
    // last minute.
    if (age < 60) continue;
    const std::string name = tovrin_i18n::utf8::lossy(p.filename().string());
    bool remove = false;
    if (name.ends_with(".part")) {
      // Drops the five characters of ".part". From "app.deb.1234.part" the last piece is "1234", a
      // number, so the file goes once older than `part_age`. From "app.deb.part" it is "deb", so
      // the file goes at the first pass that finds it a minute old.
      std::string_view stem(name.data(), name.size() - 5);
      auto dot = stem.rfind('.');
      auto digits = dot == std::string_view::npos ? std::string_view{} : stem.substr(dot + 1);
      const bool numbered = !digits.empty() && std::all_of(digits.begin(), digits.end(), [](char c) {
        return c >= '0' && c <= '9';
      });
      remove = numbered ? age > part_age : true;
    } else {
      remove = age > other_age;
    }
    if (remove) {
      DOWNLOAD_LOG.info("removing stale download {}", p.string());
      std::error_code e;
      fs::remove(p, e);
    }
  }
}

}  // namespace palevo_launcher_native::http
