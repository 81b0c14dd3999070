/*
 * Turns the bytes of a font index document into a checked index::Index, or into an error that says
 * what was wrong. The path through the code is JSON, then plain records with types checked, then
 * rules for the whole document, then rules for each family, and at last assembly. What the
 * families need from the document, such as URL templates, repo, ref and folder, travels in one
 * DocContext that is filled before the first family is checked. Checking a family also completes
 * it, setting its source, mirrored flag and folder. One broken rule refuses the whole document,
 * except that a family under an unaccepted licence is left out with a note.
 */
#include "source.hpp"

#include "decode.hpp"
#include "text.hpp"
#include "tovrin_font_store/verify.hpp"
#include "tovrin_json/json.hpp"

#include <fmt/format.h>

#include <cmath>
#include <limits>
#include <unordered_set>

namespace tovrin_font_store::source {

using decode::Json;
using index::IndexError;

namespace {

// Counted in bytes, not characters.
constexpr std::size_t MAX_TEXT = 1024;

bool is_name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
         c == '-';
}
// Lower case only, so two folder names can't differ merely by case.
bool is_folder_char(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-'; }
// Brackets and commas are allowed because variable fonts are commonly named like
// "Name[wdth,wght].ttf".
bool is_file_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == ',' ||
         c == '-' || c == '.' || c == '[' || c == ']' || c == '_';
}
bool is_commit_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool is_lower_hex64(std::string_view s) {
  if (s.size() != 64) return false;
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

// 1 to 128 name characters, not beginning with "."
bool is_name_part(std::string_view s) {
  if (s.empty() || s.size() > 128 || s.front() == '.') return false;
  for (char c : s)
    if (!is_name_char(c)) return false;
  return true;
}

// One or more name parts joined by "/", 128 bytes in total. "a/b" passes; "a//b", "/a" and the
// empty string fail because each has an empty part.
bool is_valid_id(std::string_view id) {
  if (id.size() > 128) return false;
  std::size_t start = 0;
  while (true) {
    const auto slash = id.find('/', start);
    if (!is_name_part(id.substr(start, slash == std::string_view::npos ? slash : slash - start))) return false;
    if (slash == std::string_view::npos) return true;
    start = slash + 1;
  }
}

// Reads whole code points, so white space and control characters outside ASCII are found too. The
// extra forbidden characters are matched only within ASCII. True means the text has to be refused.
bool has_control_space_or(std::string_view s, std::string_view forbidden) {
  for (std::size_t i = 0; i < s.size();) {
    const char32_t c = text::next(s, i);
    if (text::is_control(c) || text::is_white_space(c)) return true;
    if (c < 0x80 && forbidden.find(static_cast<char>(c)) != std::string_view::npos) return true;
  }
  return false;
}

std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool ends_with(std::string_view s, std::string_view tail) { return s.size() >= tail.size() && s.ends_with(tail); }

// Searching resumes after the inserted text, so a replacement that contains the search string
// isn't expanded again and the loop ends.
void replace_all(std::string& s, std::string_view what, std::string_view with) {
  for (std::size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + with.size()))
    s.replace(at, what.size(), with);
}

// The most specific value that is set wins: the file's, then the family's, then the document's.
// The result refers to one of the arguments, so they must outlive its use.
const std::optional<std::string>& choose(const std::optional<std::string>& own, const std::optional<std::string>& family,
                                         const std::optional<std::string>& doc) {
  return own ? own : family ? family : doc;
}

// Evaluates the expression once and leaves the surrounding function with its error. A success
// value is thrown away, so it suits calls made only for their check.
#define TRY(expr)                                     \
  do {                                                \
    if (auto r_ = (expr); !r_) return std::unexpected(std::move(r_.error())); \
  } while (0)

// ---- decoding of the document's own records ----

template <class T, class U>
bool take(decode::Result<T>&& r, U& field, std::string& error) {
  // Moves a decoded value into its field and returns true, or puts the message in error, leaves
  // the field untouched and returns false.
  if (!r) {
    error = std::move(r.error());
    return false;
  }
  field = std::move(*r);
  return true;
}

// The id and name are required and the other members keep their defaults when absent. Members with
// unknown names are passed over without an error.
decode::Result<index::Language> decode_language(Json& v) {
  if (!v.is_object()) return std::unexpected(decode::invalid_type(v, "struct Language"));
  index::Language l;
  bool id = false, name = false;
  std::string e;
  for (auto it = v.begin(); it != v.end(); ++it) {
    const auto& k = it.key();
    bool ok = true;
    // The chained assignment notes in one step that the member was seen and that it decoded, so
    // the checks after the loop can tell a missing member from a bad one.
    if (k == "id") ok = id = take(decode::string(*it), l.id, e);
    else if (k == "name") ok = name = take(decode::string(*it), l.name, e);
    else if (k == "autonym") ok = take(decode::optional_string(*it), l.autonym, e);
    else if (k == "script") ok = take(decode::string(*it), l.script, e);
    else if (k == "population")
      ok = take(decode::unsigned_int(*it, "u64", std::numeric_limits<std::uint64_t>::max()), l.population, e);
    else if (k == "historical") ok = take(decode::boolean(*it), l.historical, e);
    if (!ok) return std::unexpected(e);
  }
  if (!id) return std::unexpected(decode::missing("id"));
  if (!name) return std::unexpected(decode::missing("name"));
  return l;
}

decode::Result<index::Script> decode_script(Json& v) {
  if (!v.is_object()) return std::unexpected(decode::invalid_type(v, "struct Script"));
  index::Script s;
  bool id = false, name = false;
  std::string e;
  for (auto it = v.begin(); it != v.end(); ++it) {
    bool ok = true;
    if (it.key() == "id") ok = id = take(decode::string(*it), s.id, e);
    else if (it.key() == "name") ok = name = take(decode::string(*it), s.name, e);
    if (!ok) return std::unexpected(e);
  }
  if (!id) return std::unexpected(decode::missing("id"));
  if (!name) return std::unexpected(decode::missing("name"));
  return s;
}

// Only the text is required; method and language may be absent.
decode::Result<index::Sample> decode_sample(Json& v) {
  if (!v.is_object()) return std::unexpected(decode::invalid_type(v, "struct Sample"));
  index::Sample s;
  bool text_seen = false;
  std::string e;
  for (auto it = v.begin(); it != v.end(); ++it) {
    bool ok = true;
    if (it.key() == "text") ok = text_seen = take(decode::string(*it), s.text, e);
    else if (it.key() == "method") ok = take(decode::string(*it), s.method, e);
    else if (it.key() == "language") ok = take(decode::string(*it), s.language, e);
    if (!ok) return std::unexpected(e);
  }
  if (!text_seen) return std::unexpected(decode::missing("text"));
  return s;
}

// A null counts as no source information at all. No member is required here, so empty values get
// through and parse has to deal with them.
decode::Result<std::optional<RawSourceInfo>> decode_source_info(Json& v) {
  if (v.is_null()) return std::optional<RawSourceInfo>();
  if (!v.is_object()) return std::unexpected(decode::invalid_type(v, "struct RawSourceInfo"));
  RawSourceInfo s;
  std::string e;
  for (auto it = v.begin(); it != v.end(); ++it) {
    const auto& k = it.key();
    bool ok = true;
    if (k == "id") ok = take(decode::string(*it), s.id, e);
    else if (k == "name") ok = take(decode::string(*it), s.name, e);
    else if (k == "homepage") ok = take(decode::optional_string(*it), s.homepage, e);
    else if (k == "curated") ok = take(decode::boolean(*it), s.curated, e);
    else if (k == "file_urls") ok = take(decode::strings(*it), s.file_urls, e);
    if (!ok) return std::unexpected(e);
  }
  return std::optional<RawSourceInfo>(std::move(s));
}

}  // namespace

