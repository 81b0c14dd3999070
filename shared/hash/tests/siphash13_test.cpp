// SipHash-1-3 with a zero key against python3's hash() of bytes under PYTHONHASHSEED=0, an
// independent implementation of the same function; and the streaming form against the one-shot.

#include <gtest/gtest.h>

#include <tovrin_test_support/test_support.hpp>

#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "tovrin_hash/siphash13.hpp"

namespace siphash13_test {
namespace {

using tovrin_hash::siphash13::Hasher;
using tovrin_hash::siphash13::hash;

// Inputs of every length around the word boundaries, with every byte value somewhere.
std::vector<std::string> inputs() {
  std::vector<std::string> out{"abc", "tovrin_ui: layout memory changed"};
  for (std::size_t n = 1; n <= 33; ++n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s.push_back(static_cast<char>((i * 37 + n * 11) & 0xFF));
    out.push_back(std::move(s));
  }
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  out.push_back(all);
  return out;
}

std::string hex(std::string_view s) {
  static constexpr char DIGITS[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : s) {
    out.push_back(DIGITS[c >> 4]);
    out.push_back(DIGITS[c & 15]);
  }
  return out;
}

// python3's answers, one per input, as signed 64-bit numbers.
std::vector<std::int64_t> python_hashes(const std::vector<std::string>& in) {
  std::string cmd = "PYTHONHASHSEED=0 " + tovrin_test_support::test_path("python3").string() +
                    " -c 'import sys\nfor a in sys.argv[1:]: print(hash(bytes.fromhex(a)))'";
  for (const auto& s : in) cmd += " " + hex(s);
  FILE* p = ::popen(cmd.c_str(), "r");
  std::string text;
  char buf[256];
  while (p != nullptr && std::fgets(buf, sizeof buf, p) != nullptr) text += buf;
  if (p != nullptr) {
    EXPECT_EQ(::pclose(p), 0);
  }
  std::vector<std::int64_t> out;
  std::istringstream lines(text);
  std::int64_t v = 0;
  while (lines >> v) out.push_back(v);
  return out;
}

TEST(SipHash13, MatchesPythonsHashOfBytes) {
  EXPECT_EQ(static_cast<std::int64_t>(hash("abc")), -4594863902769663758);
  const auto in = inputs();
  const auto expected = python_hashes(in);
  ASSERT_EQ(expected.size(), in.size());
  for (std::size_t i = 0; i < in.size(); ++i) {
    auto got = static_cast<std::int64_t>(hash(in[i]));
    if (got == -1) got = -2;  // python's hash() never answers -1
    EXPECT_EQ(got, expected[i]) << "input " << hex(in[i]);
  }
  // python's hash of no bytes is 0 by definition; the function itself gives this.
  EXPECT_EQ(hash(""), 0xd1fba762150c532cULL);
}

TEST(SipHash13, StreamingInPiecesEqualsOneShot) {
  for (const auto& s : inputs()) {
    for (std::size_t cut = 0; cut <= s.size(); ++cut) {
      for (std::size_t cut2 = cut; cut2 <= s.size(); cut2 += 3) {
        Hasher h;
        h.write(std::string_view(s).substr(0, cut));
        h.write(std::string_view(s).substr(cut, cut2 - cut));
        h.write(std::string_view(s).substr(cut2));
        ASSERT_EQ(h.finish(), hash(s)) << hex(s) << " cut at " << cut << ", " << cut2;
      }
    }
  }
  // Numbers are written little-endian.
  Hasher h;
  h.write_u64(0x0807060504030201ULL);
  h.write_u32(0x0C0B0A09U);
  EXPECT_EQ(h.finish(), hash(std::string_view("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\x0C", 12)));
}

}  // namespace
}  // namespace siphash13_test
