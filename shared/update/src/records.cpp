#include "tovrin_update/self_update/records.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <limits>

#include <fmt/format.h>
#include <tovrin_atomic/io.hpp>
#include <tovrin_log/log.hpp>

#include "text.hpp"

namespace tovrin_update::self_update {
namespace {

constexpr std::size_t RECORD_MAX = 4096;
constexpr std::int64_t DAY = 86400;

std::filesystem::path failure_path(const std::filesystem::path& data) {
  return data / "logs" / "self-update-error.txt";
}

void remove_record_quietly(const std::filesystem::path& p) {
  std::error_code ec;
  std::filesystem::remove(p, ec);
}

bool is_regular_no_follow(const std::filesystem::path& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::optional<std::int64_t> signed_decimal(std::string_view s) {
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  std::int64_t v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc{} || end != s.data() + s.size()) return std::nullopt;
  return v;
}

}  // namespace

std::int64_t system_seconds() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto secs = std::chrono::duration_cast<std::chrono::seconds>(since).count();
  return secs < 0 ? 0 : secs;
}

std::expected<void, Error> Restart::run() && {
  auto started = process::spawn_detached(std::move(command_));
  if (!started)
    return std::unexpected(
        Error(ErrorKind::Restart, fmt::format("couldn't schedule the restart ({})", started.error().text)));
  return {};
}

namespace relaunch {

Restart relaunch_after_exit(std::string_view app_id, std::int64_t pid, const std::vector<std::string>& command_line) {
  static constexpr std::string_view SCRIPT =
      "pid=$1; shift; i=0; while kill -0 \"$pid\" 2>/dev/null && [ $i -lt 600 ]; do sleep 0.1; i=$((i+1)); done; "
      "exec \"$@\"";
  process::Command command{"/bin/sh", {"-c", std::string(SCRIPT), "sh", std::to_string(pid)}, {}};
  command.args.insert(command.args.end(), command_line.begin(), command_line.end());
  process::clean_appimage_env(command);
  command.remove_env("PALEVO_LAUNCHER_PRETEND_VERSION");
  std::string own(app_id);
  for (auto& c : own) c = c == '-' ? '_' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  command.remove_env(own + "_PRETEND_VERSION");
  return Restart(std::move(command));
}

}  // namespace relaunch

namespace replace {

void mark_installed(const std::filesystem::path& data, const release::Release& release, const Clock& clock) {
  remove_record_quietly(failure_path(data));
  remove_record_quietly(data / "self-update-done.txt");
  const auto now = std::max<std::int64_t>(clock(), 0);
  const auto text = fmt::format("{}\n{}\n{}\n", release.tag, now, release.version_label());
  if (auto written = paths::write_atomic(data / "self-update.txt", text); !written)
    tovrin_log::warn("tovrin_update::self_update::replace", "couldn't record the self-update: {}",
                     written.error().text);
}

Scheduled unmark_unless_scheduled(Scheduled scheduled, const std::filesystem::path& data) {
  if (!scheduled) remove_record_quietly(data / "self-update.txt");
  return scheduled;
}

std::string unreadable(const std::filesystem::path& path, std::string_view error) {
  return fmt::format("couldn't read {} ({})", path.string(), error);
}

}  // namespace replace

namespace helper {

void record_done(const std::filesystem::path& data, std::string_view label) {
  if (auto written = paths::write_atomic(data / "self-update-done.txt", label); !written)
    tovrin_log::warn("tovrin_update::self_update::helper", "couldn't record the finished self-update: {}",
                     written.error().text);
}

std::optional<std::string> read_record(const std::filesystem::path& path) {
  // A longer record is cut to its head rather than refused, so it is read here and not whole.
  const auto file = tovrin_atomic::open_regular(path, tovrin_atomic::Links::Refuse);
  if (!file) return std::nullopt;
  std::string bytes(RECORD_MAX + 1, '\0');
  std::size_t got = 0;
  while (got < bytes.size()) {
    const auto n = ::read(file->fd(), bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  bytes.resize(got);
  const bool cut = got > RECORD_MAX;
  auto textual = tovrin_i18n::utf8::lossy(std::string_view(bytes).substr(0, RECORD_MAX));
  if (cut) {
    static constexpr std::string_view FFFD = "\xEF\xBF\xBD";
    while (textual.ends_with(FFFD)) textual.resize(textual.size() - FFFD.size());
    textual += "\xE2\x80\xA6";
  }
  return textual;
}

std::optional<std::string> take_failure(const paths::Paths& paths) {
  const auto file = failure_path(paths.data);
  auto text = read_record(file);
  if (is_regular_no_follow(file)) remove_record_quietly(file);
  return text;
}

}  // namespace helper

namespace detect {

bool just_updated_to(const paths::Paths& paths, const release::Release& release, const Clock& clock) {
  const auto file = paths.data / "self-update.txt";
  const auto opened = tovrin_atomic::open_regular(file, tovrin_atomic::Links::Follow);
  if (!opened) return false;
  std::string bytes;
  char buf[4096];
  while (bytes.size() <= 64 * 1024) {
    const auto n = ::read(opened->fd(), buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    bytes.append(buf, static_cast<std::size_t>(n));
  }
  if (!tovrin_i18n::utf8::valid(bytes)) return false;
  const auto lines = text::lines(bytes);
  if (lines.size() < 2 || lines[0] != release.tag) return false;
  const auto recorded = signed_decimal(lines[1]);
  if (!recorded) return false;
  const auto now = std::max<std::int64_t>(clock(), 0);
  std::int64_t age;
  if (__builtin_sub_overflow(now, *recorded, &age)) return false;
  return age >= 0 && age < DAY;
}

}  // namespace detect

}  // namespace tovrin_update::self_update
