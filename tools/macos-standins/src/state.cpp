/*
 * Keeps JSON records in a state folder behind an exclusive flock. take() creates the folder, waits
 * for the lock on its "lock" file and returns the object through which read() and write() reach
 * the records, so a read, change and write made through one object cannot interleave with another
 * holder's. Destroying the object releases the lock.
 */
#include "state.hpp"

#include "common.hpp"

#include <tovrin_json/json.hpp>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace tovrin_macos_standins::state {

namespace fs = std::filesystem;

std::expected<Lock, std::string> Lock::take(const fs::path& state_folder) {
  if (state_folder.empty())
    return std::unexpected(std::string("no state folder: set XDG_STATE_HOME or HOME, or name one in standins.json"));
  std::error_code ec;
  fs::create_directories(state_folder, ec);
  if (ec) return std::unexpected(state_folder.string() + ": " + ec.message());
  const fs::path lock = state_folder / "lock";
  const int fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return std::unexpected(lock.string() + ": " + errno_text(errno));
  // LOCK_EX waits for the current holder; a signal can end the wait with EINTR, and then it starts
  // again.
  while (::flock(fd, LOCK_EX) != 0) {
    if (errno != EINTR) {
      // close() may overwrite errno, so the cause is saved first.
      const int e = errno;
      ::close(fd);
      return std::unexpected(lock.string() + ": " + errno_text(e));
    }
  }
  return Lock(fd, state_folder);
}

Lock::~Lock() {
  // A moved-from Lock holds -1 and closes nothing.
  if (fd_ >= 0) ::close(fd_);
}

std::expected<nlohmann::json, std::string> Lock::read(const std::string& name, nlohmann::json fallback) const {
  const fs::path p = folder_ / name;
  std::error_code ec;
  if (!fs::exists(p, ec)) return fallback;
  auto text = read_file(p);
  if (!text) return std::unexpected(p.string() + ": " + text.error());
  auto j = tovrin_json::parse(*text);
  if (!j) return std::unexpected(p.string() + ": " + j.error().to_string());
  return *j;
}

std::expected<void, std::string> Lock::write(const std::string& name, const nlohmann::json& value) const {
  const fs::path p = folder_ / name;
  if (auto r = write_file_atomic(p, value.dump(2) + "\n"); !r) return std::unexpected(p.string() + ": " + r.error());
  return {};
}

}  // namespace tovrin_macos_standins::state