// Checks types and the three required members, nothing more. Ranges, lengths and the relations
// between fields are left to parse and the functions it calls.
std::expected<Raw, std::string> decode_raw(Json& v) {
  if (!v.is_object()) return std::unexpected(decode::invalid_type(v, "struct Raw"));
  Raw r;
  bool version = false, commit = false, families = false;
  std::string e;
  for (auto it = v.begin(); it != v.end(); ++it) {
    const auto& k = it.key();
    bool ok = true;
    if (k == "version") ok = version = take(decode::string(*it), r.version, e);
    else if (k == "source") ok = take(decode::string(*it), r.source, e);
    else if (k == "commit") ok = commit = take(decode::string(*it), r.commit, e);
    else if (k == "base_url") ok = take(decode::optional_string(*it), r.base_url, e);
    else if (k == "fallback_base_url") ok = take(decode::optional_string(*it), r.fallback_base_url, e);
    else if (k == "source_info") ok = take(decode_source_info(*it), r.source_info, e);
    else if (k == "repo") ok = take(decode::optional_string(*it), r.repo, e);
    else if (k == "ref") ok = take(decode::optional_string(*it), r.ref, e);
    else if (k == "languages") ok = take(decode::list<index::Language>(*it, decode_language), r.languages, e);
    else if (k == "scripts") ok = take(decode::list<index::Script>(*it, decode_script), r.scripts, e);
    else if (k == "samples") {
      // Walked by hand because samples are an object keyed by script, while the other collections
      // here are arrays that decode::list handles.
      if (!it->is_object()) return std::unexpected(decode::invalid_type(*it, "a map"));
      for (auto s = it->begin(); s != it->end(); ++s) {
        auto sample = decode_sample(*s);
        if (!sample) return std::unexpected(sample.error());
        r.samples.emplace(s.key(), std::move(*sample));
      }
    } else if (k == "families") {
      ok = families = take(decode::list<index::Family>(*it, decode_family), r.families, e);
    }
    if (!ok) return std::unexpected(e);
  }
  if (!version) return std::unexpected(decode::missing("version"));
  if (!commit) return std::unexpected(decode::missing("commit"));
  if (!families) return std::unexpected(decode::missing("families"));
  return r;
}

