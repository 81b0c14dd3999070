#pragma once
// Real fonts whose names no font of this machine shares, for copies into a system font folder.

#include <tovrin_test_support/test_support.hpp>

#include <string>

namespace tovrin_font_manager_tests {

// A font of Debian's Noto set whose "NotoKufi" names read "TvrnKufi", in both the one-byte and the
// UTF-16BE name records.
inline std::string renamed_noto(const std::string& file) {
  std::string bytes = tovrin_test_support::read_file("/usr/share/fonts/truetype/noto/" + file);
  for (const bool wide : {false, true}) {
    std::string from, to;
    for (const char c : std::string("NotoKufi")) from += wide ? std::string{'\0', c} : std::string{c};
    for (const char c : std::string("TvrnKufi")) to += wide ? std::string{'\0', c} : std::string{c};
    for (auto at = bytes.find(from); at != std::string::npos; at = bytes.find(from, at + to.size()))
      bytes.replace(at, from.size(), to);
  }
  return bytes;
}

}  // namespace tovrin_font_manager_tests
