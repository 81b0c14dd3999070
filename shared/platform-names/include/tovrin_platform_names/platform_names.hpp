#pragma once
// Operating systems and processors that release files are built for. One type each; the launcher's
// stored names and the words people read are functions of it. Package kinds are in formats.hpp.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tovrin_platform_names {

enum class Os : std::uint8_t { Windows, MacOs, Linux, FreeBsd };
enum class Arch : std::uint8_t { X64, X86, Arm64, Riscv64 };
inline constexpr Os ALL_OSES[] = {Os::Windows, Os::MacOs, Os::Linux, Os::FreeBsd};

// The variant names written into stored forms and lookup keys: "MacOs", "Arm64".
constexpr std::string_view name(Os os) {
  switch (os) {
    case Os::Windows: return "Windows";
    case Os::MacOs: return "MacOs";
    case Os::Linux: return "Linux";
    case Os::FreeBsd: return "FreeBsd";
  }
  return "";
}

constexpr std::string_view name(Arch arch) {
  switch (arch) {
    case Arch::X64: return "X64";
    case Arch::X86: return "X86";
    case Arch::Arm64: return "Arm64";
    case Arch::Riscv64: return "Riscv64";
  }
  return "";
}

// The words people read: "macOS", "ARM64".
constexpr std::string_view label(Os os) {
  switch (os) {
    case Os::Windows: return "Windows";
    case Os::MacOs: return "macOS";
    case Os::Linux: return "Linux";
    case Os::FreeBsd: return "FreeBSD";
  }
  return "";
}

constexpr std::string_view label(Arch arch) {
  switch (arch) {
    case Arch::X64: return "x64";
    case Arch::X86: return "x86";
    case Arch::Arm64: return "ARM64";
    case Arch::Riscv64: return "RISC-V";
  }
  return "";
}

// "macOS" for any Mac, whatever its processor; otherwise "{os} {arch}".
inline std::string platform_label(Os os, Arch arch) {
  if (os == Os::MacOs) return "macOS";
  return std::string(label(os)) + " " + std::string(label(arch));
}

namespace asset_platform_lists {
inline constexpr std::string_view MAC_X64[] = {"macos-universal", "macos-x86_64"};
inline constexpr std::string_view MAC_ARM[] = {"macos-universal", "macos-aarch64", "macos-arm64", "macos-x86_64"};
inline constexpr std::string_view WIN_X64[] = {"windows-x64", "windows-x86"};
inline constexpr std::string_view WIN_X86[] = {"windows-x86"};
inline constexpr std::string_view WIN_ARM[] = {"windows-arm64", "windows-x64", "windows-x86"};
inline constexpr std::string_view LINUX_X64[] = {"linux-x86_64"};
inline constexpr std::string_view LINUX_ARM[] = {"linux-aarch64"};
inline constexpr std::string_view LINUX_RISCV[] = {"linux-riscv64"};
inline constexpr std::string_view BSD_X64[] = {"freebsd-x86_64"};
inline constexpr std::string_view BSD_ARM[] = {"freebsd-aarch64"};
}  // namespace asset_platform_lists

// The platform parts of release file names ("macos-universal") that run on `os` and `arch`, the
// best first; empty where no build runs.
constexpr std::span<const std::string_view> asset_platforms(Os os, Arch arch) {
  namespace lists = asset_platform_lists;
  switch (os) {
    case Os::MacOs:
      if (arch == Arch::X64) return lists::MAC_X64;
      if (arch == Arch::Arm64) return lists::MAC_ARM;
      return {};
    case Os::Windows:
      if (arch == Arch::X64) return lists::WIN_X64;
      if (arch == Arch::X86) return lists::WIN_X86;
      if (arch == Arch::Arm64) return lists::WIN_ARM;
      return {};
    case Os::Linux:
      if (arch == Arch::X64) return lists::LINUX_X64;
      if (arch == Arch::Arm64) return lists::LINUX_ARM;
      if (arch == Arch::Riscv64) return lists::LINUX_RISCV;
      return {};
    case Os::FreeBsd:
      if (arch == Arch::X64) return lists::BSD_X64;
      if (arch == Arch::Arm64) return lists::BSD_ARM;
      return {};
  }
  return {};
}

}  // namespace tovrin_platform_names
