#include "architectures.hpp"
#include "tools.hpp"

#include <fmt/core.h>

#include <cstdint>

namespace tovrin_macos_standins {

namespace architectures {

namespace {

std::uint32_t be32(std::string_view b, std::size_t at) {
  return (std::uint32_t(std::uint8_t(b[at])) << 24) | (std::uint32_t(std::uint8_t(b[at + 1])) << 16) |
         (std::uint32_t(std::uint8_t(b[at + 2])) << 8) | std::uint32_t(std::uint8_t(b[at + 3]));
}
std::uint32_t le32(std::string_view b, std::size_t at) {
  return std::uint32_t(std::uint8_t(b[at])) | (std::uint32_t(std::uint8_t(b[at + 1])) << 8) |
         (std::uint32_t(std::uint8_t(b[at + 2])) << 16) | (std::uint32_t(std::uint8_t(b[at + 3])) << 24);
}
std::uint64_t be64(std::string_view b, std::size_t at) { return (std::uint64_t(be32(b, at)) << 32) | be32(b, at + 4); }

constexpr std::uint32_t ABI64 = 0x01000000;
constexpr std::uint32_t ABI64_32 = 0x02000000;

std::string name(std::uint32_t cpu, std::uint32_t sub) {
  sub &= 0x00ffffff;
  switch (cpu) {
    case 7: return "i386";
    case 7 | ABI64: return sub == 8 ? "x86_64h" : "x86_64";
    case 12:
      switch (sub) {
        case 6: return "armv6";
        case 9: return "armv7";
        case 11: return "armv7s";
        case 12: return "armv7k";
        default: return "arm";
      }
    case 12 | ABI64: return sub == 2 ? "arm64e" : "arm64";
    case 12 | ABI64_32: return "arm64_32";
    case 18: return "ppc";
    case 18 | ABI64: return "ppc64";
    default: return fmt::format("cputype ({}) cpusubtype ({})", cpu, sub);
  }
}

std::string elf_name(std::uint16_t machine) {
  switch (machine) {
    case 3: return "i386";
    case 40: return "arm";
    case 62: return "x86_64";
    case 183: return "arm64";
    case 243: return "riscv64";
    default: return fmt::format("elf machine ({})", machine);
  }
}

}  // namespace

std::expected<std::vector<std::string>, std::string> of(std::string_view b) {
  const std::string unknown = "can't figure out the architecture type";
  if (b.size() < 8) return std::unexpected(unknown);
  const std::uint32_t magic = be32(b, 0);
  if (magic == 0xcafebabe || magic == 0xcafebabf) {
    const bool wide = magic == 0xcafebabf;
    const std::uint32_t n = be32(b, 4);
    const std::size_t entry = wide ? 32 : 20;
    // Java class files share the fat magic; their second word is a version far above any count of slices.
    if (n == 0 || n > 64 || 8 + n * entry > b.size()) return std::unexpected(unknown);
    std::vector<std::string> out;
    for (std::uint32_t i = 0; i < n; ++i) {
      const std::size_t at = 8 + i * entry;
      const std::uint64_t offset = wide ? be64(b, at + 8) : be32(b, at + 8);
      const std::uint64_t size = wide ? be64(b, at + 16) : be32(b, at + 12);
      if (offset > b.size() || size > b.size() - offset) return std::unexpected(std::string("truncated or malformed fat file"));
      out.push_back(name(be32(b, at), be32(b, at + 4)));
    }
    return out;
  }
  if (magic == 0xfeedface || magic == 0xfeedfacf) return std::vector{name(be32(b, 4), be32(b, 8))};
  if (magic == 0xcefaedfe || magic == 0xcffaedfe) return std::vector{name(le32(b, 4), le32(b, 8))};
  if (b.size() >= 20 && b.substr(0, 4) == "\x7f" "ELF") {
    const bool little = b[5] == 1;
    const std::uint16_t machine = little ? std::uint16_t(std::uint8_t(b[18]) | (std::uint8_t(b[19]) << 8))
                                         : std::uint16_t((std::uint8_t(b[18]) << 8) | std::uint8_t(b[19]));
    return std::vector{elf_name(machine)};
  }
  return std::unexpected(unknown);
}

}  // namespace architectures

namespace lipo {

Result run(const config::Config&, Args args) {
  enum class Mode { None, Archs, Info } mode = Mode::None;
  std::vector<std::string> files;
  for (const auto& a : args) {
    if (a == "-archs") mode = Mode::Archs;
    else if (a == "-info") mode = Mode::Info;
    else if (a.starts_with("-")) return Result::fail(1, fmt::format("fatal error: lipo: unknown flag: {}", a));
    else files.push_back(a);
  }
  if (mode == Mode::None || files.empty())
    return Result::fail(1, "fatal error: lipo: one of -archs or -info must be specified with input files");
  if (mode == Mode::Archs && files.size() != 1)
    return Result::fail(1, "fatal error: lipo: -archs accepts only one input file");
  std::string out;
  for (const auto& f : files) {
    auto bytes = read_file(f);
    if (!bytes) return Result::fail(1, fmt::format("fatal error: lipo: can't open input file: {} ({})", f, bytes.error()));
    auto archs = architectures::of(*bytes);
    if (!archs) return Result::fail(1, fmt::format("fatal error: lipo: {} of: {}", archs.error(), f));
    std::string joined;
    for (const auto& a : *archs) joined += (joined.empty() ? "" : " ") + a;
    if (mode == Mode::Archs) out += joined + "\n";
    else if (archs->size() > 1 || bytes->substr(0, 4) == "\xca\xfe\xba\xbe" || bytes->substr(0, 4) == "\xca\xfe\xba\xbf")
      out += fmt::format("Architectures in the fat file: {} are: {}\n", f, joined);
    else out += fmt::format("Non-fat file: {} is architecture: {}\n", f, joined);
  }
  return Result::ok(out);
}

}  // namespace lipo

namespace scutil {

Result run(const config::Config& c, Args args) {
  if (args.size() != 1 || args[0] != "--proxy") return Result::fail(1, "usage: scutil --proxy (the only query of the stand-in)");
  return Result::ok(c.scutil_proxy.value_or("<dictionary> {\n}\n"));
}

}  // namespace scutil

}  // namespace tovrin_macos_standins