// Tells the JSON parser which members to build, and is itself built once. It must name each member
// the decoders read: a field added to a decoder but not here would look absent from every
// document.
const tovrin_json::Shape& document_shape() {
  using tovrin_json::Shape;
  static const Shape shape =
      Shape::members({"version", "source", "commit", "base_url", "fallback_base_url", "repo", "ref"},
                     {{"source_info", Shape::members({"id", "name", "homepage", "curated", "file_urls"})},
                      {"languages", Shape::members({"id", "name", "autonym", "script", "population", "historical"})},
                      {"scripts", Shape::members({"id", "name"})},
                      {"samples", Shape::each(Shape::members({"text", "method", "language"}))},
                      {"families", family_shape()}});
  return shape;
}

// ---- the small rules ----

IndexError invalid(std::string_view text) { return IndexError::invalid(std::string(text)); }

// Shortens text from the document before it goes into an error message, which would otherwise grow
// with the input.
std::string cut(std::string_view s) { return std::string(text::first_chars(s, 120)); }

// Accepts the empty string; callers that need content test for that themselves. Bidirectional
// formatting characters are refused because they can make text display in a different order from
// the one it is stored in.
std::expected<void, IndexError> check_str(std::string_view label, std::string_view s) {
  bool ok = s.size() <= MAX_TEXT;
  for (std::size_t i = 0; ok && i < s.size();) {
    const char32_t c = text::next(s, i);
    ok = !text::is_control(c) && !text::is_bidi_format(c);
  }
  if (!ok) return std::unexpected(invalid(fmt::format("{} is too long or has control characters", label)));
  return {};
}

