// Build tool: writes a font file as one raw deflate stream (no zlib or gzip header), the form the
// UI framework compiles its default faces in.
//
//   tovrin_deflate_font INPUT OUTPUT

#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s INPUT OUTPUT\n", argv[0]);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 1;
  }
  const std::vector<unsigned char> input{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};

  z_stream z{};
  // Window bits -15: a raw stream with the largest window.
  if (deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK) {
    std::fprintf(stderr, "zlib cannot start\n");
    return 1;
  }
  std::vector<unsigned char> output(deflateBound(&z, static_cast<uLong>(input.size())));
  z.next_in = const_cast<unsigned char*>(input.data());
  z.avail_in = static_cast<uInt>(input.size());
  z.next_out = output.data();
  z.avail_out = static_cast<uInt>(output.size());
  const int rc = deflate(&z, Z_FINISH);
  output.resize(z.total_out);
  deflateEnd(&z);
  if (rc != Z_STREAM_END) {
    std::fprintf(stderr, "cannot compress %s\n", argv[1]);
    return 1;
  }
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(output.data()), static_cast<std::streamsize>(output.size()));
  if (!out.flush()) {
    std::fprintf(stderr, "cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
