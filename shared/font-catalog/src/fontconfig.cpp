/*
 * Collects font folders by scanning configuration text for a few element kinds and following
 * includes depth first. `fontconfig_dirs` picks the starting files and runs them through one
 * Reader, whose seen sets, entry budget and result list carry over from one start to the next. For
 * each file, `elements` cuts out the raw pieces, `resolve` turns each into a path, and that path
 * either goes back through `include` or is appended to `dirs`. Folders thus come out in reading
 * order, with repeats kept and without a check that they exist.
 */
#include "fontconfig.hpp"

#include <sys/stat.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <tovrin_atomic/io.hpp>
#include <tovrin_i18n/utf8.hpp>
#include <tovrin_utf8/decode.hpp>

namespace tovrin_font_catalog::fontconfig {
namespace fs = std::filesystem;
namespace {

// Starting files have depth 0 and only a greater depth is refused, so levels 0 to 8 are read.
constexpr unsigned MAX_DEPTH = 8;
constexpr std::size_t MAX_FILES = 512;
constexpr std::uint64_t MAX_FILE = 1'048'576;

// Length of the white-space character at `at`, 0 when there is none.
std::size_t space_at(std::string_view s, std::size_t at) {
  unsigned char b = static_cast<unsigned char>(s[at]);
  if (b < 0x80) return (b == '\t' || b == '\n' || b == '\v' || b == '\f' || b == '\r' || b == ' ') ? 1 : 0;
  const auto d = tovrin_utf8::decode(s, at);
  return d.ok && u_isUWhiteSpace(static_cast<UChar32>(d.value)) ? d.length : 0;
}

std::string trim(std::string_view s) {
  std::size_t start = 0;
  while (start < s.size()) {
    std::size_t n = space_at(s, start);
    if (n == 0) break;
    start += n;
  }
  s.remove_prefix(start);
  // Trailing white space: walk forward and remember where the last non-space ended.
  std::size_t end = 0, i = 0;
  while (i < s.size()) {
    std::size_t n = space_at(s, i);
    if (n > 0) {
      i += n;
      continue;
    }
    // Malformed bytes have no useful length here, so callers pass text that has already been
    // checked as UTF-8.
    i += tovrin_utf8::decode(s, i).length;
    end = i;
  }
  return std::string(s.substr(0, end));
}

// `from` must not be empty, or `at` would never advance. Search resumes behind each hit in the old
// string, so inserted text is not scanned again.
void replace_all(std::string& s, std::string_view from, std::string_view to) {
  std::string out;
  std::size_t at = 0;
  for (;;) {
    std::size_t hit = s.find(from, at);
    if (hit == std::string::npos) break;
    out.append(s, at, hit - at);
    out += to;
    at = hit + from.size();
  }
  out.append(s, at);
  s = std::move(out);
}

bool is_space_ascii(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// The value of attribute "prefix", when the attribute text reaches it in well-formed key = "value" pairs.
std::optional<std::string> prefix_of(std::string_view attrs) {
  std::size_t i = 0;
  auto skip = [&] {
    while (i < attrs.size() && is_space_ascii(attrs[i])) ++i;
  };
  for (;;) {
    skip();
    std::size_t eq = attrs.find('=', i);
    if (eq == std::string_view::npos) return std::nullopt;
    // The key is everything before the equals sign, so a stray word joins it: `foo prefix="xdg"`
    // gives the key "foo prefix" and no match.
    std::string_view key = attrs.substr(i, eq - i);
    while (!key.empty() && is_space_ascii(key.back())) key.remove_suffix(1);
    i = eq + 1;
    skip();
    if (i >= attrs.size() || (attrs[i] != '"' && attrs[i] != '\'')) return std::nullopt;
    char quote = attrs[i];
    std::size_t close = attrs.find(quote, i + 1);
    if (close == std::string_view::npos) return std::nullopt;
    std::string_view value = attrs.substr(i + 1, close - i - 1);
    i = close + 1;
    if (key == "prefix") return std::string(value);
  }
}

// Gives links to one file the same key in the seen sets. If the path can't be resolved, its given
// spelling serves as the key.
fs::path canonical_or_same(const fs::path& p) {
  std::error_code ec;
  fs::path c = fs::canonical(p, ec);
  return ec ? p : c;
}

}  // namespace

std::vector<Element> elements(std::string_view text) {
  std::vector<Element> out;
  std::size_t pos = 0;
  for (;;) {
    std::size_t lt = text.find('<', pos);
    if (lt == std::string_view::npos) break;
    if (text.compare(lt, 4, "<!--") == 0) {
      std::size_t close = text.find("-->", lt);
      if (close == std::string_view::npos) break;
      pos = close + 3;
      continue;
    }
    std::size_t gt = text.find('>', lt);
    if (gt == std::string_view::npos) break;
    std::string_view body = text.substr(lt + 1, gt - lt - 1);
    pos = gt + 1;
    if (body.empty()) continue;
    std::size_t name_end = 0;
    while (name_end < body.size() && body[name_end] != '/' && space_at(body, name_end) == 0) ++name_end;
    std::string_view tag = body.substr(0, name_end);
    // End tags are dropped here too: the body "/dir" stops at its slash and leaves an empty tag.
    if (tag != "dir" && tag != "include" && tag != "remap-dir") continue;
    if (body.back() == '/') continue;
    std::string end_tag = "</" + std::string(tag) + ">";
    std::size_t end = text.find(end_tag, pos);
    // An unclosed element ends the scan, but the elements found before it are still returned.
    if (end == std::string_view::npos) break;
    Element e;
    e.name = std::string(tag);
    e.attrs = std::string(body.substr(name_end));
    e.text = std::string(text.substr(pos, end - pos));
    replace_all(e.text, "&lt;", "<");
    replace_all(e.text, "&gt;", ">");
    replace_all(e.text, "&quot;", "\"");
    replace_all(e.text, "&apos;", "'");
    // The ampersand must come last: "&amp;lt;" then becomes the literal text "&lt;", whereas
    // decoding it first would produce "<".
    replace_all(e.text, "&amp;", "&");
    out.push_back(std::move(e));
    pos = end + end_tag.size();
  }
  return out;
}

void Reader::file(const fs::path& path, unsigned depth) {
  if (depth > MAX_DEPTH || seen_files.size() >= MAX_FILES) return;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
  // Inserting before the contents are read is what ends include cycles. A file that later proves
  // too big or unreadable still counts towards MAX_FILES.
  if (!seen_files.insert(canonical_or_same(path)).second) return;
  if (std::uint64_t(st.st_size) > MAX_FILE) return;
  // Configuration files are often links; a FIFO put in one's place is never waited on.
  const auto read = tovrin_atomic::read_regular(path, MAX_FILE, tovrin_atomic::Links::Follow);
  if (!read || !tovrin_i18n::utf8::valid(*read)) return;
  const std::string& text = *read;
  // Taken from the path as given, not the canonical one, so relative names in a linked file start
  // from the folder holding the link.
  fs::path dir = path.parent_path();
  for (const auto& e : elements(text)) {
    bool inc = e.name == "include";
    auto target = resolve(dir, e, inc);
    if (!target) continue;
    if (inc)
      include(*target, depth + 1);
    else
      dirs.push_back(std::move(*target));
  }
}

// A folder's files are read at the folder's own depth, since only an include element adds a level.
// A missing path is silently ignored.
void Reader::include(const fs::path& path, unsigned depth) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return;
  if (!S_ISDIR(st.st_mode)) {
    file(path, depth);
    return;
  }
  if (depth > MAX_DEPTH || seen_files.size() >= MAX_FILES || entry_budget == 0) return;
  if (!seen_dirs.insert(canonical_or_same(path)).second) return;
  std::error_code ec;
  fs::directory_iterator it(path, ec), end;
  if (ec) return;
  std::vector<fs::path> keep;
  std::uint64_t looked = 0;
  // Each entry looked at uses up budget, even if its name is then rejected, and the budget is
  // shared by all folders of this Reader.
  for (; it != end && looked < entry_budget; it.increment(ec)) {
    ++looked;
    if (ec) break;
    std::string name = it->path().filename().string();
    if (name.size() > 4 && name[0] >= '0' && name[0] <= '9' && name.ends_with(".conf") && tovrin_i18n::utf8::valid(name))
      keep.push_back(it->path());
  }
  entry_budget -= std::min(looked, entry_budget);
  // Directory order is unspecified, so sorting makes the result repeatable. The order is by text,
  // not number: "10-a.conf" precedes "9-b.conf".
  std::sort(keep.begin(), keep.end());
  for (const auto& p : keep) file(p, depth);
}

// The form of the text decides first: a leading slash or tilde wins over any prefix attribute.
// Other text with no prefix, or an unrecognised one, is relative to the file's folder.
std::optional<fs::path> Reader::resolve(const fs::path& file_dir, const Element& element, bool is_include) const {
  std::string text = trim(element.text);
  if (text.empty()) return std::nullopt;
  if (text.front() == '/') {
    if (!host_root) return env.rooted(text);
    // The leading slash has to go because joining an absolute path would discard `host_root`. With
    // a root of "/run/host", "/usr/share/fonts" becomes "/run/host/usr/share/fonts".
    return *host_root / text.substr(1);
  }
  if (text.front() == '~') {
    if (!env.home) return std::nullopt;
    std::size_t i = 1;
    while (i < text.size() && text[i] == '/') ++i;
    if (i == text.size()) return *env.home;
    return *env.home / text.substr(i);
  }
  if (auto prefix = prefix_of(element.attrs)) {
    if (*prefix == "xdg") {
      // The same prefix means the configuration folder for an include, but the data folder for a
      // font folder.
      auto base = is_include ? env.config_home() : env.data_home();
      if (!base) return std::nullopt;
      return *base / text;
    }
    if (*prefix == "default" || *prefix == "cwd") {
      std::error_code ec;
      fs::path cwd = fs::current_path(ec);
      if (ec) return std::nullopt;
      return cwd / text;
    }
  }
  return file_dir / text;
}

std::vector<fs::path> fontconfig_dirs(const env::FontEnv& env) {
  Reader r(env);
  if (env.fontconfig_file) {
    r.file(*env.fontconfig_file, 0);
  } else {
    // Only the first of these that is a regular file is read; the second is a fallback, not an
    // addition.
    for (const char* p : {"/etc/fonts/fonts.conf", "/usr/local/etc/fonts/fonts.conf"}) {
      fs::path full = env.rooted(p);
      struct stat st {};
      if (::stat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        r.file(full, 0);
        break;
      }
    }
  }
  if (auto config = env.config_home()) {
    r.include(*config / "fontconfig/fonts.conf", 0);
    // If fonts.conf already included this folder, `seen_dirs` makes this call do nothing.
    r.include(*config / "fontconfig/conf.d", 0);
  }
  if (env.sandbox_host) {
    r.file(env.rooted("/run/host/font-dirs.xml"), 0);
    // Must be set between these two reads: absolute paths in the first file go through
    // `env.rooted`, while those in the second are placed below the host root.
    r.host_root = env.rooted("/run/host");
    r.file(env.rooted("/run/host/etc/fonts/fonts.conf"), 0);
  }
  // A member of a local object is not moved implicitly, so without std::move the list would be
  // copied.
  return std::move(r.dirs);
}

}  // namespace tovrin_font_catalog::fontconfig