// Accepts major version 1 with any minor number that fits in 32 bits. "1.7" passes; "2.0" has the
// wrong major, "1" has no dot, and "1.2.3" fails because "2.3" isn't a number.
std::expected<void, IndexError> check_version(std::string_view version) {
  auto number = [](std::string_view s) -> std::optional<std::uint64_t> {
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    // Ten digits hold every 32-bit value and keep the 64-bit sum from overflowing. They also reach
    // 9999999999, which is why the value is compared with the 32-bit limit afterwards.
    if (s.empty() || s.size() > 10) return std::nullopt;
    std::uint64_t n = 0;
    for (char c : s) {
      if (c < '0' || c > '9') return std::nullopt;
      n = n * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (n > 0xFFFFFFFFull) return std::nullopt;
    return n;
  };
  const auto dot = version.find('.');
  const bool ok = dot != std::string_view::npos && number(version.substr(0, dot)) == 1u &&
                  number(version.substr(dot + 1)).has_value();
  if (!ok) return std::unexpected(IndexError::version(std::string(text::first_chars(version, 40))));
  return {};
}

// Returns the last part, so "ofl/abel/Abel.ttf" gives "Abel.ttf". Backslashes are refused because
// some systems treat them as separators, which would hide parts from the split below.
std::expected<std::string, IndexError> check_path(std::string_view path) {
  auto refuse = [&] { return std::unexpected(invalid(fmt::format("`{}` is not a safe relative path", cut(path)))); };
  if (path.empty() || path.size() > 1024 || path.find('\\') != std::string_view::npos) return refuse();
  for (std::size_t i = 0; i < path.size();)
    if (text::is_control(text::next(path, i))) return refuse();
  std::size_t start = 0;
  std::string_view last;
  while (true) {
    const auto slash = path.find('/', start);
    const auto part = path.substr(start, slash == std::string_view::npos ? slash : slash - start);
    // Empty parts cover a leading, trailing or doubled slash. Refusing "." and ".." keeps the path
    // from climbing out of the folder it is joined to.
    if (part.empty() || part == "." || part == "..") return refuse();
    last = part;
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  // The loop has shown that this part isn't empty, so front and back are valid. The stricter
  // character set applies to the file name alone; folder parts may hold other characters, such as
  // spaces, which encode_path escapes.
  if (last.size() > 200 || last.front() == '.' || last.back() == '.') return refuse();
  for (char c : last)
    if (!is_file_char(c)) return refuse();
  return std::string(last);
}

// Percent-encodes everything outside the unreserved URL characters but keeps "/", so the path
// keeps its structure. "Name[wght].ttf" becomes "Name%5Bwght%5D.ttf".
std::string encode_path(std::string_view path) {
  static constexpr char HEX[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(path.size());
  for (const char ch : path) {
    // A plain char can be negative for bytes above 127, and shifting that would index outside HEX.
    const auto c = static_cast<unsigned char>(ch);
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '/' || c == '_' || c == '~') {
      out += ch;
    } else {
      out += '%';
      out += HEX[c >> 4];
      out += HEX[c & 15];
    }
  }
  return out;
}

std::expected<void, IndexError> check_template(std::string_view tmpl) {
  // The known placeholders are taken out of a copy, so any brace that remains belongs to an
  // unknown or broken one. With "{path}{x}" the remainder is "{x}" and the template is refused.
  std::string rest(tmpl);
  for (auto p : {"{path}", "{repo}", "{ref}"}) replace_all(rest, p, "");
  const bool ok = tmpl.size() >= 9 && tmpl.size() <= 1024 && tmpl.starts_with("https://") &&
                  tmpl.find("{path}") != std::string_view::npos && rest.find_first_of("\\{}") == std::string::npos &&
                  !has_control_space_or(tmpl, "");
  if (!ok)
    return std::unexpected(invalid(fmt::format("file URL template `{}` is not an https URL with {{path}}", cut(tmpl))));
  return {};
}

// Produces one URL per template, in the templates' order. The checking code also calls it just to
// prove that every template can be resolved, and ignores the URLs.
std::expected<std::vector<std::string>, IndexError> fill(const std::vector<std::string>& templates,
                                                         std::string_view path, const std::optional<std::string>& repo,
                                                         const std::optional<std::string>& ref) {
  TRY(check_path(path));
  // Braces are escaped here, and repo and ref can't contain any, so a value that has been filled
  // in can't introduce a new placeholder.
  const std::string encoded = encode_path(path);
  std::vector<std::string> out;
  out.reserve(templates.size());
  for (const auto& t : templates) {
    std::string url = t;
    replace_all(url, "{path}", encoded);
    // A missing repo or ref matters only if the template asks for it. For "{repo}/{ref}/{path}"
    // with repo "a/b", ref "main" and path "x/X.ttf" the result is "a/b/main/x/X.ttf".
    if (url.find("{repo}") != std::string::npos) {
      if (!repo || !is_repo(*repo))
        return std::unexpected(invalid(fmt::format("`{}` has no valid {} for its URL", cut(path), "{repo}")));
      replace_all(url, "{repo}", *repo);
    }
    if (url.find("{ref}") != std::string::npos) {
      if (!ref || !is_name_part(*ref))
        return std::unexpected(invalid(fmt::format("`{}` has no valid {} for its URL", cut(path), "{ref}")));
      replace_all(url, "{ref}", *ref);
    }
    // A last look at the finished address: any brace still open means a placeholder that none of
    // the steps above replaced.
    if (!url.starts_with("https://") || url.find('{') != std::string::npos)
      return std::unexpected(invalid(fmt::format("`{}` doesn't resolve to an https URL", cut(path))));
    out.push_back(std::move(url));
  }
  return out;
}

// Exactly one slash with a valid name part on each side: "owner/name" passes, "name" and "a/b/c"
// don't.
bool is_repo(std::string_view s) {
  const auto slash = s.find('/');
  if (slash == std::string_view::npos || s.find('/', slash + 1) != std::string_view::npos) return false;
  return is_name_part(s.substr(0, slash)) && is_name_part(s.substr(slash + 1));
}

// Absent values are fine, as a wider level may supply them or the templates may not use them. A
// ref is a single name part, so one containing "/" is refused.
std::expected<void, IndexError> check_repo_ref(std::string_view label, const std::optional<std::string>& repo,
                                               const std::optional<std::string>& ref) {
  if (repo && !is_repo(*repo))
    return std::unexpected(invalid(fmt::format("{} has repo `{}`, not owner/name", label, cut(*repo))));
  if (ref && !is_name_part(*ref)) return std::unexpected(invalid(fmt::format("{} has ref `{}`", label, cut(*ref))));
  return {};
}

// Returns the host in lower case, with its port if there is one, so that addresses differing only
// in the host's case give the same source key. The scheme itself has to be in lower case.
std::optional<std::string> https_host(std::string_view address) {
  if (address.size() < 8 || !address.starts_with("https://")) return std::nullopt;
  auto host = address.substr(8);
  host = host.substr(0, host.find_first_of("/?#"));
  if (host.empty() || host.size() > 253) return std::nullopt;
  std::string out;
  for (char c : host) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    // Colons and brackets are let through for ports and IPv6 literals. "@" isn't in the set, so an
    // address with user information before the host gives nullopt.
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == ':' || c == '[' ||
          c == ']'))
      return std::nullopt;
    out += c;
  }
  return out;
}

// https_host looks no further than the host, so the rest of the address is checked here for
// spaces, control characters and backslashes.
bool is_source_url(std::string_view address) {
  return address.size() <= 1024 && https_host(address) && !has_control_space_or(address, "\\");
}

// Makes a folder name of lower-case ASCII letters, digits and single hyphens. "Foo + Bar" gives
// "foo-bar": the run of three other characters becomes one hyphen, and none is written at the
// start.
std::string slug(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size();) {
    const char32_t c = text::next(s, i);
    if (c >= 'A' && c <= 'Z') out += static_cast<char>(c - 'A' + 'a');
    else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) out += static_cast<char>(c);
    else if (!out.empty() && out.back() != '-') out += '-';
  }
  // Cutting can leave a hyphen at the end, so trimming has to come after it.
  if (out.size() > 64) out.resize(64);
  while (!out.empty() && out.back() == '-') out.pop_back();
  // A name with no ASCII letters or digits, such as one wholly in another script, would come out
  // empty, so part of its hash serves instead.
  if (out.empty()) out = verify::sha256_hex(s).substr(0, 16);
  return out;
}

