// Raw file bytes through decompression and decoding.
#include "tovrin_svg/svgz.hpp"

#include "../src/unicode.hpp"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // 64 KiB, so a small compressed input can already pass the limit.
  constexpr std::uint64_t LIMIT = 1 << 16;
  if (auto raw = tovrin_svg::svgz::inflate(bytes, LIMIT)) {
    // Output must stay within the limit however far the input would expand.
    if (raw->view().size() > LIMIT) std::abort();
  }
  if (auto text = tovrin_svg::svgz::text(bytes, LIMIT)) {
    // Whatever the input's encoding, text that is returned must be valid UTF-8.
    if (!tovrin_i18n::utf8::valid(text->view())) std::abort();
  }
  (void)tovrin_svg::svgz::decode(bytes);
  return 0;
}
