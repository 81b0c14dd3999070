/*
 * Reads, checks, writes and removes the app registry in a given folder. On the way in, load()
 * opens and vets the file, parse() turns its bytes into a JSON tree, and the decoders in the
 * unnamed namespace turn that tree into raw entries. A wrong JSON type refuses the whole file,
 * while a well-typed entry that breaks a rule is dropped with a note. On the way out, write() puts
 * the text from to_json() in a temporary file and renames it over the old one. No state is kept
 * between calls, so each query reads the disk again.
 */
#include "tovrin_ai_agents/registry.hpp"

#include "tovrin_atomic/io.hpp"
#include "tovrin_json/describe.hpp"
#include "tovrin_json/json.hpp"

#include <fmt/format.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tovrin_ai_agents {

namespace {

using Json = nlohmann::json;
// Either the decoded value or an error sentence, which parse() prefixes with the file name.
template <class T>
using Decoded = std::expected<T, std::string>;

using tovrin_json::describe;
using tovrin_json::invalid_type;

Decoded<std::string> string(const Json& v) {
  if (!v.is_string()) return std::unexpected(invalid_type(v, "a string"));
  return v.get<std::string>();
}

// Null gives an empty optional, which parse() later replaces with the default argument list. An
// empty array gives an empty list, which stays empty, so the two must not be merged.
Decoded<std::optional<std::vector<std::string>>> args(const Json& v) {
  if (v.is_null()) return std::optional<std::vector<std::string>>();
  if (!v.is_array()) return std::unexpected(invalid_type(v, "a sequence"));
  std::vector<std::string> out;
  for (const auto& a : v) {
    auto s = string(a);
    if (!s) return std::unexpected(s.error());
    out.push_back(std::move(*s));
  }
  return std::optional(std::move(out));
}

Decoded<RawEntry> entry(const Json& v) {
  RawEntry e;
  // An entry may also be a positional array in the order id, name, command, args. Only args may be
  // left out, so three or four elements are accepted.
  if (v.is_array()) {
    if (v.size() < 3 || v.size() > 4)
      return std::unexpected(fmt::format("invalid length {}, expected struct RawEntry with 4 elements", v.size()));
    auto id = string(v[0]), name = string(v[1]), command = string(v[2]);
    // Errors are reported in field order, so with a bad id and a bad command the id's message is
    // the one returned.
    for (auto* r : {&id, &name, &command})
      if (!*r) return std::unexpected(r->error());
    e.id = *id, e.name = *name, e.command = *command;
    if (v.size() == 4) {
      auto a = args(v[3]);
      if (!a) return std::unexpected(a.error());
      e.args = std::move(*a);
    }
    return e;
  }
  if (!v.is_object()) return std::unexpected(invalid_type(v, "struct RawEntry"));
  // Only id and command are tracked as required. A missing name stays empty for parse() to fill
  // in, and unknown keys are skipped.
  bool id = false, command = false;
  for (auto it = v.begin(); it != v.end(); ++it) {
    if (it.key() == "id" || it.key() == "name" || it.key() == "command") {
      auto s = string(*it);
      if (!s) return std::unexpected(s.error());
      (it.key() == "id" ? (id = true, e.id) : it.key() == "name" ? e.name : (command = true, e.command)) = *s;
    } else if (it.key() == "args") {
      auto a = args(*it);
      if (!a) return std::unexpected(a.error());
      e.args = std::move(*a);
    }
  }
  if (!id) return std::unexpected(tovrin_json::missing_field("id"));
  if (!command) return std::unexpected(tovrin_json::missing_field("command"));
  return e;
}

Decoded<std::vector<RawEntry>> entries(const Json& v) {
  if (!v.is_array()) return std::unexpected(invalid_type(v, "a sequence"));
  std::vector<RawEntry> out;
  for (const auto& e : v) {
    auto r = entry(e);
    if (!r) return std::unexpected(r.error());
    out.push_back(std::move(*r));
  }
  return out;
}

// A negative or too large integer is an invalid value, while a float or a string is an invalid
// type. So -1 and 4294967296 fail one way, and 1.0 fails the other, even though it is a whole
// number.
Decoded<std::uint32_t> version(const Json& v) {
  if (v.is_number_unsigned() && v.get<std::uint64_t>() <= 0xFFFFFFFFull) return v.get<std::uint32_t>();
  if (v.is_number_integer() && !v.is_number_unsigned())
    return std::unexpected(tovrin_json::invalid_value(v, "u32"));
  if (v.is_number_unsigned()) return std::unexpected(tovrin_json::invalid_value(v, "u32"));
  return std::unexpected(invalid_type(v, "u32"));
}

// The first entry that fails to decode ends the whole decode, unlike the per-entry rules that
// parse() applies afterwards.
Decoded<AppsFile> apps_file(const Json& v) {
  AppsFile f;
  if (v.is_array()) {
    // The positional form is the version and then the app list, which may be left out: [1] is a
    // valid file with no apps.
    if (v.empty() || v.size() > 2)
      return std::unexpected(fmt::format("invalid length {}, expected struct AppsFile with 2 elements", v.size()));
    auto ver = version(v[0]);
    if (!ver) return std::unexpected(ver.error());
    f.version = *ver;
    if (v.size() == 2) {
      auto list = entries(v[1]);
      if (!list) return std::unexpected(list.error());
      f.apps = std::move(*list);
    }
    return f;
  }
  if (!v.is_object()) return std::unexpected(invalid_type(v, "struct AppsFile"));
  bool has_version = false;
  for (auto it = v.begin(); it != v.end(); ++it) {
    if (it.key() == "version") {
      auto ver = version(*it);
      if (!ver) return std::unexpected(ver.error());
      f.version = *ver;
      has_version = true;
    } else if (it.key() == "apps") {
      auto list = entries(*it);
      if (!list) return std::unexpected(list.error());
      f.apps = std::move(*list);
    }
  }
  if (!has_version) return std::unexpected(tovrin_json::missing_field("version"));
  return f;
}

// Ids are 1 to 40 characters of a-z, 0-9 and '-'. Because of this, notes about an accepted id can
// print it without escape().
bool valid_id(std::string_view id) {
  if (id.empty() || id.size() > 40) return false;
  for (char c : id)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
  return true;
}

// Quotes, backslashes and characters that cannot be seen (controls, format characters such as a
// zero-width space, line and paragraph separators, bytes that are not UTF-8) are written as
// escapes, so a note shows what the file holds and never hides part of a name.
std::string escape(std::string_view s) {
  std::string out;
  for (std::int32_t i = 0, n = static_cast<std::int32_t>(s.size()); i < n;) {
    const std::int32_t start = i;
    UChar32 c;
    // Moves i past one character and stores it in c, or a negative number when the bytes are not
    // valid UTF-8. The start index is kept so the same bytes can be copied or escaped below.
    U8_NEXT(reinterpret_cast<const std::uint8_t*>(s.data()), i, n, c);
    switch (c) {
      case '"': out += "\\\""; continue;
      case '\'': out += "\\'"; continue;
      case '\\': out += "\\\\"; continue;
      case '\n': out += "\\n"; continue;
      case '\r': out += "\\r"; continue;
      case '\t': out += "\\t"; continue;
      default: break;
    }
    // Every byte of a malformed sequence is written on its own, so a lone byte 0xff becomes the
    // four characters \xff.
    if (c < 0) {
      for (std::int32_t k = start; k < i; ++k) out += fmt::format("\\x{:02x}", static_cast<unsigned char>(s[k]));
      continue;
    }
    const auto kind = u_charType(c);
    if (kind == U_CONTROL_CHAR || kind == U_FORMAT_CHAR || kind == U_LINE_SEPARATOR || kind == U_PARAGRAPH_SEPARATOR)
      out += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(c));
    else
      out.append(s.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
  }
  return out;
}

// Space and the ASCII range from tab to carriage return (9 to 13), whatever the locale. Unicode
// spaces are not trimmed.
bool is_space(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::string trim(std::string_view s) {
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return std::string(s);
}

std::string system_error(int err) { return std::strerror(err); }

}  // namespace

std::optional<std::filesystem::path> agents_dir() {
  if (const char* dir = std::getenv("TOVRIN_MCP_DIR"); dir && *dir) return std::filesystem::path(dir);
  std::string home;
  // HOME wins over the password database, and an empty HOME counts as unset. With neither there is
  // no folder, and switched_on() answers false.
  if (const char* h = std::getenv("HOME"); h && *h) {
    home = h;
  } else if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && *pw->pw_dir) {
    home = pw->pw_dir;
  } else {
    return std::nullopt;
  }
  return std::filesystem::path(home) / "Library" / "Application Support" / "Palevo" / "mcp";
}

