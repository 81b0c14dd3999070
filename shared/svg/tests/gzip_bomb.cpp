/*
 * Builds gzip data in memory with zlib for tests. One function compresses a single MiB of zeros
 * once, repeats the result and writes the gzip header and trailer by hand around the raw deflate
 * data; the other lets zlib write the whole wrapper. Both drain the compressor through the same
 * helper and abort the process when zlib reports a setup or stream error.
 */
#include "gzip_bomb.hpp"

#include <zlib.h>

#include <cstdlib>
#include <vector>

namespace tovrin_svg_testing {

namespace {

std::string deflate_raw(z_stream& zs, const std::string& in, int flush) {
  std::string out;
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  zs.avail_in = static_cast<uInt>(in.size());
  std::vector<unsigned char> buf(1 << 16);
  do {
    zs.next_out = buf.data();
    zs.avail_out = static_cast<uInt>(buf.size());
    // Z_BUF_ERROR passes: if the previous round filled the buffer exactly, this call may have
    // nothing left to write.
    if (deflate(&zs, flush) == Z_STREAM_ERROR) std::abort();
    out.append(reinterpret_cast<char*>(buf.data()), buf.size() - zs.avail_out);
  } while (zs.avail_out == 0);
  return out;
}

void put32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

const char HEADER[] = {'\x1f', '\x8b', '\x08', '\0', '\0', '\0', '\0', '\0', '\0', '\x03'};

}  // namespace

std::string gzip_of_zeros(std::uint32_t mebibytes) {
  const std::string zeros(1 << 20, '\0');
  z_stream zs{};
  if (deflateInit2(&zs, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK) std::abort();
  const std::string segment = deflate_raw(zs, zeros, Z_FULL_FLUSH);
  const std::string tail = deflate_raw(zs, std::string(), Z_FINISH);
  deflateEnd(&zs);

  const uLong crc_segment = crc32(0, reinterpret_cast<const Bytef*>(zeros.data()), static_cast<uInt>(zeros.size()));
  uLong crc = 0;
  std::string out(HEADER, sizeof HEADER);
  out.reserve(sizeof HEADER + segment.size() * mebibytes + tail.size() + 8);
  for (std::uint32_t i = 0; i < mebibytes; ++i) {
    out += segment;
    // Derives the checksum of the joined zeros without reading them again.
    crc = i == 0 ? crc_segment : crc32_combine(crc, crc_segment, static_cast<z_off_t>(zeros.size()));
  }
  out += tail;
  put32(out, static_cast<std::uint32_t>(crc));
  // The trailer holds the length modulo 2^32, so 4096 MiB is written as 0.
  put32(out, static_cast<std::uint32_t>(static_cast<std::uint64_t>(mebibytes) << 20));
  return out;
}

std::string gzip(const std::string& bytes) {
  z_stream zs{};
  if (deflateInit2(&zs, 6, Z_DEFLATED, 16 + 15, 8, Z_DEFAULT_STRATEGY) != Z_OK) std::abort();
  std::string out = deflate_raw(zs, bytes, Z_FINISH);
  deflateEnd(&zs);
  return out;
}

}  // namespace tovrin_svg_testing
