/*
 * Names the build's platform and converts package kinds to and from text, JSON and notation
 * values. The conversions all rest on the name of a kind: both readers end in
 * package_kind_from_name, which gives nothing for unknown text.
 */
#include "palevo_launcher_core/platform.hpp"

#include <nlohmann/json.hpp>

namespace palevo_launcher_core::platform {

std::string Platform::label() const {
  return tovrin_platform_names::platform_label(os, arch);
}

Platform build_platform() {
#if defined(__aarch64__) || defined(_M_ARM64)
  return {Os::MacOs, Arch::Arm64};
#elif defined(__x86_64__) || defined(_M_X64)
  return {Os::MacOs, Arch::X64};
#elif defined(__i386__)
  return {Os::MacOs, Arch::X86};
#elif defined(__riscv) && __riscv_xlen == 64
  return {Os::MacOs, Arch::Riscv64};
#else
#error "unsupported build architecture"
#endif
}

std::optional<PackageKind> package_kind_from_name(std::string_view text) {
  // Searching with name(k) makes this the inverse of the writers below, so a kind needs its entry
  // in ALL_PACKAGE_KINDS to be read back.
  for (const PackageKind k : ALL_PACKAGE_KINDS) {
    if (name(k) == text) return k;
  }
  return std::nullopt;
}

nlohmann::json to_json(PackageKind kind) { return std::string(name(kind)); }

std::optional<PackageKind> package_kind_from_json(const nlohmann::json& value) {
  if (value.is_string()) return package_kind_from_name(value.get_ref<const std::string&>());
  // Besides the plain string that to_json writes, an object with one null member is read by its
  // key: "deb" and {"deb": null} are treated alike. The size test comes first because begin() of
  // an empty object can't be dereferenced.
  if (value.is_object() && value.size() == 1 && value.begin().value().is_null()) {
    return package_kind_from_name(value.begin().key());
  }
  return std::nullopt;
}

tovrin_notation::Value to_notation(PackageKind kind) { return tovrin_notation::Ident{std::string(name(kind))}; }

std::optional<PackageKind> package_kind_from_notation(const tovrin_notation::Value& value) {
  const auto* ident = value.get<tovrin_notation::Ident>();
  return ident ? package_kind_from_name(ident->name) : std::nullopt;
}

// The first preferred kind wins, then the first platform candidate, then the first asset listed.
std::optional<Picked> pick_asset(const release::Release& release, std::span<const std::string_view> stems, Os os,
                                 Arch arch, std::span<const PackageKind> preferred) {
  return tovrin_platform_names::pick_asset(std::span<const release::Asset>(release.assets), stems, os, arch, preferred);
}

}  // namespace palevo_launcher_core::platform
