#include "agents/agents.hpp"

#include "palevo_launcher_core/mcp_config.hpp"
#include "tovrin_atomic/atomic.hpp"
#include "tovrin_atomic/core.hpp"
#include "tovrin_json/json.hpp"
#include "tovrin_log/log.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace palevo_launcher_native::agents {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

namespace {

const tovrin_log::Logger LOG{"palevo_launcher_native::agents"};

std::optional<fs::path> home() {
  if (const char* h = std::getenv("HOME"); h && *h) return fs::path(h);
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && *pw->pw_dir) return fs::path(pw->pw_dir);
  return std::nullopt;
}

std::string system_text(int err) { return std::strerror(err); }

bool is_dir(const fs::path& p) {
  std::error_code ec;
  return fs::is_directory(p, ec);
}

bool is_regular(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}

std::vector<fs::path> subfolders(const fs::path& folder) {
  std::vector<fs::path> out;
  std::error_code ec;
  for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
    if (is_dir(it->path())) out.push_back(it->path());
  return out;
}

// Never waits on a FIFO put in a file's place: anything but a regular file is EINVAL, more than
// `limit` bytes EFBIG.
std::optional<std::string> read_whole(const fs::path& p, std::uint64_t limit, int& err) {
  auto bytes = tovrin_atomic::read_regular(p, limit, tovrin_atomic::Links::Follow);
  if (!bytes) {
    err = bytes.error().os_error != 0                                   ? bytes.error().os_error
          : bytes.error().kind == tovrin_atomic::ErrorKind::FileTooLarge ? EFBIG
                                                                        : EINVAL;
    return std::nullopt;
  }
  return std::move(*bytes);
}

// Puts a new executable file at `dest` itself, whatever stands there: the rename replaces a link as
// it replaces a file, and nothing is written or chmodded through one. `present`: something stood there.
tovrin_atomic::IoResult<> replace_copy(tovrin_atomic::AtomicFs& afs, const fs::path& dest,
                                       std::span<const std::byte> contents, bool present) {
  const fs::path folder = dest.parent_path();
  tovrin_atomic::core::Request request;
  request.folder = folder;
  request.target = dest;
  request.create_attempts = tovrin_atomic::TEMP_ATTEMPTS;
  request.create = [](tovrin_atomic::AtomicFs& f, const fs::path& temp) { return f.create_new(temp, false); };
  request.prepare = [&](tovrin_atomic::File& file) { return afs.set_permissions(file, 0755); };
  auto replaced = tovrin_atomic::core::replace(afs, request, contents);
  if (replaced) return {};
  const auto& failure = replaced.error();
  if (failure.stage == tovrin_atomic::core::Stage::Rename)
    return std::unexpected(tovrin_atomic::rename_error(dest, failure.error, present));
  if (failure.stage == tovrin_atomic::core::Stage::CreateTemp &&
      failure.error.kind == tovrin_atomic::ErrorKind::AlreadyExists)
    return std::unexpected(
        tovrin_atomic::IoError::with_kind(tovrin_atomic::ErrorKind::AlreadyExists,
                                          fmt::format("{}: could not create a temporary file", folder.string())));
  return std::unexpected(tovrin_atomic::write_error(dest, folder, failure.error, present));
}

bool all_ascii_space(std::string_view s) { return s.find_first_not_of(" \t\n\f\r") == std::string_view::npos; }

// Finds numbers whose written form would change when the file is written back.
struct LexemeCheck : nlohmann::json_sax<nlohmann::json> {
  bool lossy = false;
  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t v, const string_t& s) override {
    lossy = lossy || nlohmann::json(v).dump() != s;
    return true;
  }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return true; }
  bool key(string_t&) override { return true; }
  bool end_object() override { return true; }
  bool start_array(std::size_t) override { return true; }
  bool end_array() override { return true; }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }
};

// Counts what the serializer writes, keeping none of it, and stops it once past the limit.
class CountingOutput : public nlohmann::detail::output_adapter_protocol<char> {
 public:
  struct Past {};
  explicit CountingOutput(std::uint64_t limit) : limit_(limit) {}
  void write_character(char) override { add(1); }
  void write_characters(const char*, std::size_t length) override { add(length); }

 private:
  void add(std::size_t n) {
    count_ += n;
    if (count_ > limit_) throw Past{};
  }
  std::uint64_t limit_;
  std::uint64_t count_ = 0;
};

// Whether the indented text of `object` would be longer than `limit`, told without building it: key
// order does not change its length, so the object is measured as it stands, before the sorted copy.
bool written_longer_than(const Json& object, std::uint64_t limit) {
  nlohmann::detail::serializer<Json> serializer(std::make_shared<CountingOutput>(limit), ' ',
                                                nlohmann::detail::error_handler_t::replace);
  try {
    serializer.dump(object, true, false, 2);
  } catch (const CountingOutput::Past&) {
    return true;
  }
  return false;
}

std::vector<std::string> components(const std::string& path) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start <= path.size()) {
    const auto slash = path.find('/', start);
    const auto part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (!part.empty() && part != ".") out.push_back(part);
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return out;
}

}  // namespace