// Different keys can have the same slug: "user:a.b/c" and "user:a-b/c" both give "user-a-b-c". The
// hash of the full text keeps their folders apart.
std::string user_slug(std::string_view s) {
  std::string base = slug(s);
  // 55 characters, a hyphen and 8 hash digits make 64, the longest part that safe_dir accepts.
  if (base.size() > 55) base.resize(55);
  while (!base.empty() && base.back() == '-') base.pop_back();
  return base + "-" + verify::sha256_hex(s).substr(0, 8);
}

// Accepts one or two folder parts of at most 64 characters each. Dots aren't folder characters, so
// "." and ".." can't pass.
bool safe_dir(std::string_view s) {
  auto part_ok = [](std::string_view p) {
    if (p.empty() || p.size() > 64) return false;
    for (char c : p)
      if (!is_folder_char(c)) return false;
    return true;
  };
  const auto slash = s.find('/');
  if (slash == std::string_view::npos) return part_ok(s);
  return part_ok(s.substr(0, slash)) && part_ok(s.substr(slash + 1));
}

// Takes the family's folder from its file paths instead of its name. Each path must have exactly
// three parts, and all must agree on the middle one.
std::expected<std::string, IndexError> google_dir(const index::Family& family) {
  std::optional<std::string> folder;
  auto examine = [&](const std::string& path) -> std::expected<void, IndexError> {
    const auto a = path.find('/');
    const auto b = a == std::string::npos ? a : path.find('/', a + 1);
    const bool shape = b != std::string::npos && path.find('/', b + 1) == std::string::npos;
    const std::string_view lic = shape ? std::string_view(path).substr(0, a) : "";
    // For "ofl/abel/Abel.ttf" the slashes are at 3 and 8, so the folder is the 4 characters from
    // position 4, "abel".
    const std::string_view dir = shape ? std::string_view(path).substr(a + 1, b - a - 1) : "";
    if (!shape || !(lic == "ofl" || lic == "ufl" || lic == "apache") || !safe_dir(dir) ||
        dir.find('/') != std::string_view::npos)
      return std::unexpected(invalid(fmt::format("`{}` is not <ofl|apache|ufl>/<folder>/<file>", cut(path))));
    if (folder && *folder != dir)
      return std::unexpected(invalid(fmt::format("the files of `{}` are in different folders", family.family)));
    folder = std::string(dir);
    return {};
  };
  for (const auto& f : family.files) TRY(examine(f.path));
  // The licence path has to follow the same layout and lie in the same folder as the fonts.
  if (family.license_path) TRY(examine(*family.license_path));
  if (!folder) return std::unexpected(invalid(fmt::format("`{}` has no files", family.family)));
  return *folder;
}

// ---- checking families ----

