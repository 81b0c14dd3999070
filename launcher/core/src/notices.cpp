/*
 * Turns a signed TOML document into two lists of notices for the current time. verify fetches the
 * pinned key and hands over to verify_with_key, which checks the signature first, then the
 * encoding and the TOML, and passes the two arrays to rows. A fault of the document is returned as
 * an Error, while a fault of one row costs only that row.
 */
#include "palevo_launcher_core/notices.hpp"

#include <toml++/toml.h>

#include <algorithm>
#include <set>

#include "palevo_launcher_core/release.hpp"
#include "palevo_launcher_core/time.hpp"
#include "toml_text.hpp"
#include "unicode.hpp"

namespace palevo_launcher_core::notices {
namespace {

constexpr std::size_t MAX_ID = 80;
constexpr std::size_t MAX_TITLE = 200;
constexpr std::size_t MAX_BODY = 4000;
constexpr std::string_view TOML_ERROR = "invalid notices TOML: ";

struct Row {
  std::string id;
  std::string title;
  std::string body;
  std::optional<std::string> link;
  std::optional<std::string> published;
  std::optional<std::string> expires;
};

// None for a missing key; false for a value that is not a string.
bool optional_string(const toml::table& t, std::string_view key, std::optional<std::string>& out) {
  const toml::node* node = t.get(key);
  if (!node) return true;
  const auto* s = node->as_string();
  if (!s) return false;
  out = s->get();
  return true;
}

// Only the id is required. A missing title or body becomes an empty string, but a value of the
// wrong type, even in link, drops the whole row.
std::optional<Row> read_row(const toml::node& node) {
  const toml::table* t = node.as_table();
  if (!t) return std::nullopt;
  std::optional<std::string> id, title, body;
  Row row;
  if (!optional_string(*t, "id", id) || !id || !optional_string(*t, "title", title) ||
      !optional_string(*t, "body", body) || !optional_string(*t, "link", row.link) ||
      !optional_string(*t, "published", row.published) || !optional_string(*t, "expires", row.expires)) {
    return std::nullopt;
  }
  row.id = std::move(*id);
  row.title = title.value_or(std::string());
  row.body = body.value_or(std::string());
  return row;
}

// The id may hold no colon, so in the "kind:id" that rows builds, the first colon after the kind
// marks where the row's own id begins.
bool valid_notice_id(std::string_view id) {
  return !id.empty() && id.size() <= MAX_ID && std::all_of(id.begin(), id.end(), [](char c) {
           return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                  c == '_' || c == '-';
         });
}

// The list under `key`: absent gives none; anything but an array is a fault of the document.
std::unexpected<hosted_catalog::Error> refuse(hosted_catalog::ErrorKind kind, std::string sentence) {
  return std::unexpected(hosted_catalog::Error(kind, std::move(sentence)));
}

// Has three results: an error, a null pointer for an absent key, or the array. Callers must test
// the expected first and the pointer second. The array belongs to top, which has to outlive it.
std::expected<const toml::array*, hosted_catalog::Error> list(const toml::table& top, std::string_view key) {
  const toml::node* node = top.get(key);
  if (!node) return nullptr;
  if (const auto* a = node->as_array()) return a;
  return refuse(hosted_catalog::ErrorKind::Toml, std::string(TOML_ERROR) + detail::toml_fault(*node, key, "an array"));
}

}  // namespace

// Rows that do not read, are outside their time window, are empty or repeat an id are skipped
// without a word; only rows that pass claim their id.
std::vector<Notice> rows(const toml::array& values, std::string_view kind, std::int64_t now) {
  std::vector<Notice> out;
  std::set<std::string> kept;
  for (const toml::node& value : values) {
    // The limit counts notices that were kept, so skipped rows don't use it up.
    if (out.size() == MAX_NOTICES) break;
    auto row = read_row(value);
    if (!row || !valid_notice_id(row->id)) continue;
    std::optional<std::int64_t> published, expires;
    // The assignment inside the condition is intended: a time that is present but can't be parsed
    // drops the row, while an absent time leaves that side of the window open.
    if (row->published && !(published = time::parse_rfc3339(*row->published))) continue;
    if (row->expires && !(expires = time::parse_rfc3339(*row->expires))) continue;
    // A notice shows from published up to, but not including, expires. With now at 100, published
    // 100 shows, expires 100 is gone and expires 101 still shows.
    if ((published && *published > now) || (expires && *expires <= now)) continue;
    const std::string_view title = detail::trim_white_space(row->title);
    const std::string_view body = detail::trim_white_space(row->body);
    if (title.empty() && body.empty()) continue;
    // This has to stay the last test. If an expired row "a" comes before a current row "a", the
    // second one is still shown.
    if (!kept.insert(row->id).second) continue;
    Notice notice;
    notice.id = std::string(kind) + ":" + row->id;
    notice.title = detail::cut_text(title, MAX_TITLE);
    notice.body = detail::cut_text(body, MAX_BODY);
    // A link that fails the check is left out, and the notice is kept without it.
    if (row->link && release::safe_web_link(*row->link)) notice.link = std::move(row->link);
    notice.published = published;
    notice.expires = expires;
    out.push_back(std::move(notice));
  }
  return out;
}

std::expected<Notices, hosted_catalog::Error> Notices::verify(std::string_view document, std::string_view signature,
                                                              std::int64_t now) {
  const auto key = hosted_catalog::pinned_key();
  if (!key) return std::unexpected(key.error());
  return verify_with_key(document, signature, now, *key);
}

std::expected<Notices, hosted_catalog::Error> Notices::verify_with_key(std::string_view document,
                                                                       std::string_view signature, std::int64_t now,
                                                                       const hosted_catalog::PublicKey& key) {
  using enum hosted_catalog::ErrorKind;
  // Comes before any decoding, so text whose signature does not match never reaches the TOML
  // parser.
  if (auto checked = hosted_catalog::check_signature(document, signature, NOTICES_LIMIT, key); !checked) {
    return std::unexpected(checked.error());
  }
  if (!tovrin_i18n::utf8::valid(document)) return refuse(NotUtf8, "notices file is not UTF-8");
  auto top = detail::parse_toml(document);
  if (!top) return refuse(Toml, std::string(TOML_ERROR) + top.error());
  // At least one of its lists marks the document as announcements: the catalog is signed with the
  // same key and must not pass for an empty set of notices.
  if (!top->contains("announcements") && !top->contains("alerts"))
    return refuse(Toml, std::string(TOML_ERROR) + "missing \"announcements\" and \"alerts\"");
  const auto announcements = list(*top, "announcements");
  if (!announcements) return std::unexpected(announcements.error());
  const auto alerts = list(*top, "alerts");
  if (!alerts) return std::unexpected(alerts.error());
  Notices out;
  // The lists go through rows separately, so the limit and the check for repeated ids apply to
  // each on its own. The prefix keeps equal ids apart: "announcement:x" and "alert:x" can both
  // exist.
  if (*announcements) out.announcements = rows(**announcements, "announcement", now);
  if (*alerts) out.alerts = rows(**alerts, "alert", now);
  return out;
}

}  // namespace palevo_launcher_core::notices
