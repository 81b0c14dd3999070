#include "tovrin_atomic/core.hpp"

#include <algorithm>
#include <chrono>
#include <random>
#include <string_view>
#include <thread>

namespace tovrin_atomic::core {

std::string random_letters(std::size_t count) {
  static constexpr std::string_view ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  thread_local std::mt19937_64 engine{std::random_device{}()};
  std::uniform_int_distribution<std::size_t> pick(0, ALPHABET.size() - 1);
  std::string out(count, ' ');
  for (char& c : out) c = ALPHABET[pick(engine)];
  return out;
}

std::string random_temp_name() { return ".tmp" + random_letters(); }

std::expected<void, Failure> replace(AtomicFs& fs, const Request& request, std::span<const std::byte> contents) {
  File file;
  std::filesystem::path temp;
  IoError last = IoError::with_kind(ErrorKind::AlreadyExists, "every temporary name was taken");
  for (std::uint32_t attempt = 0; attempt < request.create_attempts && !file.is_open(); ++attempt) {
    temp = request.folder / request.temp_name();
    auto created = request.create ? request.create(fs, temp) : fs.create_new(temp, false);
    if (created) {
      file = std::move(*created);
    } else if (created.error().kind == ErrorKind::AlreadyExists) {
      last = std::move(created.error());
    } else {
      return std::unexpected(Failure{Stage::CreateTemp, std::move(created.error()), temp});
    }
  }
  if (!file.is_open()) return std::unexpected(Failure{Stage::CreateTemp, std::move(last), temp});

  const auto abandon = [&](Stage stage, IoError error) {
    file.close();
    (void)fs.remove(temp);
    return std::unexpected(Failure{stage, std::move(error), temp});
  };
  if (auto written = write_all(file, contents); !written) return abandon(Stage::Write, std::move(written.error()));
  if (request.prepare) {
    if (auto prepared = request.prepare(file); !prepared) return abandon(Stage::Prepare, std::move(prepared.error()));
  }
  if (auto synced = fs.sync(file); !synced) return abandon(Stage::Sync, std::move(synced.error()));
  file.close();
  if (request.before_rename) {
    if (auto done = request.before_rename(); !done) return abandon(Stage::BeforeRename, std::move(done.error()));
  }

  auto pause = std::min(request.rename_first_pause_ms, MAX_RENAME_PAUSE_MS);
  auto retries = request.rename_retries;
  auto renamed = fs.rename(temp, request.target);
  while (!renamed && renamed.error().kind == ErrorKind::PermissionDenied && retries > 0) {
    // Another program may hold the target briefly (a scanner, a sync client).
    --retries;
    if (pause > 0) std::this_thread::sleep_for(std::chrono::milliseconds(pause));
    renamed = fs.rename(temp, request.target);
    pause = std::min(pause * 2, MAX_RENAME_PAUSE_MS);
  }
  if (!renamed) {
    (void)fs.remove(temp);
    return std::unexpected(Failure{Stage::Rename, std::move(renamed.error()), temp});
  }

  // Makes the new directory entry itself durable; the contents already are.
  (void)fs.sync_dir(request.folder);
  return {};
}

}  // namespace tovrin_atomic::core