// The match is exact and case-sensitive. The returned view points at a string literal, so it stays
// valid for the whole run.
std::optional<std::string_view> known_name(std::string_view id) {
  static constexpr std::pair<std::string_view, std::string_view> NAMES[] = {
      {"lumetto", "Lumetto"}, {"cinvara", "Cinvara"}, {"fexlo", "Fexlo"},     {"glimmar", "Glimmar"},
      {"plandor", "Plandor"}, {"nodric", "Nodric"},   {"folivo", "Folivo"},   {"scribbo", "Scribbo"},
      {"slidra", "Slidra"},   {"tabulo", "Tabulo"},   {"mecharo", "Mecharo"}, {"sonvel", "Sonvel"},
      {"diagrel", "Diagrel"}, {"omnivo", "Omnivo"},
  };
  for (const auto& [k, v] : NAMES)
    if (k == id) return v;
  return std::nullopt;
}

std::expected<LoadedApps, std::string> parse(std::string_view bytes) {
  auto fail = [](std::string problem) {
    return std::unexpected(fmt::format("{} does not parse: {}", FILE_NAME, problem));
  };
  auto tree = tovrin_json::parse(bytes);
  if (!tree) {
    auto e = tree.error();
    // Rewords the message to name the field in backquotes. Searching from both ends takes the text
    // between the outermost quotes, so a quote inside the member name does not cut it short.
    if (e.kind == tovrin_json::ErrorKind::DuplicateMember) {
      // The reader names the member in double quotes.
      const auto open = e.message.find('"'), close = e.message.rfind('"');
      e.message = fmt::format("duplicate field `{}`", e.message.substr(open + 1, close - open - 1));
    }
    return fail(e.to_string());
  }
  auto file = apps_file(*tree);
  if (!file) return fail(file.error());
  // Checked after the whole tree has been decoded, so a file with another version and a mistyped
  // entry reports the type error instead.
  if (file->version != 1) return std::unexpected(fmt::format("{} has version {}, this reads version {}", FILE_NAME, file->version, 1));

  LoadedApps out;
  for (std::size_t i = 0; i < file->apps.size(); ++i) {
    auto& raw = file->apps[i];
    if (!valid_id(raw.id)) {
      out.notes.push_back(fmt::format("`{}`: not a valid app id", escape(raw.id)));
      continue;
    }
    bool twice = false;
    // Compares with accepted apps only. An entry dropped earlier does not claim its id, so a later
    // valid entry with that id still gets in.
    for (const auto& a : out.apps) twice = twice || a.id == raw.id;
    if (twice) {
      out.notes.push_back(fmt::format("`{}`: listed twice", raw.id));
      continue;
    }
    if (raw.command.empty() || raw.command.front() != '/') {
      out.notes.push_back(fmt::format("`{}`: command is not an absolute path", raw.id));
      continue;
    }
    // Missing or null args become the single argument "mcp"; an explicit empty list starts the
    // command with no arguments.
    std::vector<std::string> arguments = raw.args ? std::move(*raw.args) : std::vector<std::string>{"mcp"};
    if (arguments.size() > MAX_ARGS) {
      out.notes.push_back(fmt::format("`{}`: more than {} arguments", raw.id, MAX_ARGS));
      continue;
    }
    std::string name = trim(raw.name);
    // A blank name falls back to the known display name and then to the id: "lumetto" becomes
    // "Lumetto", while "my-app" stays "my-app".
    if (name.empty()) name = std::string(known_name(raw.id).value_or(raw.id));
    out.apps.push_back({raw.id, std::move(name), raw.command, std::move(arguments)});
    // The note is added only when entries remain, so a file with exactly 64 good apps gets none.
    // What follows the 64th accepted app is not looked at.
    if (out.apps.size() == MAX_APPS && i + 1 < file->apps.size()) {
      out.notes.push_back(fmt::format("more than {} apps; the rest are left out", MAX_APPS));
      break;
    }
  }
  return out;
}

