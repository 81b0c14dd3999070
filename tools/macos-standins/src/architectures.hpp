#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace tovrin_macos_standins::architectures {

// The architectures of a Mach-O file (thin or fat, 32 or 64 bit) or of an ELF file, named as the
// platform names them ("x86_64", "arm64", ...). Nothing when the bytes are neither.
std::expected<std::vector<std::string>, std::string> of(std::string_view bytes);

}  // namespace tovrin_macos_standins::architectures
