#include "tovrin_update/version.hpp"

#include <algorithm>
#include <charconv>
#include <tuple>

#include "text.hpp"

namespace tovrin_update::version {
namespace {

bool all_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::optional<std::uint64_t> numeric(std::string_view s) {
  if (!all_digits(s) || (s.size() > 1 && s[0] == '0')) return std::nullopt;
  std::uint64_t value = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (ec != std::errc{} || end != s.data() + s.size()) return std::nullopt;
  return value;
}

bool ident_chars(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
  });
}

std::optional<std::vector<std::string>> identifiers(std::string_view s, bool pre) {
  std::vector<std::string> out;
  for (auto piece : text::split(s, '.')) {
    if (!ident_chars(piece)) return std::nullopt;
    // A numeric pre-release identifier must not have leading zeros.
    if (pre && all_digits(piece) && piece.size() > 1 && piece[0] == '0') return std::nullopt;
    out.emplace_back(piece);
  }
  return out;
}

std::strong_ordering compare_ident(const std::string& a, const std::string& b) {
  const bool na = all_digits(a), nb = all_digits(b);
  if (na && nb) {
    if (a.size() != b.size()) return a.size() <=> b.size();
    return a.compare(b) <=> 0;
  }
  if (na) return std::strong_ordering::less;
  if (nb) return std::strong_ordering::greater;
  return a.compare(b) <=> 0;
}

}  // namespace

std::strong_ordering Version::operator<=>(const Version& other) const {
  if (auto c = std::tie(major, minor, patch) <=> std::tie(other.major, other.minor, other.patch); c != 0) return c;
  if (pre.empty() != other.pre.empty()) return pre.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
  for (std::size_t i = 0; i < std::min(pre.size(), other.pre.size()); ++i) {
    if (auto c = compare_ident(pre[i], other.pre[i]); c != 0) return c;
  }
  return pre.size() <=> other.pre.size();
}

std::string Version::to_string() const {
  std::string out = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
  if (!pre.empty()) out += "-" + text::join(pre, ".");
  if (!build.empty()) out += "+" + text::join(build, ".");
  return out;
}

std::optional<Version> parse_strict(std::string_view s) {
  std::string_view build_text, pre_text;
  bool has_build = false, has_pre = false;
  if (auto plus = s.find('+'); plus != std::string_view::npos) {
    build_text = s.substr(plus + 1);
    s = s.substr(0, plus);
    has_build = true;
  }
  if (auto dash = s.find('-'); dash != std::string_view::npos) {
    pre_text = s.substr(dash + 1);
    s = s.substr(0, dash);
    has_pre = true;
  }
  auto core = text::split(s, '.');
  if (core.size() != 3) return std::nullopt;
  Version v;
  auto ma = numeric(core[0]), mi = numeric(core[1]), pa = numeric(core[2]);
  if (!ma || !mi || !pa) return std::nullopt;
  v.major = *ma;
  v.minor = *mi;
  v.patch = *pa;
  if (has_pre) {
    auto ids = identifiers(pre_text, true);
    if (!ids) return std::nullopt;
    v.pre = std::move(*ids);
  }
  if (has_build) {
    auto ids = identifiers(build_text, false);
    if (!ids) return std::nullopt;
    v.build = std::move(*ids);
  }
  return v;
}

std::optional<Version> parse(std::string_view input) {
  auto s = text::trim(input);
  if (!s.empty() && (s[0] == 'v' || s[0] == 'V')) s.remove_prefix(1);
  if (s.empty() || s.size() > 64) return std::nullopt;
  std::string work(s);
  if (work.find('~') != std::string::npos) {
    if (auto dash = work.find('-'); dash != std::string::npos) work.resize(dash);
    std::replace(work.begin(), work.end(), '~', '-');
  }
  if (auto v = parse_strict(work)) return v;
  const auto cut = work.find_first_of("+-");
  const std::string_view core = std::string_view(work).substr(0, cut);
  const std::string_view rest = cut == std::string::npos ? std::string_view{} : std::string_view(work).substr(cut);
  auto parts = text::split(core, '.');
  if (parts.size() != 2 || !all_digits(parts[0]) || !all_digits(parts[1])) return std::nullopt;
  return parse_strict(std::string(core) + ".0" + std::string(rest));
}

bool is_local_build(const Version& v) {
  if (v.pre.empty()) return false;
  const auto first = text::ascii_lower(v.pre.front());
  return first != "alpha" && first != "beta" && first != "rc" && first != "nightly";
}

}  // namespace tovrin_update::version
