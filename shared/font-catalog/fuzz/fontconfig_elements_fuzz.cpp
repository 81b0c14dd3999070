// The scanner of fontconfig files and the resolution of what it finds.
#include "fontconfig.hpp"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace fc = tovrin_font_catalog::fontconfig;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  tovrin_font_catalog::env::FontEnv env;
  env.home = "/home/fuzz";
  env.root = "/nonexistent-root";
  fc::Reader reader(env);
  for (const auto& e : fc::elements(text)) reader.resolve("/etc/fonts", e, e.name == "include");
  return 0;
}
