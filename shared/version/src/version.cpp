#include "tovrin_version/version.hpp"

#include <algorithm>
#include <charconv>

#include <tovrin_i18n/utf8.hpp>

namespace tovrin_version {
namespace {

constexpr std::size_t MAX_LENGTH = 64;

bool all_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool identifier_chars(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
  });
}

std::optional<std::uint64_t> numeric_component(std::string_view s) {
  if (!all_digits(s) || (s.size() > 1 && s[0] == '0')) return std::nullopt;
  std::uint64_t value = 0;
  const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (ec != std::errc{} || ptr != s.data() + s.size()) return std::nullopt;
  return value;
}

std::optional<std::vector<std::string>> identifiers(std::string_view s, bool pre_release) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = s.find('.', start);
    const std::string_view id = s.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (!identifier_chars(id)) return std::nullopt;
    // A numeric pre-release identifier carries no leading zero.
    if (pre_release && all_digits(id) && id.size() > 1 && id[0] == '0') return std::nullopt;
    out.emplace_back(id);
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return out;
}

// Numeric identifiers compare by value (in build metadata they may carry leading zeros: the
// shorter digit string after them is the smaller number, then the shorter text), before any other.
int compare_identifier(std::string_view a, std::string_view b) {
  const bool na = all_digits(a);
  const bool nb = all_digits(b);
  if (na && nb) {
    const auto strip = [](std::string_view s) {
      const auto first = s.find_first_not_of('0');
      return first == std::string_view::npos ? std::string_view{} : s.substr(first);
    };
    const auto sa = strip(a);
    const auto sb = strip(b);
    if (sa.size() != sb.size()) return sa.size() < sb.size() ? -1 : 1;
    if (const int c = sa.compare(sb); c != 0) return c < 0 ? -1 : 1;
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    return 0;
  }
  if (na != nb) return na ? -1 : 1;
  const int c = a.compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int compare_lists(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (const int c = compare_identifier(a[i], b[i]); c != 0) return c;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

}  // namespace

std::strong_ordering Version::operator<=>(const Version& other) const {
  const int c = compare_precedence(*this, other);
  return c < 0 ? std::strong_ordering::less : c > 0 ? std::strong_ordering::greater : std::strong_ordering::equal;
}

std::string Version::to_string() const {
  std::string out = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
  const auto join = [&](char lead, const std::vector<std::string>& ids) {
    if (ids.empty()) return;
    out += lead;
    for (std::size_t i = 0; i < ids.size(); ++i) {
      if (i) out += '.';
      out += ids[i];
    }
  };
  join('-', pre);
  join('+', build);
  return out;
}

std::optional<Version> parse_strict(std::string_view text) {
  Version v;
  std::string_view rest = text;
  if (const std::size_t plus = rest.find('+'); plus != std::string_view::npos) {
    auto build = identifiers(rest.substr(plus + 1), false);
    if (!build) return std::nullopt;
    v.build = std::move(*build);
    rest = rest.substr(0, plus);
  }
  if (const std::size_t dash = rest.find('-'); dash != std::string_view::npos) {
    auto pre = identifiers(rest.substr(dash + 1), true);
    if (!pre) return std::nullopt;
    v.pre = std::move(*pre);
    rest = rest.substr(0, dash);
  }
  std::uint64_t* parts[] = {&v.major, &v.minor, &v.patch};
  for (std::size_t i = 0; i < 3; ++i) {
    const std::size_t dot = rest.find('.');
    if ((i < 2) == (dot == std::string_view::npos)) return std::nullopt;
    const auto number = numeric_component(rest.substr(0, dot));
    if (!number) return std::nullopt;
    *parts[i] = *number;
    rest = dot == std::string_view::npos ? std::string_view{} : rest.substr(dot + 1);
  }
  return v;
}

std::optional<Version> parse(std::string_view text) { return parse_trimmed(tovrin_i18n::utf8::trim_unicode(text)); }

std::optional<Version> parse_trimmed(std::string_view text) {
  if (!text.empty() && (text[0] == 'v' || text[0] == 'V')) text.remove_prefix(1);
  if (text.empty() || text.size() > MAX_LENGTH) return std::nullopt;

  std::string owned(text);
  if (owned.find('~') != std::string::npos) {
    if (const auto dash = owned.find('-'); dash != std::string::npos) owned.erase(dash);
    std::replace(owned.begin(), owned.end(), '~', '-');
  }
  if (auto v = parse_strict(owned)) return v;

  const std::size_t split = owned.find_first_of("+-");
  const std::string_view core = std::string_view(owned).substr(0, split);
  const std::string_view suffix = split == std::string::npos ? std::string_view{} : std::string_view(owned).substr(split);
  const std::size_t dot = core.find('.');
  if (dot == std::string_view::npos || !all_digits(core.substr(0, dot)) || !all_digits(core.substr(dot + 1))) {
    return std::nullopt;
  }
  std::string widened(core);
  widened += ".0";
  widened += suffix;
  return parse_strict(widened);
}

int compare_precedence(const Version& a, const Version& b) {
  const auto three_way = [](std::uint64_t x, std::uint64_t y) { return x < y ? -1 : (x > y ? 1 : 0); };
  if (const int c = three_way(a.major, b.major)) return c;
  if (const int c = three_way(a.minor, b.minor)) return c;
  if (const int c = three_way(a.patch, b.patch)) return c;
  if (a.pre.empty() || b.pre.empty()) {
    if (a.pre.empty() && b.pre.empty()) return 0;
    return a.pre.empty() ? 1 : -1;
  }
  return compare_lists(a.pre, b.pre);
}

int compare_total(const Version& a, const Version& b) {
  if (const int c = compare_precedence(a, b)) return c;
  return compare_lists(a.build, b.build);
}

}  // namespace tovrin_version