namespace {

std::expected<void, IndexError> check_each(std::string_view label, const std::vector<std::string>& list) {
  for (const auto& s : list) TRY(check_str(label, s));
  return {};
}

// Checks one font and adds its lower-case path to seen. The set is shared by the whole family and
// is used afterwards to keep licence files off the fonts' paths.
std::expected<void, IndexError> check_font_file(const index::FontFile& f, const index::Family& family,
                                                const DocContext& ctx, std::unordered_set<std::string>& seen) {
  const std::string p = cut(f.path);
  auto bad = [&](std::string m) { return std::unexpected(invalid(std::move(m))); };
  TRY(check_path(f.path));
  const std::string lower = ascii_lower(f.path);
  if (!(ends_with(lower, ".ttf") || ends_with(lower, ".otf") || ends_with(lower, ".ttc") || ends_with(lower, ".otc")))
    return bad(fmt::format("`{}` is not a font file", p));
  // Paths that differ only in ASCII case count as the same file, since they would collide on a
  // file system that ignores case.
  if (!seen.insert(lower).second) return bad(fmt::format("`{}` is listed twice", p));
  if (!is_lower_hex64(f.sha256)) return bad(fmt::format("`{}` has a bad sha256", p));
  // The upper limit is 256 MiB.
  if (f.size < 1 || f.size > 268'435'456) return bad(fmt::format("`{}` has size {}", p, f.size));
  if (f.weight < 1 || f.weight > 1000) return bad(fmt::format("`{}` has weight {}", p, f.weight));
  // Written as a negated range so that NaN is refused too: every comparison with NaN is false, and
  // a plain "below or above" test would let it through.
  if (!(f.width > 0 && f.width <= 1000)) return bad(fmt::format("`{}` has width {}", p, f.width));
  TRY(check_str("style", f.style));
  if (f.axes.size() > 64 || f.postscript.size() > 4096)
    return bad(fmt::format("`{}` has too many axes or PostScript names", p));
  for (const auto& a : f.axes) {
    // OpenType axis tags are four ASCII bytes. A minimum equal to the maximum is accepted.
    bool ascii = a.tag.size() == 4;
    for (char c : a.tag) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (!ascii || !std::isfinite(a.min) || !std::isfinite(a.max) || a.min > a.max)
      return bad(fmt::format("`{}` has a bad axis", p));
  }
  // Instances make sense only on a font with axes, and list_instance is an index into them. With 3
  // instances it may be 0 to 2; with none, any value is refused.
  if ((!f.instances.empty() && (f.axes.empty() || f.instances.size() > 4096)) ||
      (f.list_instance && *f.list_instance >= f.instances.size()))
    return bad(fmt::format("`{}` has a bad list instance", p));
  if (f.sample_script) TRY(check_str("sample script or text", *f.sample_script));
  if (f.sample_text) {
    TRY(check_str("sample script or text", *f.sample_text));
    // The limit is in characters, on top of the byte limit in check_str, so scripts that need
    // several bytes per character aren't cut short.
    if (text::count_chars(*f.sample_text) > 60) return bad(fmt::format("`{}` has a sample text over {} characters", p, 60));
  }
  for (const auto& in : f.instances) {
    TRY(check_str("instance name", in.name));
    // Equal counts together with every axis tag present mean the coordinates match the axes, with
    // no extra entries. This must come before the range check, because at() throws on a missing
    // tag.
    bool covered = in.coordinates.size() == f.axes.size();
    for (const auto& a : f.axes) covered = covered && in.coordinates.contains(a.tag);
    if (!covered) return bad(fmt::format("`{}` has an instance without its axes", p));
    for (const auto& a : f.axes) {
      const float v = in.coordinates.at(a.tag);
      if (!std::isfinite(v) || v < a.min || v > a.max)
        return bad(fmt::format("`{}` has an instance outside its axes' ranges", p));
    }
  }
  for (const auto& name : f.postscript) {
    TRY(check_str("PostScript name", name));
    if (name.empty()) return bad(fmt::format("`{}` has an empty PostScript name", p));
  }
  TRY(check_repo_ref(f.path, f.repo, f.ref));
  // The URLs are discarded. Resolving them now means a missing repo or ref shows up when the index
  // is read and not at the first download.
  TRY(fill(ctx.templates, f.path, choose(f.repo, family.repo, ctx.repo), choose(f.ref, family.ref, ctx.ref)));
  return {};
}

// Used for both the licence and the notice, with word naming which in the messages. It needs the
// complete set of font paths, so it runs after all the fonts have been checked.
std::expected<void, IndexError> check_license(std::string_view word, const index::LicenseFile& l,
                                              const index::Family& family, const DocContext& ctx,
                                              const std::unordered_set<std::string>& font_paths) {
  TRY(check_path(l.path));
  if (font_paths.contains(ascii_lower(l.path)))
    return std::unexpected(invalid(fmt::format("the {} of `{}` has a font file's name", word, family.family)));
  // The upper limit is 1 MiB.
  if (!is_lower_hex64(l.sha256) || l.size < 1 || l.size > 1'048'576)
    return std::unexpected(invalid(fmt::format("the {} of `{}` has a bad sha256 or size", word, family.family)));
  TRY(check_repo_ref(l.path, l.repo, l.ref));
  TRY(fill(ctx.templates, l.path, choose(l.repo, family.repo, ctx.repo), choose(l.ref, family.ref, ctx.ref)));
  return {};
}

}  // namespace

