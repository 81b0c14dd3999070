#pragma once

#include <cstdint>
#include <string>

namespace tovrin_svg_testing {

// A gzip member that inflates to `mebibytes` MiB of zeros, built in about a millisecond: one
// deflate segment for 1 MiB ends in a full flush, so the segment repeats byte for byte.
std::string gzip_of_zeros(std::uint32_t mebibytes);

// gzip of arbitrary bytes.
std::string gzip(const std::string& bytes);

}  // namespace tovrin_svg_testing