std::variant<NoFile, LoadedApps, std::string> load(const std::filesystem::path& folder) {
  const auto path = folder / FILE_NAME;
  // O_NONBLOCK keeps the open from hanging on a FIFO with no writer. The checks below use the
  // descriptor, not the path, so they describe the same file that is then read.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    // Only a missing file or folder counts as no registry. Other failures, such as denied
    // permission, are returned as error sentences.
    if (errno == ENOENT) return NoFile{};
    return fmt::format("{}: {}", path.string(), system_error(errno));
  }
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (fstat(fd, &st) != 0) return fmt::format("{}: {}", path.string(), system_error(errno));
  if (!S_ISREG(st.st_mode)) return fmt::format("{}: not a regular file", path.string());
  // The registry names programs the gateway runs: only its owner may have written it.
  if (st.st_uid != geteuid() || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
    return fmt::format("{}: owned or writable by another user", path.string());
  if (static_cast<std::uint64_t>(st.st_size) > MAX_FILE_BYTES)
    return fmt::format("{}: larger than {} bytes", path.string(), MAX_FILE_BYTES);
  std::string bytes(static_cast<std::size_t>(st.st_size), '\0');
  std::size_t got = 0;
  while (got < bytes.size()) {
    const auto n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fmt::format("{}: {}", path.string(), system_error(errno));
    // The file became shorter after fstat(). The buffer is cut to what was read, and parse()
    // judges the result.
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  bytes.resize(got);
  auto parsed = parse(bytes);
  if (!parsed) return std::move(parsed.error());
  return std::move(*parsed);
}

// A readable registry with no apps still counts as on. A missing file and an unusable one both
// count as off.
bool switched_on_in(const std::filesystem::path& folder) {
  return std::holds_alternative<LoadedApps>(load(folder));
}

bool switched_on() {
  const auto dir = agents_dir();
  return dir && switched_on_in(*dir);
}

// Args are written even when empty, because leaving them out would make parse() put "mcp" back.
std::string to_json(const std::vector<AppEntry>& apps) {
  Json list = Json::array();
  for (const auto& a : apps)
    list.push_back({{"id", a.id}, {"name", a.name}, {"command", a.command.string()}, {"args", a.args}});
  return Json{{"version", 1}, {"apps", std::move(list)}}.dump(2);
}

std::expected<void, std::string> write(const std::filesystem::path& folder, const std::vector<AppEntry>& apps) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return std::unexpected(fmt::format("couldn't create {} ({})", folder.string(), ec.message()));
  ::chmod(folder.c_str(), 0700);
  const auto target = folder / FILE_NAME;
  // The temporary file sits in the same folder as the target, since rename() cannot cross file
  // systems. The process id keeps two processes from sharing a name.
  const auto temp = folder / fmt::format("{}.{}.tmp", FILE_NAME, ::getpid());
  const std::string bytes = to_json(apps);
  auto created = tovrin_atomic::create_temporary(temp, 0600);
  // After release() the descriptor belongs to this function, which closes it below on success and
  // failure alike. It is -1 when nothing was created.
  const int fd = created ? created->release() : -1;
  bool ok = fd >= 0;
  int err = ok ? 0 : created.error().os_error;
  // write() may take only part of the bytes, so the loop continues from what is done and repeats a
  // call interrupted by a signal.
  for (std::size_t done = 0; ok && done < bytes.size();) {
    const auto n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false, err = errno;
    else done += static_cast<std::size_t>(n);
  }
  // The data must reach the disk before the rename, or a crash could leave the final name on an
  // incomplete file.
  if (ok && ::fsync(fd) != 0) ok = false, err = errno;
  if (fd >= 0) ::close(fd);
  if (!ok) {
    // Removes the temporary file only if this call created it. When creation failed, whatever
    // stands at that name is left alone.
    if (fd >= 0) ::unlink(temp.c_str());
    return std::unexpected(fmt::format("couldn't write {} ({})", temp.string(), system_error(err)));
  }
  // rename() swaps the file in one step, so a reader sees the old registry or the new one, never a
  // mix.
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    err = errno;
    ::unlink(temp.c_str());
    return std::unexpected(fmt::format("couldn't replace {} ({})", target.string(), system_error(err)));
  }
  return {};
}

// Succeeds when the file is already gone, so it can be repeated. The folder itself stays.
std::expected<void, std::string> remove(const std::filesystem::path& folder) {
  const auto target = folder / FILE_NAME;
  if (::unlink(target.c_str()) != 0 && errno != ENOENT)
    return std::unexpected(fmt::format("couldn't remove {} ({})", target.string(), system_error(errno)));
  return {};
}

}  // namespace tovrin_ai_agents