// Run it once per family: it replaces the source ID with the source key, and where the two differ
// a second run would refuse the family as coming from another source.
std::expected<void, IndexError> check_family(index::Family& f, const DocContext& ctx) {
  const std::string& name = f.family;
  auto bad = [](std::string m) { return std::unexpected(invalid(std::move(m))); };
  TRY(check_str("family name", name));
  if (text::only_white_space(name)) return bad("a family has no name");
  // A family may leave its source out or repeat the document's ID. Anything else would place it
  // under a source it wasn't read from.
  if (!f.source.empty() && f.source != ctx.id)
    return bad(fmt::format("`{}` is from source `{}`, not the index's", name, cut(f.source)));
  f.source = ctx.key;
  // Comes from the document's context, so a value given by the family itself doesn't count.
  f.mirrored = ctx.curated;
  TRY(check_str("designer", f.designer));
  if (f.files.empty()) return bad(fmt::format("`{}` has no files", name));
  for (std::size_t n : {f.categories.size(), f.subsets.size(), f.languages.size(), f.scripts.size(), f.files.size(),
                        f.tags.size(), f.reserved_names.size()})
    if (n > 4096) return bad(fmt::format("`{}` has too many entries", name));
  for (const auto* list : {&f.categories, &f.subsets, &f.scripts}) TRY(check_each("category, subset or script", *list));
  constexpr std::string_view misc = "tag, reserved name, sample script or copyright";
  TRY(check_each(misc, f.tags));
  TRY(check_each(misc, f.reserved_names));
  if (f.sample_script) TRY(check_str(misc, *f.sample_script));
  if (f.copyright) TRY(check_str(misc, *f.copyright));
  if (f.upstream && !is_source_url(*f.upstream))
    return bad(fmt::format("the upstream of `{}` is not an https URL", name));
  // Languages are positions in the document's own list, so with 10 languages the valid values are
  // 0 to 9.
  for (auto l : f.languages)
    if (l >= ctx.language_count) return bad(fmt::format("`{}` names a language the index doesn't have", name));
  TRY(check_repo_ref(name, f.repo, f.ref));
  std::unordered_set<std::string> font_paths;
  for (const auto& file : f.files) TRY(check_font_file(file, f, ctx, font_paths));
  if (f.license_file) TRY(check_license("licence", *f.license_file, f, ctx, font_paths));
  if (f.notice_file) TRY(check_license("notice", *f.notice_file, f, ctx, font_paths));
  if (f.license_path) {
    TRY(check_path(*f.license_path));
    if (font_paths.contains(ascii_lower(*f.license_path)))
      return bad(fmt::format("the licence of `{}` has a font file's name", name));
    // Without a licence_file record to check, the bare path still has to resolve to URLs, using
    // the family's repo and ref or the document's.
    if (!f.license_file)
      TRY(fill(ctx.templates, *f.license_path, f.repo ? f.repo : ctx.repo, f.ref ? f.ref : ctx.ref));
  }
  // The default collection keeps the folders its paths already have. Other sources get their own
  // folder with the family's slug below it, so equal family names from two sources stay apart.
  if (ctx.collection_layout) {
    auto dir = google_dir(f);
    if (!dir) return std::unexpected(std::move(dir.error()));
    f.dir = std::move(*dir);
  } else {
    f.dir = ctx.folder + "/" + slug(name);
  }
  return {};
}

// ---- reading a document ----

