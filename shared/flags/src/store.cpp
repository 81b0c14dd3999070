/*
 * Reads the flags file under a size limit, checks its kind and encoding, and hands its text with
 * the variable's text to Flags::from_parts. read_flags_file separates an absent file from one that
 * cannot be used, because load treats them differently. In either case load still builds flags
 * from the variable and gives back a usable result.
 */
#include "tovrin_flags/store.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <expected>

#include <fmt/format.h>
#include <tovrin_i18n/utf8.hpp>

namespace tovrin_flags::store {
namespace {

FlagError message(std::string text) { return FlagError{FlagError::Message{std::move(text)}}; }
FlagError io(int error_number) { return FlagError{FlagError::Io{error_number}}; }

// Kept apart from FlagError so that load can stay silent about a default file nobody created.
struct Missing {};

// The file's text; Missing when nothing is there.
std::expected<std::string, std::variant<Missing, FlagError>> read_flags_file(const std::filesystem::path& path) {
  // Non-blocking, so a FIFO planted at the path cannot hang the program; closed on every path.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    // Other failures count as errors even at the default path, such as ENOTDIR when a parent is a
    // plain file.
    if (errno == ENOENT) return std::unexpected(Missing{});
    return std::unexpected(io(errno));
  }
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct ::stat st {};
  // Asks about the open descriptor, not the path, so the file checked is the file read. Opening a
  // folder for reading succeeds, so the check below is what refuses it.
  if (::fstat(fd, &st) != 0) return std::unexpected(io(errno));
  if (!S_ISREG(st.st_mode)) return std::unexpected(message(fmt::format("{} is not a regular file", path.string())));
  std::string text;
  char buf[8192];
  // One byte over the limit is enough to know the file is too large.
  while (text.size() <= MAX_FILE_BYTES) {
    const ssize_t n = ::read(fd, buf, std::min(sizeof buf, MAX_FILE_BYTES + 1 - text.size()));
    if (n < 0) {
      // A read interrupted by a signal has taken nothing, so it is simply repeated.
      if (errno == EINTR) continue;
      return std::unexpected(io(errno));
    }
    if (n == 0) break;
    text.append(buf, static_cast<std::size_t>(n));
  }
  if (text.size() > MAX_FILE_BYTES) {
    return std::unexpected(message(fmt::format("{} is larger than {} bytes", path.string(), MAX_FILE_BYTES)));
  }
  if (!tovrin_i18n::utf8::valid(text)) return std::unexpected(message(fmt::format("{} is not UTF-8 text", path.string())));
  return text;
}

}  // namespace

std::string FlagError::to_string() const {
  if (const auto* m = std::get_if<Message>(&reason)) return fmt::format("the flags file was left unchanged: {}", m->text);
  return std::strerror(std::get<Io>(reason).error_number);
}

Flags load() {
  const char* named = std::getenv(std::string(ENV_FLAGS_FILE).c_str());
  // The same test as in default_path, where an empty value counts as unset; the two must agree, or
  // the warning below would name the wrong source.
  const bool explicit_file = named != nullptr && *named != '\0';
  const auto path = default_path();

  std::optional<std::string> env_text;
  // One invalid byte discards the whole variable, its good items included, without a warning.
  if (const char* v = std::getenv(std::string(ENV_FLAGS).c_str()); v != nullptr && tovrin_i18n::utf8::valid(v)) env_text = v;

  if (!path) return Flags::from_parts(std::nullopt, env_text);
  auto text = read_flags_file(*path);
  if (text) return Flags::from_parts(*text, env_text);

  auto flags = Flags::from_parts(std::nullopt, env_text);
  if (std::holds_alternative<Missing>(text.error())) {
    if (explicit_file) {
      // Goes to the front because from_parts has already added the variable's warnings, and a
      // problem with the whole file comes first.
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
