#include "models/local_time.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string_view>
#include <utility>

#include <fmt/format.h>
#include <tovrin_log/log.hpp>

namespace palevo_launcher_ui::local_time {

namespace {

const tovrin_log::Logger LOCAL_TIME_LOG{"palevo_launcher_ui::local_time"};

std::optional<std::int32_t> tz_glibc_offset(std::int64_t t) {
  const std::time_t at = static_cast<std::time_t>(t);
  std::tm local{};
  if (::localtime_r(&at, &local) == nullptr) return std::nullopt;
  return static_cast<std::int32_t>(local.tm_gmtoff);
}

// Empty when the file opens and begins like a compiled zone file; else why not.
std::string tz_file_problem(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fmt::format("{}: {}", path, std::strerror(errno));
  std::array<char, 4> magic{};
  const ssize_t got = ::read(fd, magic.data(), magic.size());
  const int read_errno = errno;
  ::close(fd);
  if (got < 0) return fmt::format("{}: {}", path, std::strerror(read_errno));
  if (got != 4 || std::string_view(magic.data(), 4) != "TZif") return fmt::format("{} is not a time zone file", path);
  return {};
}

bool tz_alpha(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool tz_digit(char c) { return c >= '0' && c <= '9'; }

// Whether the text begins as a POSIX zone rule does ("EST5EDT", "<+0545>-5:45"): a name of three
// or more letters, or one in angle brackets, then an offset.
bool tz_posix_rule(std::string_view spec) {
  std::size_t i = 0;
  if (!spec.empty() && spec[0] == '<') {
    const auto close = spec.find('>');
    if (close == std::string_view::npos || close < 4) return false;
    i = close + 1;
  } else {
    while (i < spec.size() && tz_alpha(spec[i])) ++i;
    if (i < 3) return false;
  }
  if (i < spec.size() && (spec[i] == '+' || spec[i] == '-')) ++i;
  return i < spec.size() && tz_digit(spec[i]);
}

}  // namespace

namespace system_zone {

std::expected<Zone, std::string> read_system_zone() {
  const char* tz = std::getenv("TZ");
  std::string problem;
  if (tz == nullptr) {
    problem = tz_file_problem("/etc/localtime");
  } else {
    // As the C library reads it: a file named absolutely or under the zone folder, else a rule;
    // nothing at all means UTC.
    std::string_view spec = tz;
    if (spec.starts_with(':')) spec.remove_prefix(1);
    if (!spec.empty()) {
      std::string path;
      if (spec.starts_with('/')) {
        path = spec;
      } else {
        const char* dir = std::getenv("TZDIR");
        path = fmt::format("{}/{}", dir != nullptr && *dir != '\0' ? dir : "/usr/share/zoneinfo", spec);
      }
      problem = tz_file_problem(path);
      if (!problem.empty() && tz_posix_rule(spec)) problem.clear();
    }
  }
  if (!problem.empty()) return std::unexpected(std::move(problem));
  ::tzset();
  return &tz_glibc_offset;
}

Cache::Cache(Lookup lookup, Clock clock) : lookup_(std::move(lookup)), clock_(std::move(clock)) {}

std::int32_t Cache::offset(std::int64_t t) {
  Zone zone = nullptr;
  {
    const std::lock_guard lock(mutex_);
    const auto now = clock_();
    // A clock that reads earlier than the lookup counts as within the time kept.
    if (!looked_up_ || (now >= *looked_up_ && now - *looked_up_ >= KEEP)) {
      auto read = lookup_();
      if (read) {
        zone_ = *read;
      } else {
        zone_ = nullptr;
        LOCAL_TIME_LOG.debug("couldn't read the system time zone, showing dates in UTC: {}", read.error());
      }
      looked_up_ = now;
    }
    zone = zone_;
  }
  if (zone == nullptr || t < MIN_INSTANT || t > MAX_INSTANT) return 0;
  return zone(t).value_or(0);
}

Cache& cache() {
  static Cache CACHE;
  return CACHE;
}

}  // namespace system_zone

std::int32_t offset(std::int64_t t) { return system_zone::cache().offset(t); }

}  // namespace palevo_launcher_ui::local_time