std::optional<fs::path> claude_desktop_dir() {
  const char* local = std::getenv("LOCALAPPDATA");
  if (local) {
    auto data = subfolders(fs::path(local) / "Claude-Data");
    if (!data.empty()) {
      auto time_of = [](const fs::path& p) -> std::optional<fs::file_time_type> {
        std::error_code ec;
        auto t = fs::last_write_time(p, ec);
        return ec ? std::nullopt : std::optional(t);
      };
      std::sort(data.begin(), data.end(), [&](const fs::path& a, const fs::path& b) {
        const auto ta = time_of(a), tb = time_of(b);
        if (ta.has_value() != tb.has_value()) return ta.has_value();
        if (ta && *ta != *tb) return *ta > *tb;
        return a < b;
      });
      return data.front();
    }
  }
  const auto h = home();
  if (h && is_dir(*h / "Library/Application Support/Claude")) return *h / "Library/Application Support/Claude";
  if (local) {
    std::vector<fs::path> candidates;
    for (const auto& pkg : subfolders(fs::path(local) / "Packages")) {
      if (!pkg.filename().string().starts_with("Claude_")) continue;
      const auto candidate = pkg / "LocalCache" / "Roaming" / "Claude";
      if (!is_dir(candidate)) continue;
      bool left = false;
      std::error_code ec;
      for (auto it = fs::directory_iterator(candidate, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
        left = left || it->path().filename().string().starts_with(".user-data-left.");
      if (!left) candidates.push_back(candidate);
    }
    if (!candidates.empty()) return *std::min_element(candidates.begin(), candidates.end());
  }
  if (!h) return std::nullopt;
  return *h / "Library/Application Support/Claude";
}

std::optional<ClientPaths> client_paths(McpClient client) {
  const auto h = home();
  if (!h) return std::nullopt;
  switch (client) {
    case McpClient::ClaudeDesktop: {
      auto dir = claude_desktop_dir();
      if (!dir) return std::nullopt;
      return ClientPaths{*dir / "claude_desktop_config.json", *dir};
    }
    case McpClient::ClaudeCode: return ClientPaths{*h / ".claude.json", *h / ".claude"};
    case McpClient::Cursor: return ClientPaths{*h / ".cursor" / "mcp.json", *h / ".cursor"};
    case McpClient::LmStudio: return ClientPaths{*h / ".lmstudio" / "mcp.json", *h / ".lmstudio"};
  }
  return std::nullopt;
}

ConfigRead read_config(const fs::path& path) {
  // The type and the size are taken from the open file: a FIFO swapped in after a look at the path
  // would hold the read, and the agents lock, until a writer came.
  auto bytes = tovrin_atomic::read_regular(path, MAX_CONFIG_BYTES, tovrin_atomic::Links::Follow);
  if (!bytes && bytes.error().kind == tovrin_atomic::ErrorKind::NotFound) return Missing{};
  if (!bytes && bytes.error().os_error == 0)
    return Refused{fmt::format("{} is not a configuration file the launcher can change", path.string())};
  if (!bytes) return Refused{fmt::format("couldn't read {} ({})", path.string(), system_text(bytes.error().os_error))};
  if (all_ascii_space(*bytes)) return Found{Json::object()};
  auto parsed = tovrin_json::parse_ordered(*bytes);
  // A repeated member or a number that would be written differently would be lost on the next
  // write: such a file is left as the user keeps it.
  if (!parsed && parsed.error().kind == tovrin_json::ErrorKind::DuplicateMember)
    return Refused{fmt::format("{} repeats a member, so the launcher can't rewrite it without loss; it leaves it unchanged",
                               path.string())};
  if (!parsed || !parsed->is_object())
    return Refused{fmt::format("{} is not valid JSON; the launcher leaves it unchanged", path.string())};
  LexemeCheck lexemes;
  nlohmann::json::sax_parse(*bytes, &lexemes);
  if (lexemes.lossy)
    return Refused{fmt::format(
        "{} holds a number the launcher can't write back exactly, so it leaves the file unchanged", path.string())};
  return Found{std::move(*parsed)};
}

bool ours(const Json& entry, const fs::path& gateway) {
  if (!entry.is_object()) return false;
  for (auto it = entry.begin(); it != entry.end(); ++it)
    if (it.key() != "command" && it.key() != "args" && it.key() != "env") return false;
  auto command = entry.find("command");
  if (command == entry.end() || !command->is_string()) return false;
  const auto& text = command->get_ref<const std::string&>();
  const std::string gw = gateway.string();
  if (text.empty() || text.front() != '/' || gw.empty() || gw.front() != '/') return false;
  if (components(text) != components(gw)) return false;
  auto args = entry.find("args");
  if (args == entry.end() || *args != Json::array({"--stdio"})) return false;
  auto env = entry.find("env");
  return env == entry.end() || (env->is_object() && env->empty());
}

bool registered(const fs::path& config, const fs::path& gateway) {
  auto read = read_config(config);
  auto* found = std::get_if<Found>(&read);
  if (!found) return false;
  auto servers = found->object.find("mcpServers");
  if (servers == found->object.end() || !servers->is_object()) return false;
  auto ours_entry = servers->find(std::string(palevo_launcher_core::mcp_config::SERVER_NAME));
  return ours_entry != servers->end() && ours(*ours_entry, gateway);
}

Json entry_for(const fs::path& gateway) {
  return Json{{"command", gateway.string()}, {"args", {"--stdio"}}};
}

std::expected<void, Error> write_config(const fs::path& path, const Json& object) {
  // Indenting can make a file grow past what `read_config` takes: the launcher could then no longer
  // read, or take its entry out of, the file it wrote. Measured first: a file of many short values
  // grows manyfold, and its text and sorted copy would take gigabytes under the agents lock.
  if (written_longer_than(object, MAX_CONFIG_BYTES))
    return std::unexpected(Error(
        ErrorKind::Write,
        fmt::format("{} would grow too large for the launcher to read it back, so the launcher leaves it unchanged",
                    path.string())));
  // The sorted form: keys in byte order at every level, whatever order the file had.
  const std::string text = nlohmann::json(object).dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
  std::error_code ec;
  if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
  tovrin_atomic::RealFs real;
  auto written = tovrin_atomic::atomic_write_custom(real, 0, 0, path, std::as_bytes(std::span(text.data(), text.size())));
  if (!written) return std::unexpected(Error(ErrorKind::Write, written.error().message));
  return {};
}

std::optional<fs::path> locate_gateway() {
  if (const char* p = std::getenv("PALEVO_LAUNCHER_GATEWAY_PATH"); p && *p) {
    if (is_regular(p)) return fs::path(p);
    return std::nullopt;
  }
  std::error_code ec;
  const auto exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec || !exe.has_parent_path()) return std::nullopt;
  for (const char* name : {"tovrin-ai-mcp.exe", "tovrin-ai-mcp"})
    if (is_regular(exe.parent_path() / name)) return exe.parent_path() / name;
  return std::nullopt;
}

fs::path gateway_copy(const fs::path& agents_dir) { return agents_dir / "bin" / "tovrin-ai-mcp"; }

std::expected<InstalledGateway, Error> install_gateway(const fs::path& source, const fs::path& agents_dir) {
  tovrin_atomic::RealFs real;
  return install_gateway(source, agents_dir, real);
}

std::expected<InstalledGateway, Error> install_gateway(const fs::path& source, const fs::path& agents_dir,
                                                       tovrin_atomic::AtomicFs& afs) {
  const fs::path dest = gateway_copy(agents_dir);
  auto unreadable = [&](int err) {
    return std::unexpected(Error(ErrorKind::Unreadable, fmt::format("couldn't read the Tovrin gateway at {} ({})",
                                                                    source.string(), system_text(err))));
  };
  struct stat src {}, dst {};
  if (::stat(source.c_str(), &src) != 0) return unreadable(errno);
  InstalledGateway result{dest, std::nullopt};
  // The copy is the launcher's own file: what stands at its place is looked at, never followed, so
  // a link planted there is replaced and the file it points to is never read, written or chmodded.
  const bool present = ::lstat(dest.c_str(), &dst) == 0;
  const bool regular_copy = present && S_ISREG(dst.st_mode);
  bool current = false;
  // Both reads are held to the length the program had: the copy in the user's folder may have been
  // replaced by anything since it was measured.
  const auto length = static_cast<std::uint64_t>(src.st_size);
  if (regular_copy && dst.st_size == src.st_size) {
    int err = 0;
    auto a = read_whole(source, length, err);
    auto b = tovrin_atomic::read_regular(dest, length, tovrin_atomic::Links::Refuse);
    current = a && b && *a == *b;
  }
  if (!current) {
    int err = 0;
    auto bytes = read_whole(source, length, err);
    if (!bytes) return unreadable(err);
    std::error_code ec;
    fs::create_directories(dest.parent_path(), ec);
    auto written = replace_copy(afs, dest, std::as_bytes(std::span(bytes->data(), bytes->size())), present);
    if (written) return result;
    if (!regular_copy) return std::unexpected(Error(ErrorKind::Write, written.error().message));
    LOG.warn("the gateway copy at {} could not be refreshed and stays as it was: {}", dest.string(),
             written.error().message);
    result.kept_earlier_copy = written.error().message;
  }
  // The earlier copy stays: it is made executable through the file opened at its place.
  auto kept = tovrin_atomic::open_regular(dest, tovrin_atomic::Links::Refuse);
  if (!kept)
    return std::unexpected(
        Error(ErrorKind::Unreadable, fmt::format("couldn't read {} ({})", dest.string(), kept.error().message)));
  if (::fstat(kept->fd(), &dst) != 0 || ((dst.st_mode & 0111) != 0111 && ::fchmod(kept->fd(), 0755) != 0))
    return std::unexpected(
        Error(ErrorKind::Write, fmt::format("couldn't make {} executable ({})", dest.string(), system_text(errno))));
  return result;
}

}  // namespace palevo_launcher_native::agents
