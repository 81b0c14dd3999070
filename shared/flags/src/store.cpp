#include "tovrin_flags/store.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <expected>

#include <fmt/format.h>

namespace tovrin_flags::store {
namespace {

bool valid_utf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    std::size_t len = 0;
    char32_t cp = 0;
    char32_t min = 0;
    if (b < 0x80) {
      ++i;
      continue;
    }
    if (b >= 0xC2 && b <= 0xDF) len = 2, cp = b & 0x1F, min = 0x80;
    else if (b >= 0xE0 && b <= 0xEF) len = 3, cp = b & 0x0F, min = 0x800;
    else if (b >= 0xF0 && b <= 0xF4) len = 4, cp = b & 0x07, min = 0x10000;
    else return false;
    if (i + len > s.size()) return false;
    for (std::size_t k = 1; k < len; ++k) {
      const auto c = static_cast<unsigned char>(s[i + k]);
      if ((c & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (c & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += len;
  }
  return true;
}

FlagError message(std::string text) { return FlagError{FlagError::Message{std::move(text)}}; }
FlagError io(int error_number) { return FlagError{FlagError::Io{error_number}}; }

struct Missing {};

// The file's text; Missing when nothing is there.
std::expected<std::string, std::variant<Missing, FlagError>> read_flags_file(const std::filesystem::path& path) {
  // Non-blocking, so a FIFO planted at the path cannot hang the program; closed on every path.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return std::unexpected(Missing{});
    return std::unexpected(io(errno));
  }
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct ::stat st {};
  if (::fstat(fd, &st) != 0) return std::unexpected(io(errno));
  if (!S_ISREG(st.st_mode)) return std::unexpected(message(fmt::format("{} is not a regular file", path.string())));
  std::string text;
  char buf[8192];
  // One byte over the limit is enough to know the file is too large.
  while (text.size() <= MAX_FILE_BYTES) {
    const ssize_t n = ::read(fd, buf, std::min(sizeof buf, MAX_FILE_BYTES + 1 - text.size()));
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(io(errno));
    }
    if (n == 0) break;
    text.append(buf, static_cast<std::size_t>(n));
  }
  if (text.size() > MAX_FILE_BYTES) {
    return std::unexpected(message(fmt::format("{} is larger than {} bytes", path.string(), MAX_FILE_BYTES)));
  }
  if (!valid_utf8(text)) return std::unexpected(message(fmt::format("{} is not UTF-8 text", path.string())));
  return text;
}

}  // namespace

std::string FlagError::to_string() const {
  if (const auto* m = std::get_if<Message>(&reason)) return fmt::format("the flags file was left unchanged: {}", m->text);
  return std::strerror(std::get<Io>(reason).error_number);
}

Flags load() {
  const char* named = std::getenv(std::string(ENV_FLAGS_FILE).c_str());
  const bool explicit_file = named != nullptr && *named != '\0';
  const auto path = default_path();

  std::optional<std::string> env_text;
  if (const char* v = std::getenv(std::string(ENV_FLAGS).c_str()); v != nullptr && valid_utf8(v)) env_text = v;

  if (!path) return Flags::from_parts(std::nullopt, env_text);
  auto text = read_flags_file(*path);
  if (text) return Flags::from_parts(*text, env_text);

  auto flags = Flags::from_parts(std::nullopt, env_text);
  if (std::holds_alternative<Missing>(text.error())) {
    if (explicit_file) {
      flags.warnings.insert(flags.warnings.begin(),
                            fmt::format("{}, named by {}, does not exist; every flag is at its default",
                                        path->string(), ENV_FLAGS_FILE));
    }
    return flags;
  }
  flags.warnings.insert(flags.warnings.begin(),
                        fmt::format("{}: {}; every flag is at its default", path->string(),
                                    std::get<FlagError>(text.error()).to_string()));
  return flags;
}

}  // namespace tovrin_flags::store
