// tovrin_atomic_probe [--private] TARGET CONTENTS
// Writes CONTENTS to TARGET and prints "ok", or the error's kind and message on two lines.
#include <cstdio>
#include <string_view>

#include "tovrin_atomic/atomic.hpp"

int main(int argc, char** argv) {
  int i = 1;
  tovrin_atomic::WriteOptions options;
  if (i < argc && std::string_view(argv[i]) == "--private") {
    options.default_permissions = false;
    ++i;
  }
  if (argc - i != 2) {
    std::fputs("usage: tovrin_atomic_probe [--private] TARGET CONTENTS\n", stderr);
    return 2;
  }
  const std::string_view contents(argv[i + 1]);
  tovrin_atomic::RealFs fs;
  const auto written = options.atomic_write_custom(fs, 0, 0, argv[i], std::as_bytes(std::span(contents)));
  if (written) {
    std::puts("ok");
    return 0;
  }
  std::printf("%s\n%s\n", std::string(tovrin_atomic::kind_name(written.error().kind)).c_str(),
              written.error().message.c_str());
  return 1;
}
