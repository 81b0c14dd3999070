/*
 * Computes SHA-256 digests with OpenSSL, either of a whole file or of bytes that arrive in pieces.
 * A running hash pairs the digest context with a count of the bytes fed to it, and both have to
 * change together. Restarting hashes the beginning of a file again, so that add can go on with the
 * bytes that follow it.
 */
#include "tovrin_update/sha256.hpp"

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include <fmt/format.h>

#include "tovrin_log/log.hpp"

namespace tovrin_update::sha256 {
namespace {

// Large reads: a 1 GiB file in 8 KiB reads spends more time in the kernel than in the hash.
constexpr std::size_t SHA256_READ_BLOCK = 1u << 20;

// Takes the error number as an argument because closing the file first may overwrite errno.
Error read_failure(const std::filesystem::path& path, int e) {
  return Error(ErrorKind::Read, fmt::format("couldn't read {} ({})", path.string(), std::strerror(e)));
}

}  // namespace

struct Running::Context {
  EVP_MD_CTX* md = EVP_MD_CTX_new();
  Context() {
    if (!md) tovrin_log::fatal("tovrin_update::sha256", "out of memory for a SHA-256 context");
  }
  ~Context() { EVP_MD_CTX_free(md); }
};

Running::Running() : context_(std::make_unique<Context>()) { reset(); }
Running::~Running() = default;
// A moved-from object has no context left; give it a new value before calling add, reset or hex on
// it.
Running::Running(Running&&) noexcept = default;
Running& Running::operator=(Running&&) noexcept = default;

void Running::reset() {
  EVP_DigestInit_ex(context_->md, EVP_sha256(), nullptr);
  length_ = 0;
}

void Running::add(std::string_view bytes) {
  EVP_DigestUpdate(context_->md, bytes.data(), bytes.size());
  length_ += bytes.size();
}

// On failure the hash is left empty, never half fed.
std::expected<void, Error> Running::restart_from(const std::filesystem::path& path, std::uint64_t length) {
  reset();
  // Nothing to read, so the file needn't even exist.
  if (length == 0) return {};
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(read_failure(path, errno));
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  std::vector<char> buffer(std::min<std::uint64_t>(length, SHA256_READ_BLOCK));
  std::uint64_t left = length;
  while (left > 0) {
    // Bytes after `length` are never hashed: for 2,500,000 the full reads are 1,048,576, 1,048,576
    // and 402,848 bytes.
    const auto n = ::read(fd, buffer.data(), std::min<std::uint64_t>(left, buffer.size()));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A read of 0 bytes sets no errno, so EIO stands for the early end.
      const int e = n < 0 ? errno : EIO;  // shorter than it was a moment ago
      ::close(fd);
      reset();
      return std::unexpected(read_failure(path, e));
    }
    add({buffer.data(), static_cast<std::size_t>(n)});
    left -= static_cast<std::uint64_t>(n);
  }
  ::close(fd);
  return {};
}

std::string Running::hex() const {
  // Finalizing ends a context, so it's done on a copy and add can still continue the original.
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> copy(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (!copy) tovrin_log::fatal("tovrin_update::sha256", "out of memory for a SHA-256 context");
  EVP_MD_CTX_copy_ex(copy.get(), context_->md);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_DigestFinal_ex(copy.get(), digest, &len);
  static constexpr char DIGITS[] = "0123456789abcdef";
  std::string out;
  out.reserve(len * 2);
  for (unsigned i = 0; i < len; ++i) {
    // High half first: byte 0xAF becomes "af".
    out += DIGITS[digest[i] >> 4];
    out += DIGITS[digest[i] & 0xF];
  }
  return out;
}

std::expected<std::string, Error> file(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(read_failure(path, errno));
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  Running hash;
  std::vector<char> buffer(SHA256_READ_BLOCK);
  for (;;) {
    const auto n = ::read(fd, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int e = errno;
      ::close(fd);
      return std::unexpected(read_failure(path, e));
    }
    if (n == 0) break;
    hash.add({buffer.data(), static_cast<std::size_t>(n)});
  }
  ::close(fd);
  return hash.hex();
}

}  // namespace tovrin_update::sha256