std::expected<index::Index, IndexError> parse(std::string_view bytes, const std::optional<std::string>& address) {
  // Checked before parsing, so the cost of reading a document is bounded.
  if (bytes.size() > index::MAX_INDEX_BYTES) return std::unexpected(IndexError::too_large(index::MAX_INDEX_BYTES));
  // Members no decoder reads are never built, whatever they hold.
  auto tree = tovrin_json::parse(bytes, {.allow_duplicate_members = true, .max_depth = 128, .shape = &document_shape()});
  if (!tree) return std::unexpected(IndexError::read(tree.error().to_string()));
  // The version is examined before anything else is decoded, so a document in a newer format is
  // reported as an unsupported version and not as a puzzling decoding error.
  if (!tree->is_object() || !tree->contains("version") || !(*tree)["version"].is_string())
    return std::unexpected(IndexError::version("(none)"));
  TRY(check_version((*tree)["version"].get_ref<const std::string&>()));
  auto decoded = decode_raw(*tree);
  if (!decoded) return std::unexpected(IndexError::read(std::move(decoded.error())));
  Raw raw = std::move(*decoded);

  TRY(check_str("commit", raw.commit));
  bool commit_ok = raw.commit.size() == 40;
  for (char c : raw.commit) commit_ok = commit_ok && is_commit_hex(c);
  if (!commit_ok) return std::unexpected(invalid(fmt::format("commit `{}` is not 40 hex characters", cut(raw.commit))));

  // The ID can be given in two places. One is enough, but if both are filled they must agree.
  const std::string info_id = raw.source_info ? raw.source_info->id : "";
  if (!raw.source.empty() && !info_id.empty() && raw.source != info_id)
    return std::unexpected(invalid("source and source_info.id differ"));
  const std::string id = !raw.source.empty() ? raw.source : !info_id.empty() ? info_id : std::string(DEFAULT_ID);
  if (!is_valid_id(id)) return std::unexpected(invalid(fmt::format("source `{}` is not a valid ID", cut(id))));

  // A valid ID can't contain ":", so a key beginning with "user:" can't coincide with that of a
  // source read without an address. The host in it separates sources that chose the same ID.
  std::string key = id;
  std::optional<std::string> host;
  if (address) {
    host = https_host(*address);
    if (!host) return std::unexpected(invalid("the source's URL is not https"));
    key = fmt::format("user:{}/{}", *host, id);
  }

  // The path is appended straight to the base, hence the required final slash. Braces are refused
  // because they would be taken for placeholders in the template built from it.
  for (const auto* base : {&raw.base_url, &raw.fallback_base_url}) {
    if (!*base) continue;
    const auto& u = **base;
    if (u.size() < 9 || u.size() > 1024 || !u.starts_with("https://") || !u.ends_with("/") ||
        has_control_space_or(u, "\\{}"))
      return std::unexpected(invalid(fmt::format("base URL `{}` is not an https folder URL", cut(u))));
  }
  TRY(check_repo_ref("the index", raw.repo, raw.ref));

  // Both ways of describing downloads end as templates, so later code handles just one form. When
  // source_info is given, its list is used and the base URLs play no further part.
  std::vector<std::string> templates;
  if (raw.source_info) {
    TRY(check_str("source name", raw.source_info->name));
    if (raw.source_info->file_urls.empty() || raw.source_info->file_urls.size() > 8)
      return std::unexpected(invalid("source_info.file_urls must list 1 to 8 templates"));
    for (const auto& t : raw.source_info->file_urls) TRY(check_template(t));
    templates = std::move(raw.source_info->file_urls);
  } else {
    if (!raw.base_url) return std::unexpected(invalid("an index without source_info needs base_url"));
    // The main address is put first and the fallback second, and fill keeps that order.
    templates.push_back(*raw.base_url + "{path}");
    if (raw.fallback_base_url) templates.push_back(*raw.fallback_base_url + "{path}");
  }

  // The decoded lists are held to these limits before the loops below go through them.
  if (raw.families.size() > 50'000 || raw.languages.size() > 200'000 || raw.scripts.size() > 4096 ||
      raw.samples.size() > 4096)
    return std::unexpected(invalid("too many families, languages, scripts or samples"));

  for (const auto& [script, sample] : raw.samples) {
    TRY(check_str("sample", script));
    TRY(check_str("sample", sample.method));
    TRY(check_str("sample", sample.language));
    // Samples get their own loop because line breaks are allowed in them, which check_str would
    // refuse as control characters.
    bool ok = sample.text.size() <= MAX_TEXT;
    for (std::size_t i = 0; ok && i < sample.text.size();) {
      const char32_t c = text::next(sample.text, i);
      ok = c == '\n' || !text::is_control(c);
    }
    if (!ok)
      return std::unexpected(invalid(fmt::format("the `{}` sample is too long or has control characters", cut(script))));
  }
  for (const auto& l : raw.languages) TRY(check_str("language", l.id));
  for (const auto& s : raw.scripts) TRY(check_str("script", s.id));

  index::FontSource src;
  src.key = key;
  if (raw.source_info) {
    src.name = text::only_white_space(raw.source_info->name) ? id : raw.source_info->name;
    // A document read from an address can't declare itself curated; its claim counts only when no
    // address was given.
    src.curated = raw.source_info->curated && !address;
    // A homepage that isn't a proper https address is dropped without an error, since nothing else
    // depends on it.
    if (raw.source_info->homepage && is_source_url(*raw.source_info->homepage)) src.homepage = raw.source_info->homepage;
  } else {
    src.name = address ? *host : std::string(DEFAULT_NAME);
    src.curated = !address;
  }

  DocContext ctx;
  ctx.repo = raw.repo;
  ctx.ref = raw.ref;
  ctx.id = id;
  ctx.key = key;
  // With an address the folder name carries a hash of the key; without one the plain slug is
  // enough.
  ctx.folder = address ? user_slug(key) : slug(key);
  // Copied, not moved, because the source record takes the original list after the families have
  // been checked.
  ctx.templates = templates;
  ctx.language_count = raw.languages.size();
  ctx.collection_layout = !address && id == DEFAULT_ID;
  ctx.curated = src.curated;

  std::vector<index::Family> kept;
  std::unordered_set<std::string> names, dirs;
  std::uint64_t files = 0;
  for (auto& f : raw.families) {
    TRY(check_str("license", f.license));
    // This comes before check_family, so a family left out for its licence isn't checked any
    // further and can't cause the document to be refused.
    if (f.license != "OFL" && f.license != "UFL" && f.license != "APACHE2") {
      src.notes.push_back(fmt::format("{} is left out: its licence `{}` doesn't allow redistribution", cut(f.family),
                                      cut(f.license)));
      continue;
    }
    TRY(check_family(f, ctx));
    files += f.files.size();
    // A running total over the whole document; check_family limits only the files of a single
    // family.
    if (files > 200'000) return std::unexpected(invalid("too many files"));
    // Names are compared in lower case, so "Foo" and "FOO" count as the same family.
    if (!names.insert(index::lowercase(f.family)).second)
      return std::unexpected(invalid(fmt::format("family `{}` is listed twice", f.family)));
    // Different names can still share a folder: "Foo Bar" and "Foo-Bar" both have the slug
    // "foo-bar", and their files would end up mixed.
    if (!dirs.insert(f.dir).second)
      return std::unexpected(invalid(fmt::format("folder `{}` holds more than one family", f.dir)));
    kept.push_back(std::move(f));
  }

  src.version = raw.version;
  src.commit = raw.commit;
  src.file_urls = std::move(templates);
  if (address) src.url = *address;
  src.repo = raw.repo;
  src.ref = raw.ref;
  // Counts the families that remain after the licence filter, and has to be read before kept is
  // moved into the part below.
  src.family_count = kept.size();

  // The languages move along unchanged and in order, because the families refer to them by
  // position.
  std::vector<index::SourcePart> parts;
  parts.push_back({std::move(src), std::move(raw.languages), std::move(raw.scripts), std::move(raw.samples),
                   std::move(kept)});
  return index::Index::assemble(std::move(parts), {});
}

}  // namespace tovrin_font_store::source
