// From a checked document to our model of the render tree, and to the copy the renderer draws.
#include "tovrin_svg/parse.hpp"

#include "tovrin_svg/paths.hpp"

#include <fmt/format.h>
#include <glib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <sstream>
#include <unordered_map>
#include <unordered_set>

namespace tovrin_svg::tree {

namespace {

// Turns SVG bytes into a tree of groups, paths, texts and images with the figures needed to judge
// drawing cost, and into a rewritten copy of the document for the renderer. parse() decodes and
// preflights the bytes, then Preflight::parse() hands a private copy to a Builder. Its run()
// indexes ids, lets rewrite() edit references and styles, walks the elements through build() and
// build_children(), pins text sizes and serialises the copy. That order matters: the walk needs
// the embedded images that rewrite() stored, and a text's final size is known only after its last
// use. Caches keyed by node share repeated content, and sets of open nodes break reference cycles.
constexpr std::span<const std::string_view> MARKERS{paths::MARKER_PROPERTIES};
constexpr std::span<const std::string_view> GUARD_PROPERTIES{paths::GUARD_PROPERTIES};
// The properties whose value can name another element. The first five and the markers are treated
// differently when absent, see the pinning loop in rewrite().
constexpr std::string_view REFERENCE_PROPERTIES[] = {"fill",   "stroke",       "clip-path",  "mask",      "filter",
                                                     "marker", "marker-start", "marker-mid", "marker-end"};
// Built nodes beyond which the drawing is refused anyway by the walk's element limit.
constexpr std::uint64_t MAX_BUILT = 2'000'001;

// The result is a view into the argument, so the text behind it has to outlive it. An all-blank
// input gives an empty view.
std::string_view trim(std::string_view s) {
  const auto ws = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; };
  while (!s.empty() && ws(s.front())) s.remove_prefix(1);
  while (!s.empty() && ws(s.back())) s.remove_suffix(1);
  return s;
}

// Only s is lowered, so the prefix has to be given in lower case: "DATA:x" matches "data:", but
// nothing would match "Data:".
bool starts_with_ci(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (g_ascii_tolower(s[i]) != prefix[i]) return false;
  return true;
}

// Numbers in a list (points, view boxes, path data, transform arguments).
class Numbers {
 public:
  // Keeps a view and a position, so the text must stay alive while numbers are read. The readers
  // below move past separators even when they then return nothing, but leave the character that
  // stopped them unread.
  explicit Numbers(std::string_view s) : s_(s) {}
  // strchr also finds the terminator of its own list, so a NUL byte in the text is excluded by
  // hand; otherwise it would pass as a separator.
  void skip_separators() {
    while (i_ < s_.size() && (std::strchr(" \t\r\n,", s_[i_]) != nullptr) && s_[i_] != '\0') ++i_;
  }
  // Cuts out one number by hand before converting it, which allows numbers to touch: "1.5.5" gives
  // 1.5 then .5, and "10-5" gives 10 then -5. Words such as "inf" or hexadecimal forms, which
  // strtod would accept, are refused because a decimal digit is required.
  std::optional<double> next() {
    skip_separators();
    if (i_ >= s_.size()) return std::nullopt;
    const char* begin = s_.data() + i_;
    std::size_t j = i_;
    if (j < s_.size() && (s_[j] == '+' || s_[j] == '-')) ++j;
    bool digits = false, dot = false;
    while (j < s_.size() && (g_ascii_isdigit(s_[j]) || (s_[j] == '.' && !dot))) {
      if (s_[j] == '.') dot = true;
      else digits = true;
      ++j;
    }
    if (!digits) return std::nullopt;
    // The exponent is taken only when a digit follows it, so "1e-3" is read whole while "2em"
    // gives 2 and leaves "em" in place.
    if (j < s_.size() && (s_[j] == 'e' || s_[j] == 'E')) {
      std::size_t k = j + 1;
      if (k < s_.size() && (s_[k] == '+' || s_[k] == '-')) ++k;
      if (k < s_.size() && g_ascii_isdigit(s_[k])) {
        while (k < s_.size() && g_ascii_isdigit(s_[k])) ++k;
        j = k;
      }
    }
    // The view has no terminator of its own, so the token is copied for strtod. The GLib version
    // ignores the locale, which keeps "." the decimal point everywhere.
    const std::string token(begin, j - i_);
    i_ = j;
    return g_ascii_strtod(token.c_str(), nullptr);
  }
  // The letter e belongs to exponents and names no path command. Returning nothing without
  // consuming input is how scan_path() learns that the previous command repeats.
  std::optional<char> command() {
    skip_separators();
    if (i_ < s_.size() && g_ascii_isalpha(s_[i_]) && s_[i_] != 'e' && s_[i_] != 'E') return s_[i_++];
    return std::nullopt;
  }
  // A flag of an arc, which may stand without a separator.
  std::optional<double> flag() {
    // Takes exactly one digit: "0110" read as two flags gives 0 and 1 and leaves "10" for the next
    // number, where next() would have swallowed all four digits.
    skip_separators();
    if (i_ < s_.size() && (s_[i_] == '0' || s_[i_] == '1')) return s_[i_++] - '0';
    return std::nullopt;
  }
  bool done() {
    skip_separators();
    return i_ >= s_.size();
  }

 private:
  std::string_view s_;
  std::size_t i_ = 0;
};

// Builds one transform from a function list. An unknown function, a missing closing bracket or a
// wrong argument count discards the whole list and gives the default transform, not the steps read
// so far. Example of the order: in "translate(10) scale(2)" the point x = 1 is scaled to 2 first
// and then moved to 12.
Transform parse_transform(std::string_view s) {
  Transform t;
  std::size_t i = 0;
  while (i < s.size()) {
    const std::size_t open = s.find('(', i);
    if (open == std::string_view::npos) break;
    const std::size_t close = s.find(')', open);
    if (close == std::string_view::npos) return {};
    const std::string_view name = trim(s.substr(i, open - i));
    std::string_view args_text = s.substr(open + 1, close - open - 1);
    std::vector<double> a;
    Numbers n(args_text);
    while (auto v = n.next()) a.push_back(*v);
    Transform step;
    const double pi = 3.14159265358979323846;
    // The name runs from the previous closing bracket, so in "translate(1), scale(2)" the second
    // one starts as ", scale". The leading separators are cut here because trim() leaves commas.
    const std::string_view clean = name.substr(name.find_first_not_of(", \t\r\n") == std::string_view::npos
                                                   ? 0
                                                   : name.find_first_not_of(", \t\r\n"));
    if (clean == "matrix" && a.size() == 6) step = {a[0], a[1], a[2], a[3], a[4], a[5]};
    else if (clean == "translate" && !a.empty()) step = Transform::translate(a[0], a.size() > 1 ? a[1] : 0);
    else if (clean == "scale" && !a.empty()) step = Transform::scale(a[0], a.size() > 1 ? a[1] : a[0]);
    else if (clean == "rotate" && !a.empty()) {
      const double r = a[0] * pi / 180, c = std::cos(r), sn = std::sin(r);
      step = {c, sn, -sn, c, 0, 0};
      // With a centre given, the centre is moved to the origin, the turn is made there and the
      // centre is moved back. Any other count of extra arguments is ignored and the turn is about
      // the origin.
      if (a.size() == 3)
        step = Transform::translate(-a[1], -a[2]).then(step).then(Transform::translate(a[1], a[2]));
    } else if (clean == "skewX" && !a.empty()) step = {1, 0, std::tan(a[0] * pi / 180), 1, 0, 0};
    else if (clean == "skewY" && !a.empty()) step = {1, std::tan(a[0] * pi / 180), 0, 1, 0, 0};
    else return {};
    // Later steps apply first.
    t = step.then(t);
    i = close + 1;
  }
  return t;
}

// Reads a length in user units at 96 per inch, with em taken as 16 whatever the element's font
// size: "1in" gives 96 and "2em" gives 32. A percentage is a share of percent_of, so callers that
// leave it at 0 get 0 for "50%". The fallback serves a missing attribute and a plain number that
// is not finite; text without a number reads as 0.
double length(pugi::xml_node e, const char* name, double fallback, double percent_of = 0) {
  const pugi::xml_attribute a = e.attribute(name);
  if (!a) return fallback;
  const std::string_view v = trim(a.value());
  const double d = g_ascii_strtod(std::string(v).c_str(), nullptr);
  if (v.ends_with('%')) return d / 100 * percent_of;
  if (v.ends_with("em")) return d * 16;
  if (v.ends_with("in")) return d * 96;
  if (v.ends_with("cm")) return d * 96 / 2.54;
  if (v.ends_with("mm")) return d * 96 / 25.4;
  if (v.ends_with("pt")) return d * 4 / 3;
  if (v.ends_with("pc")) return d * 16;
  return std::isfinite(d) ? d : fallback;
}

// Starts inside out, so the first point sets all four sides. rect() returns the default rectangle
// while no point has been added, which keeps the infinities out of later arithmetic.
struct Box {
  double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
  void add(double x, double y) {
    x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
  }
  Rect rect() const { return x1 >= x0 ? Rect{x0, y0, x1 - x0, y1 - y0} : Rect{}; }
};

// bends is the sum of the square roots of the curves' bends. A bend grows in step with the
// drawing, so scaling a path by 4 doubles the sum, and the cost at another size can be found
// without reading the path again.
struct PathScan {
  Rect box;
  std::uint64_t segments = 0;
  double bends = 0;
};

constexpr double PI = 3.14159265358979323846;

// √ of a curve's bend: the largest second difference of its control points.
double root_bend(double ax, double ay, double bx, double by, double cx, double cy, double dx, double dy) {
  // Evenly spaced control points on a line give 0. For (0,0), (0,4), (4,4), (4,0) the two
  // differences are (4,-4) and (-4,-4), both about 5.66 long, and the result is about 2.38.
  return std::sqrt(std::max(std::hypot(ax - 2 * bx + cx, ay - 2 * by + cy), std::hypot(bx - 2 * cx + dx, by - 2 * cy + dy)));
}

// An elliptical arc drawn as cubic curves of at most a quarter turn each: a curve of angle φ on a
// circle of radius r bends by less than r·φ²/5, so the arc's curves sum to sweep·√(r/5).
double arc_root_bends(double x0, double y0, double rx, double ry, double degrees, bool large, double x, double y) {
  rx = std::fabs(rx), ry = std::fabs(ry);
  if ((x0 == x && y0 == y) || rx == 0 || ry == 0) return 0;  // drawn as nothing, or as a line
  const double phi = degrees * PI / 180, c = std::cos(phi), sn = std::sin(phi);
  // The arc from (10,0) to (0,10) with both radii 10 shows the steps: the half chord is (5,-5), on
  // the unit circle (0.5,-0.5), so lambda is 0.5. Its root's arc sine is a quarter of pi, the
  // small sweep half of pi, and the result about 2.22.
  const double hx = (x0 - x) / 2, hy = (y0 - y) / 2;
  // The half chord on the unit circle the ellipse maps to; radii too small to reach are scaled up.
  const double ux = (c * hx + sn * hy) / rx, uy = (-sn * hx + c * hy) / ry;
  const double lambda = ux * ux + uy * uy;
  // A half turn is the starting assumption because it is exact when the radii are too small: once
  // scaled by the root of lambda, the chord has become a diameter.
  double r = std::max(rx, ry), sweep = PI;
  if (lambda >= 1) {
    r *= std::sqrt(lambda);
  } else {
    // The chord covers twice the angle of its half. The large flag picks the rest of the full
    // turn, so a small sweep of a quarter turn becomes three quarters.
    const double half = std::asin(std::sqrt(lambda));
    sweep = large ? 2 * PI - 2 * half : 2 * half;
  }
  return sweep * std::sqrt(r / 5);
}

// Every end and control point: the curves lie within their hull; arcs within their radii. Reading
// stops at the first fault, as drawing does.
PathScan scan_path(std::string_view d) {
  Box b;
  std::uint64_t segments = 0;
  double bends = 0;
  Numbers n(d);
  // The current point and the start of the current subpath. Both are kept in absolute coordinates,
  // whatever the case of the command.
  double cx = 0, cy = 0, sx = 0, sy = 0;
  // The last curve's second control point, reflected by a smooth curve that follows it.
  double kx = 0, ky = 0;
  // cmd is the command in force, 0 when none may be repeated. last is the previous segment's
  // command in upper case, which tells a smooth curve whether there is a control point to reflect.
  char cmd = 0, last = 0;
  while (!n.done()) {
    // When no letter follows, cmd stands and the numbers form another segment: "M0 0 L1 1 2 2"
    // counts three, one move and two lines.
    if (auto c = n.command()) cmd = *c;
    if (cmd == 0) break;
    const bool rel = g_ascii_islower(cmd);
    const char up = g_ascii_toupper(cmd);
    // Relative pairs are measured from the point where the segment began. The current point moves
    // only at the foot of the loop, so all the pairs of one curve share the same origin.
    const auto pt = [&](double& x, double& y) {
      const auto a = n.next();
      const auto bb = n.next();
      if (!a || !bb) return false;
      x = *a + (rel ? cx : 0), y = *bb + (rel ? cy : 0);
      return true;
    };
    double x = 0, y = 0;
    bool ok = true;
    switch (up) {
      case 'Z':
        // Closing returns to the subpath's start, which is already in the box, so the rest of the
        // loop is skipped. Clearing cmd makes a bare number after Z a fault that ends the reading,
        // and also keeps the loop from closing forever without consuming anything.
        cx = sx, cy = sy;
        cmd = 0;
        last = 'Z';
        ++segments;
        continue;
      case 'M':
      case 'L':
      case 'H':
      case 'V':
        if (up == 'H' || up == 'V') {
          auto v = n.next();
          if (!(ok = v.has_value())) break;
          x = up == 'H' ? *v + (rel ? cx : 0) : cx;
          y = up == 'V' ? *v + (rel ? cy : 0) : cy;
        } else if (!(ok = pt(x, y))) {
          break;
        }
        // A move sets the point that Z returns to. Further pairs after it are lines of the same
        // kind, relative after m and absolute after M.
        if (up == 'M') {
          sx = x, sy = y;
          cmd = rel ? 'l' : 'L';
        }
        break;
      case 'C':
      case 'S':
      case 'Q':
      case 'T': {
        // The coordinate pairs each curve carries: C has two control points and an end, S and Q
        // one control point and an end, T the end alone.
        const int pairs = up == 'C' ? 3 : up == 'T' ? 1 : 2;
        double px[3] = {}, py[3] = {};
        for (int k = 0; k < pairs && ok; ++k) {
          ok = pt(px[k], py[k]);
          // Control points join the box here. The last pair is the end point, which the common
          // code after the switch adds for every segment.
          if (ok && k + 1 < pairs) b.add(px[k], py[k]);
        }
        if (!ok) break;
        x = px[pairs - 1], y = py[pairs - 1];
        const bool cubic = up == 'C' || up == 'S';
        // Only a curve of the same family leaves a control point to reflect. After anything else
        // the first control point is the current point itself.
        const bool smooth = cubic ? (last == 'C' || last == 'S') : (last == 'Q' || last == 'T');
        double ax = cx, ay = cy;  // the first control point
        if (up == 'S' || up == 'T') {
          // Mirrors the previous control point through the current point: with (10,0) current and
          // (8,3) before it, the new one is (12,-3).
          if (smooth) ax = 2 * cx - kx, ay = 2 * cy - ky;
          b.add(ax, ay);
        } else {
          ax = px[0], ay = py[0];
        }
        if (cubic) {
          const double bx = px[pairs - 2], by = py[pairs - 2];
          bends += root_bend(cx, cy, ax, ay, bx, by, x, y);
          kx = bx, ky = by;
        } else {
          // As the cubic it is drawn as, a quadratic curve bends a third of its own second difference.
          bends += std::sqrt(std::hypot(cx - 2 * ax + x, cy - 2 * ay + y) / 3);
          // A chain of T commands reflects control points that were themselves reflected, so the
          // computed point is stored here and not one read from the text.
          kx = ax, ky = ay;
        }
        break;
      }
      case 'A': {
        // Separate declarators are evaluated from left to right, so the five values come in the
        // order of the text. Passing these reads as arguments of one call would lose that
        // guarantee. The flags need flag() because they may be glued to what follows.
        const auto rx = n.next(), ry = n.next(), rot = n.next(), f1 = n.flag(), f2 = n.flag();
        if (!(ok = rx && ry && rot && f1 && f2 && pt(x, y))) break;
        // No two points of an ellipse are further apart than its long axis, so twice the larger
        // radius on each side of the start holds an arc drawn at its given radii. A radius of 5 at
        // (10,10) gives a box from 0 to 20.
        const double r = std::max(std::fabs(*rx), std::fabs(*ry));
        b.add(cx - 2 * r, cy - 2 * r);
        b.add(cx + 2 * r, cy + 2 * r);
        bends += arc_root_bends(cx, cy, *rx, *ry, *rot, *f1 != 0, x, y);
        break;
      }
      default: ok = false;
    }
    // A faulty segment is dropped whole from the count, but the ones before it stay, so the
    // figures describe what is drawn up to the fault.
    if (!ok) break;
    if (b.x0 == INFINITY && up != 'M') b.add(cx, cy);
    b.add(x, y);
    cx = x, cy = y;
    last = up;
    ++segments;
  }
  // A coordinate past what a double holds bends without end.
  if (!(bends >= 0)) bends = INFINITY;
  return {b.rect(), segments, bends};
}

// Reads whole pairs only: "0,0 10,0 10" gives two points and the odd number is dropped. Straight
// lines do not bend, so bends keeps its 0.
PathScan scan_points(std::string_view s) {
  Box b;
  std::uint64_t points = 0;
  Numbers n(s);
  while (true) {
    const auto x = n.next(), y = n.next();
    if (!x || !y) break;
    b.add(*x, *y);
    ++points;
  }
  return {b.rect(), points};
}

// Base64 in attributes is often wrapped over lines, so white space is taken out first. The decoded
// length comes from GLib and not from a terminator, since image bytes may contain NUL. The buffer
// is GLib's to free.
std::optional<std::string> decode_base64(std::string_view b64) {
  std::string clean;
  clean.reserve(b64.size());
  for (char c : b64)
    if (!g_ascii_isspace(c)) clean.push_back(c);
  gsize n = 0;
  guchar* data = g_base64_decode(clean.c_str(), &n);
  if (!data) return std::nullopt;
  std::string out(reinterpret_cast<const char*>(data), n);
  g_free(data);
  return out;
}

std::string encode_base64(std::string_view bytes) {
  gchar* e = g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
  std::string out(e);
  g_free(e);
  return out;
}

// Reads width and height from the file header without decoding any pixels, so an oversized image
// is recognised cheaply. Returns nothing for other formats and for headers it cannot follow, and
// restrict_reference() then drops the image.
std::optional<std::pair<std::uint64_t, std::uint64_t>> raster_size(std::string_view b) {
  // The detour through unsigned char matters where char is signed: a byte of 0xFF would otherwise
  // become a huge number and spoil the shifts.
  const auto u8 = [&](std::size_t i) { return static_cast<std::uint64_t>(static_cast<unsigned char>(b[i])); };
  if (b.size() >= 24 && b.substr(0, 8) == "\x89PNG\r\n\x1a\n" && b.substr(12, 4) == "IHDR")
    return std::pair{u8(16) << 24 | u8(17) << 16 | u8(18) << 8 | u8(19), u8(20) << 24 | u8(21) << 16 | u8(22) << 8 | u8(23)};
  if (b.size() >= 4 && u8(0) == 0xFF && u8(1) == 0xD8) {
    std::size_t i = 2;
    // The bound keeps the furthest read, at i + 8, inside the data, even after a segment length
    // that jumps near or past the end.
    while (i + 9 < b.size()) {
      if (u8(i) != 0xFF) return std::nullopt;
      const std::uint64_t marker = u8(i + 1);
      const std::uint64_t len = u8(i + 2) << 8 | u8(i + 3);
      // These markers open a frame header, except C4, C8 and CC, which lie in the same range but
      // carry no picture size. The header stores height before width, hence the swapped order in
      // the pair.
      if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
        return std::pair{u8(i + 7) << 8 | u8(i + 8), u8(i + 5) << 8 | u8(i + 6)};
      // The stored length includes its own two bytes but not the two of the marker. A segment at 2
      // with length 16 is followed by one at 20.
      i += 2 + len;
    }
  }
  return std::nullopt;
}

struct DataUrl {
  std::string mime;
  std::string bytes;
};

// Splits at the first comma. The head is lowered and cut at its first semicolon, so
// "data:image/PNG;base64,..." gives "image/png". Base64 is recognised only as the last parameter;
// otherwise the payload is percent-decoded.
std::optional<DataUrl> data_url(std::string_view href) {
  href = trim(href);
  if (!starts_with_ci(href, "data:")) return std::nullopt;
  const std::size_t comma = href.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  std::string head(href.substr(5, comma - 5));
  for (char& c : head) c = g_ascii_tolower(c);
  const bool base64 = head.ends_with(";base64");
  DataUrl out{head.substr(0, head.find(';')), {}};
  const std::string_view payload = href.substr(comma + 1);
  if (base64) {
    auto d = decode_base64(payload);
    if (!d) return std::nullopt;
    out.bytes = std::move(*d);
  } else {
    // GLib returns null for a malformed escape or an escaped NUL, which is treated as no data URL
    // at all. The string it returns is owned here.
    gchar* u = g_uri_unescape_segment(payload.data(), payload.data() + payload.size(), nullptr);
    if (!u) return std::nullopt;
    out.bytes = u;
    g_free(u);
  }
  return out;
}

// ---- Font sizes ----

// The size a font-size value gives: in user units, or as a share of the parent's size (em, ex, %,
// larger, smaller). None for inherit and for what this reader does not know, which take the
// parent's size.
struct FontSize {
  double value = 16;
  bool relative = false;
};

constexpr double MEDIUM_FONT = 16;

// Turns "12pt" into a fixed 16, "1.5em" into the share 1.5 and "50%" into 0.5. Negative values and
// unknown units give nothing, which callers take as inheriting. A very large number may come out
// infinite; font_size_pin() caps it when writing.
std::optional<FontSize> read_font_size(std::string_view text, bool needs_unit = false) {
  text = trim(text);
  std::string v(text);
  for (char& c : v) c = g_ascii_tolower(c);
  constexpr std::pair<std::string_view, double> KEYWORDS[] = {
      {"xx-small", 9}, {"x-small", 10}, {"small", 13},    {"medium", 16},  {"large", 18},
      {"x-large", 24}, {"xx-large", 32}, {"xxx-large", 48}, {"initial", 16}};
  for (const auto& [word, size] : KEYWORDS)
    if (v == word) return FontSize{size, false};
  if (v == "larger") return FontSize{1.2, true};
  if (v == "smaller") return FontSize{1 / 1.2, true};
  char* end = nullptr;
  const double d = g_ascii_strtod(v.c_str(), &end);
  // An unmoved end pointer means there was no number. strtod also accepts "nan", which passes the
  // test for negative values and so needs its own.
  if (end == v.c_str() || std::isnan(d) || d < 0) return std::nullopt;
  const std::string_view unit(end);
  if (unit.empty() && needs_unit && d != 0) return std::nullopt;  // a weight, in the shorthand
  if (unit.empty() || unit == "px") return FontSize{d, false};
  if (unit == "em") return FontSize{d, true};
  // The true widths depend on the font, which is not known here, so both units count as half the
  // font size.
  if (unit == "ex" || unit == "ch") return FontSize{d / 2, true};
  if (unit == "%") return FontSize{d / 100, true};
  constexpr std::pair<std::string_view, double> UNITS[] = {{"rem", 16},         {"pt", 4.0 / 3}, {"pc", 16},
                                                           {"in", 96},          {"cm", 96 / 2.54}, {"mm", 96 / 25.4},
                                                           {"q", 96 / 101.6}};
  for (const auto& [name, factor] : UNITS)
    if (unit == name) return FontSize{d * factor, false};
  return std::nullopt;
}

// The size in the font shorthand: the first word before the family names that reads as a size.
std::optional<FontSize> shorthand_font_size(std::string_view font) {
  // In "bold 12px/1.5 serif" the word "bold" is no size, and "12px/1.5" is cut at the slash and
  // gives 12. In "700 12px serif" the 700 is passed over because a bare number other than 0 needs
  // a unit here.
  std::size_t i = 0;
  while (i < font.size()) {
    while (i < font.size() && g_ascii_isspace(font[i])) ++i;
    std::size_t j = i;
    while (j < font.size() && !g_ascii_isspace(font[j])) ++j;
    const std::string_view word = font.substr(i, j - i);
    // A comma or a quote marks the start of the family names. Stopping there keeps part of a
    // family name from being taken for a size.
    if (word.find_first_of(",'\"") != std::string_view::npos) break;
    if (auto size = read_font_size(word.substr(0, word.find('/')), true)) return size;
    i = j;
  }
  return std::nullopt;
}

// An element's own font size: its font-size, else the size of its font shorthand.
std::optional<FontSize> own_font_size(const paths::ComputedStyle& own) {
  // An unreadable font-size, "inherit" among them, does not end the search: the shorthand is still
  // tried after it.
  if (const auto it = own.find("font-size"); it != own.end())
    if (auto size = read_font_size(it->second)) return size;
  if (const auto it = own.find("font"); it != own.end()) return shorthand_font_size(it->second);
  return std::nullopt;
}

// Expects a style whose font-size was already written as a plain number by style_of() or
// inherited_font_size(). A style without one stands for the top of the document and gives 16.
double settled_font_size(const paths::ComputedStyle& style) {
  const auto it = style.find("font-size");
  if (it == style.end()) return MEDIUM_FONT;
  return g_ascii_strtod(it->second.c_str(), nullptr);
}

// The characters of a text that draw a glyph: every one but white space.
double glyphs_in(std::string_view text) {
  // Continuation bytes of UTF-8 start with the bits 10 and are passed over, so a character of
  // several bytes counts once. An accented letter of two bytes, a space and a "b" make four bytes
  // and two glyphs.
  double n = 0;
  for (const char c : text)
    if ((static_cast<unsigned char>(c) & 0xC0U) != 0x80U && c != ' ' && c != '\t' && c != '\n' && c != '\r') ++n;
  return n;
}

// A style attribute that ends with `declarations`, which win over the element's style sheets.
void pin_style(pugi::xml_node e, std::string_view declarations) {
  // Appending puts the new declarations last, and among important declarations in one style
  // attribute the last wins. The added semicolon closes whatever the attribute held. Calls
  // accumulate, so a later pin of the same property overrides an earlier one.
  pugi::xml_attribute style = paths::first_attribute(e, "style");
  if (!style) style = e.append_attribute("style");
  style.set_value((std::string(style.value()) + ";" + std::string(declarations)).c_str());
}

// The largest font size is written as a plain number the renderer reads.
std::string font_size_pin(const FontSize& size) {
  // An infinite size would be printed as "inf", which is no CSS number. The cap keeps the output
  // readable to the renderer while still being enormous.
  const double v = std::min(size.value, 1e30);
  return size.relative ? fmt::format("font-size:{}% !important", v * 100) : fmt::format("font-size:{}px !important", v);
}

// Edits doc in place and keeps references to everything it is given, so all four arguments must
// outlive it. Its caches and id index describe one document, so each document gets its own
// Builder.
class Builder {
 public:
  Builder(pugi::xml_document& doc, const ParseLimits& limits, const ParserOptions& options,
          const std::vector<paths::CssRule>& rules)
      : doc_(doc), limits_(limits), options_(options), rules_(rules) {}

  std::expected<Tree, Error> run();

 private:
  void rewrite();
  void restrict_reference(pugi::xml_node e, pugi::xml_attribute href);
  void build_children(pugi::xml_node e, const paths::ComputedStyle& style, Group& into);
  void build(pugi::xml_node e, const paths::ComputedStyle& parent, std::vector<Node>& out);
  void decorate(Group& g, pugi::xml_node e, const paths::ComputedStyle& style, const Rect& bbox);
  std::shared_ptr<Group> content_of(pugi::xml_node e);
  std::shared_ptr<ClipPath> clip_of(pugi::xml_node e, int depth);
  std::shared_ptr<Mask> mask_of(pugi::xml_node e, int depth);
  std::shared_ptr<Filter> filter_of(pugi::xml_node e, const Rect& bbox);
  std::optional<Pattern> pattern_of(std::string_view value, const Rect& bbox);
  pugi::xml_node target(std::string_view url_value);
  pugi::xml_node href_target(pugi::xml_node e);
  // The element's style under its parent's, with the font size settled in user units (its own
  // font-size or font shorthand, over the parent's size), so that children inherit a number.
  paths::ComputedStyle style_of(pugi::xml_node e, const paths::ComputedStyle& parent) {
    paths::ComputedStyle style = paths::computed_style(e, parent, rules_, GUARD_PROPERTIES, counter_);
    const double inherited = settled_font_size(parent);
    double size = inherited;
    // The computed style may carry the parent's size along. A text equal to the parent's is
    // therefore not counted as declared, which lets a font shorthand on this element decide; if
    // the same number really was declared, the size comes out the same.
    const auto own = style.find("font-size");
    const auto given = parent.find("font-size");
    paths::ComputedStyle declared;
    if (own != style.end() && (given == parent.end() || own->second != given->second))
      declared["font-size"] = own->second;
    if (const auto font = style.find("font"); font != style.end()) declared["font"] = font->second;
    if (const auto read = own_font_size(declared)) size = read->relative ? inherited * read->value : read->value;
    // The shorthand has been folded into the number. Left in place it could reach the children,
    // who would read it as their own and lose a size set between.
    style.erase("font");
    style["font-size"] = fmt::format("{}", size);
    return style;
  }
  // The font size the element inherits where it stands in the document, for definitions built
  // apart from their place.
  paths::ComputedStyle inherited_font_size(pugi::xml_node e);
  std::shared_ptr<Text> text_of(pugi::xml_node e, const paths::ComputedStyle& style, const Transform& own);
  struct TextRecord;
  void measure_glyphs(pugi::xml_node e, bool fixed, double size, TextRecord& into);
  // Has to be called before a node is added. The flag stays set once raised, which makes the loops
  // wind down at every level of the recursion, and run() reports it in the tree.
  bool count() {
    if (++built_ >= MAX_BUILT) overflow_ = true;
    return !overflow_;
  }

  pugi::xml_document& doc_;
  const ParseLimits& limits_;
  const ParserOptions& options_;
  // The keys are views of the id attributes inside doc_, so nothing may change or remove those
  // attributes while the Builder lives. The rewriting touches only href and style.
  std::unordered_map<std::string_view, pugi::xml_node> ids_;
  const std::vector<paths::CssRule>& rules_;  // read once, by the preflight
  // Selector work adds up over the whole build and not per element, because computed_style() holds
  // one document to one budget.
  std::uint64_t counter_ = 0;
  std::uint64_t built_ = 0;
  bool overflow_ = false;
  // Elements whose content is being built at this moment. Each one is erased when its build
  // returns, so the same element can be used many times side by side but not inside itself.
  std::unordered_set<pugi::xml_node_struct*> active_;
  // Clips and masks being linked. It has to be separate from active_: clip_of() enters the element
  // here and then calls content_of() for the same element, which would take it for a cycle if both
  // used one set.
  std::unordered_set<pugi::xml_node_struct*> linking_;
  std::unordered_map<pugi::xml_node_struct*, std::shared_ptr<const Tree>> images_;
  std::unordered_map<pugi::xml_node_struct*, std::shared_ptr<Group>> contents_;
  std::unordered_map<pugi::xml_node_struct*, std::shared_ptr<ClipPath>> clips_;
  std::unordered_map<pugi::xml_node_struct*, std::shared_ptr<Mask>> masks_;
  // The key holds the inherited style as text beside the target, since the same element used under
  // another fill or font size builds different content.
  std::map<std::pair<pugi::xml_node_struct*, std::string>, std::shared_ptr<Group>> uses_;
  // Each text element's glyphs, measured once, with the size cell its uses share.
  struct TextRecord {
    Glyphs glyphs;
    // One cell shared by all copies of the glyph record. When a later use raises the size, texts
    // already placed in the tree see the larger value too.
    std::shared_ptr<double> em;
    Box origins;  // where its runs start, in its own space
    // Sizes that follow the text's own are kept as multiples of it, those given in absolute units
    // separately below, so one measurement serves uses at different sizes.
    double largest = 1;  // the largest run as a share of its size
    double largest_fixed = 0;
  };
  std::unordered_map<pugi::xml_node_struct*, TextRecord> texts_;
};

// The first id that exists wins: in "url(#a) url(#b)" with only b defined, the result is b.
// Without a match the node is null.
pugi::xml_node Builder::target(std::string_view value) {
  for (const std::string& id : paths::url_ids(value))
    if (const auto it = ids_.find(id); it != ids_.end()) return it->second;
  return {};
}

// Local names are compared, so href and xlink:href both count. An attribute that points nowhere is
// skipped and the next one tried.
pugi::xml_node Builder::href_target(pugi::xml_node e) {
  for (pugi::xml_attribute a = e.first_attribute(); a; a = a.next_attribute()) {
    if (paths::local_name(a.name()) != "href") continue;
    const std::string_view v = trim(a.value());
    if (!v.starts_with('#')) continue;
    if (const auto it = ids_.find(v.substr(1)); it != ids_.end()) return it->second;
  }
  return {};
}

// Keeps references inside the document, plain links and embedded images that pass their checks.
// Each failed check falls through to the last line, which removes the attribute, so an unknown
// kind of reference is removed by default.
void Builder::restrict_reference(pugi::xml_node e, pugi::xml_attribute href) {
  const std::string_view v = trim(href.value());
  if (v.starts_with('#')) return;
  const std::string_view name = paths::local_name(e.name());
  if (name == "a") return;  // a link, never loaded
  if (name == "image") {
    if (auto data = data_url(v)) {
      if (data->mime == "image/svg+xml" && options_.image_depth > 0) {
        // The embedded drawing goes through the full parse under the same limits with one image
        // level fewer, which is what ends the recursion. The caller's style sheet is meant for the
        // outer document and is not passed on.
        ParserOptions inner = options_;
        inner.image_depth -= 1;
        inner.style_sheet.clear();
        if (auto sub = parse(data->bytes, limits_, inner)) {
          // The attribute receives the rewritten inner document, so the renderer sees the checked
          // copy and not the bytes as delivered. The parsed tree is stored under the node for
          // build(), which saves a second parse.
          href.set_value(("data:image/svg+xml;base64," + encode_base64(sub->document)).c_str());
          images_[e.internal_object()] = std::make_shared<const Tree>(std::move(*sub));
          return;
        }
      } else if (data->mime == "image/png" || data->mime == "image/jpeg" || data->mime == "image/jpg") {
        const auto size = raster_size(data->bytes);
        // The pixel limit is divided by the height instead of multiplying the sides, which cannot
        // overflow. The zero tests must come first because they guard that division. With
        // 16,777,216 pixels allowed and a height of 4,096, widths up to 4,096 pass.
        if (data->bytes.size() <= options_.max_image_bytes && size && size->first > 0 && size->second > 0 &&
            size->first <= options_.max_image_pixels / size->second)
          return;
      }
    }
  }
  e.remove_attribute(href);
}

void Builder::rewrite() {
  // Declarations hiding inside the text never reach the renderer.
  for (pugi::xml_node n = doc_.first_child(); n;) {
    // Read before the removal, since a removed node can no longer lead to its sibling.
    const pugi::xml_node next = n.next_sibling();
    if (n.type() == pugi::node_doctype) doc_.remove_child(n);
    n = next;
  }
  bool sheets_name_elements = false;
  std::vector<pugi::xml_node> elements;
  for (const pugi::xpath_node& x : doc_.select_nodes("//*")) elements.push_back(x.node());
  for (pugi::xml_node e : elements) {
    if (paths::local_name(e.name()) == "style")
      if (const auto sheet = paths::sheet_text(e); sheet && paths::mentions_url(*sheet)) sheets_name_elements = true;
    // The attributes are collected first because restrict_reference() may remove the one being
    // visited, which would break a walk along the list.
    std::vector<pugi::xml_attribute> hrefs;
    for (pugi::xml_attribute a = e.first_attribute(); a; a = a.next_attribute())
      if (paths::local_name(a.name()) == "href") hrefs.push_back(a);
    for (const pugi::xml_attribute a : hrefs) restrict_reference(e, a);
  }
  if (!sheets_name_elements) return;
  // The renderer's selector matching may differ from ours: every property that can name an element
  // is pinned on the element itself to what the checks measured.
  std::uint64_t counter = 0;
  for (pugi::xml_node e : elements) {
    // An empty parent style makes the result hold what the element itself is given, so inherited
    // values can be told apart and pinned as "inherit".
    const paths::ComputedStyle own = paths::computed_style(e, {}, rules_, MARKERS, counter);
    std::string pinned;
    for (std::string_view p : REFERENCE_PROPERTIES) {
      const auto it = own.find(std::string(p));
      std::string value;
      if (it != own.end()) value = it->second;
      else value = (p == "clip-path" || p == "mask" || p == "filter") ? "none" : "inherit";
      pinned += std::string(p) + ":" + value + " !important;";
    }
    pin_style(e, pinned);
  }
}

// A definition reached again while its own content is being built is a cycle: the renderer draws
// nothing through it, and the model holds no link that would loop.
std::shared_ptr<Group> Builder::content_of(pugi::xml_node e) {
  // Tested before the cache, and the cache is filled only once the build is complete, so a
  // half-built group is not handed out. Callers have to accept the null this returns inside a
  // cycle.
  if (active_.contains(e.internal_object())) return nullptr;
  if (const auto it = contents_.find(e.internal_object()); it != contents_.end()) return it->second;
  auto g = std::make_shared<Group>();
  active_.insert(e.internal_object());
  // The font size comes from where the definition stands and not from the element that refers to
  // it. That is what allows one cached group to serve all references.
  build_children(e, style_of(e, inherited_font_size(e)), *g);
  active_.erase(e.internal_object());
  contents_[e.internal_object()] = g;
  return g;
}

// Relative sizes multiply from the outside in, so the ancestors are collected upwards and then
// applied from the root down. Under a root of 10px and a group of 2em the result is 20. For the
// root element itself the style stays empty, which reads as 16.
paths::ComputedStyle Builder::inherited_font_size(pugi::xml_node e) {
  std::vector<pugi::xml_node> chain;
  for (pugi::xml_node a = e.parent(); a && a.type() == pugi::node_element; a = a.parent()) chain.push_back(a);
  paths::ComputedStyle style;
  for (auto a = chain.rbegin(); a != chain.rend(); ++a) {
    const double size = style.empty() ? MEDIUM_FONT : settled_font_size(style);
    double next = size;
    if (const auto own = own_font_size(paths::computed_style(*a, {}, rules_, GUARD_PROPERTIES, counter_)))
      next = own->relative ? size * own->value : own->value;
    style["font-size"] = fmt::format("{}", next);
  }
  return style;
}

// A text's glyphs, measured once per element: every use draws the same characters, at the size
// the element is pinned to in the rewritten document (the largest any use gives it), and each run
// inside it at a size pinned as the model read it. So the renderer draws what was counted, whatever
// its own reading of the style sheets and the font shorthand.
std::shared_ptr<Text> Builder::text_of(pugi::xml_node e, const paths::ComputedStyle& style, const Transform& own) {
  const double size = settled_font_size(style);
  // Only the first visit measures. Later uses find the record and do no more than raise the size.
  auto [at, fresh] = texts_.try_emplace(e.internal_object());
  TextRecord& r = at->second;
  if (fresh) {
    r.em = std::make_shared<double>(0);
    r.glyphs.em = r.em;
    r.origins.add(length(e, "x", 0), length(e, "y", 0));
    // Measuring starts from the share 1 and not from a size in units, so the figures hold for
    // whatever size a use gives the text.
    measure_glyphs(e, false, 1, r);
  }
  *r.em = std::max(*r.em, size);

  auto text = std::make_shared<Text>();
  text->transform = own;
  text->glyphs = r.glyphs;
  // Glyph extents are the renderer's; a generous box from the largest size and the glyph count.
  const double big = std::max({r.largest * size, r.largest_fixed, 1.0});
  const Rect o = r.origins.rect();
  Path box;
  // At size 10, three glyphs starting at (0,50) give x -10, y 30, width 50 and height 40. The two
  // extra glyph widths cover the margin on either side, and the height reaches two sizes above the
  // baseline and two below.
  box.bbox = {o.x - big, o.y - 2 * big, o.width + (r.glyphs.count + 2) * big, o.height + 4 * big};
  text->flattened.children.push_back(box);
  text->flattened.layer_bbox = box.bbox;
  decorate(text->flattened, e, style, box.bbox);
  return text;
}

// While fixed is false, size is a multiple of the text's own size; once a run names an absolute
// size, it is in user units for everything inside. A run of 10px holding one of 2em makes the
// inner one fixed at 20.
void Builder::measure_glyphs(pugi::xml_node e, bool fixed, double size, TextRecord& into) {
  for (pugi::xml_node c = e.first_child(); c; c = c.next_sibling()) {
    if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) {
      const double n = glyphs_in(c.value());
      // The bends of a glyph's curves grow with its size and their roots with the root of the
      // size. Fixed runs are therefore summed with their true size, the others with their share,
      // to be multiplied by the root of the text's size later.
      into.glyphs.count += n;
      (fixed ? into.glyphs.bends : into.glyphs.em_bends) += n * std::sqrt(size);
      continue;
    }
    if (c.type() != pugi::node_element) continue;
    const std::string_view name = paths::local_name(c.name());
    // The renderer draws none of their characters; a text inside a text is not drawn either.
    if (name == "title" || name == "desc" || name == "metadata" || name == "text") continue;
    const auto read = own_font_size(paths::computed_style(c, {}, rules_, GUARD_PROPERTIES, counter_));
    bool inner_fixed = fixed;
    double inner = size;
    if (read) {
      inner_fixed = fixed || !read->relative;
      inner = read->relative ? size * read->value : read->value;
      pin_style(c, font_size_pin(*read));
    } else {
      // Without this pin a style sheet that the renderer matches differently could give the run a
      // size that was not counted.
      pin_style(c, "font-size:inherit !important");
    }
    if (inner_fixed) into.largest_fixed = std::max(into.largest_fixed, inner);
    else into.largest = std::max(into.largest, inner);
    if (c.attribute("x") || c.attribute("y")) into.origins.add(length(c, "x", 0), length(c, "y", 0));
    measure_glyphs(c, inner_fixed, inner, into);
  }
}

std::shared_ptr<ClipPath> Builder::clip_of(pugi::xml_node e, int depth) {
  if (const auto it = clips_.find(e.internal_object()); it != clips_.end()) return it->second;
  // Null means this clip is already being linked further up, either along a chain of clips or
  // through its own content, whose elements reach here again by way of decorate().
  if (!linking_.insert(e.internal_object()).second) return nullptr;
  auto c = std::make_shared<ClipPath>();
  c->content = content_of(e);
  // Bounds the recursion along a straight chain of clips that clip each other. The count restarts
  // at 0 when decorate() begins a new chain.
  if (depth < 64) {
    const paths::ComputedStyle s = style_of(e, {});
    if (const auto it = s.find("clip-path"); it != s.end())
      if (const pugi::xml_node t = target(it->second); t && paths::local_name(t.name()) == "clipPath")
        c->clip = clip_of(t, depth + 1);
  }
  linking_.erase(e.internal_object());
  clips_[e.internal_object()] = c;
  return c;
}

// Works as clip_of() does and shares its linking_ set, so a cycle that alternates between masks
// and clips is caught as well.
std::shared_ptr<Mask> Builder::mask_of(pugi::xml_node e, int depth) {
  if (const auto it = masks_.find(e.internal_object()); it != masks_.end()) return it->second;
  if (!linking_.insert(e.internal_object()).second) return nullptr;
  auto m = std::make_shared<Mask>();
  m->content = content_of(e);
  if (depth < 64) {
    const paths::ComputedStyle s = style_of(e, {});
    if (const auto it = s.find("mask"); it != s.end())
      if (const pugi::xml_node t = target(it->second); t && paths::local_name(t.name()) == "mask")
        m->mask = mask_of(t, depth + 1);
  }
  linking_.erase(e.internal_object());
  masks_[e.internal_object()] = m;
  return m;
}

// Built anew for each reference and not cached, because the region depends on the box of the
// element that is filtered.
std::shared_ptr<Filter> Builder::filter_of(pugi::xml_node e, const Rect& bbox) {
  auto f = std::make_shared<Filter>();
  const bool user = std::string_view(e.attribute("filterUnits").value()) == "userSpaceOnUse";
  if (user) {
    f->region = {length(e, "x", bbox.x - bbox.width / 10), length(e, "y", bbox.y - bbox.height / 10),
                 length(e, "width", bbox.width * 1.2), length(e, "height", bbox.height * 1.2)};
  } else {
    // In bounding-box units "10%" and "0.1" mean the same. A filter without attributes on a box of
    // 100 by 50 at the origin covers -10, -5, 120, 60: a tenth more on each side.
    const auto frac = [&](const char* name, double fallback) {
      const std::string_view v = trim(e.attribute(name).value());
      if (v.empty()) return fallback;
      const double d = g_ascii_strtod(std::string(v).c_str(), nullptr);
      return v.ends_with('%') ? d / 100 : d;
    };
    f->region = {bbox.x + frac("x", -0.1) * bbox.width, bbox.y + frac("y", -0.1) * bbox.height,
                 frac("width", 1.2) * bbox.width, frac("height", 1.2) * bbox.height};
  }
  for (pugi::xml_node p = e.first_child(); p; p = p.next_sibling()) {
    if (p.type() != pugi::node_element) continue;
    const std::string_view name = paths::local_name(p.name());
    // Other children, such as descriptions, are no filter steps. An fe element that the chain
    // below does not know still adds a primitive of the default kind, so it is counted.
    if (!name.starts_with("fe")) continue;
    Primitive prim;
    std::vector<double> nums;
    // Refills the shared list nums, so each branch must use its numbers before reading another
    // attribute.
    const auto read = [&](const char* attr) {
      nums.clear();
      Numbers n(p.attribute(attr).value());
      while (auto v = n.next()) nums.push_back(*v);
    };
    if (name == "feBlend") prim.kind = PrimitiveKind::Blend;
    else if (name == "feComposite") prim.kind = PrimitiveKind::Composite;
    else if (name == "feDisplacementMap") prim.kind = PrimitiveKind::DisplacementMap;
    else if (name == "feDropShadow") prim.kind = PrimitiveKind::DropShadow;
    else if (name == "feGaussianBlur") {
      prim.kind = PrimitiveKind::GaussianBlur;
      read("stdDeviation");
      prim.rx = nums.empty() ? 0 : nums[0];
      prim.ry = nums.size() > 1 ? nums[1] : prim.rx;
    } else if (name == "feTile") {
      prim.kind = PrimitiveKind::Tile;
      prim.source_graphic = std::string_view(p.attribute("in").value()) == "SourceGraphic";
    } else if (name == "feMorphology") {
      prim.kind = PrimitiveKind::Morphology;
      read("radius");
      prim.rx = nums.empty() ? 0 : nums[0];
      prim.ry = nums.size() > 1 ? nums[1] : prim.rx;
    } else if (name == "feConvolveMatrix") {
      prim.kind = PrimitiveKind::ConvolveMatrix;
      read("order");
      // One number serves both directions and none means 3 by 3: "5" gives 5 by 5. The cap comes
      // before the cast because converting a double beyond the integer's range is undefined; zero
      // and negative values become 0.
      const double c = nums.empty() ? 3 : nums[0], r = nums.size() > 1 ? nums[1] : c;
      prim.columns = c > 0 ? static_cast<std::uint64_t>(std::min(c, 1e9)) : 0;
      prim.rows = r > 0 ? static_cast<std::uint64_t>(std::min(r, 1e9)) : 0;
    } else if (name == "feTurbulence") {
      prim.kind = PrimitiveKind::Turbulence;
      read("numOctaves");
      const double o = nums.empty() ? 1 : nums[0];
      prim.octaves = o > 0 ? static_cast<std::uint64_t>(std::min(o, 1e9)) : 0;
    } else if (name == "feImage") {
      prim.kind = PrimitiveKind::Image;
      if (const pugi::xml_node t = href_target(p)) {
        auto g = std::make_shared<Group>();
        // The group is counted itself. If the target is already being built the group stays empty,
        // which ends a cycle of images that show their own surroundings.
        if (count() && !active_.contains(t.internal_object())) {
          active_.insert(t.internal_object());
          build(t, {}, g->children);
          active_.erase(t.internal_object());
        }
        prim.image = g;
      }
    }
    f->primitives.push_back(std::move(prim));
  }
  return f;
}

std::optional<Pattern> Builder::pattern_of(std::string_view value, const Rect& bbox) {
  const pugi::xml_node t = target(value);
  if (!t || paths::local_name(t.name()) != "pattern") return std::nullopt;
  Pattern p;
  const bool user = std::string_view(t.attribute("patternUnits").value()) == "userSpaceOnUse";
  const double w = length(t, "width", 0, 1), h = length(t, "height", 0, 1);
  p.rect = user ? Rect{length(t, "x", 0), length(t, "y", 0), w, h}
                : Rect{bbox.x + length(t, "x", 0, 1) * bbox.width, bbox.y + length(t, "y", 0, 1) * bbox.height,
                       (t.attribute("width").value()[0] ? w : 0) * (user ? 1 : bbox.width),
                       (t.attribute("height").value()[0] ? h : 0) * (user ? 1 : bbox.height)};
  // Here each side is a share of the painted element's box, and the rectangle set above is
  // replaced. A width of "0.25" or "25%" on a box 80 wide gives 20, and a missing attribute gives
  // 0.
  if (!user) {
    const auto frac = [&](const char* name) {
      const std::string_view v = trim(t.attribute(name).value());
      const double d = g_ascii_strtod(std::string(v).c_str(), nullptr);
      return v.ends_with('%') ? d / 100 : d;
    };
    p.rect = {bbox.x + frac("x") * bbox.width, bbox.y + frac("y") * bbox.height, frac("width") * bbox.width,
              frac("height") * bbox.height};
  }
  p.transform = parse_transform(t.attribute("patternTransform").value());
  // The tile's size and transform stay those of the pattern named, only the children come from
  // further along the links. The hop limit ends a circle of empty patterns.
  pugi::xml_node source = t;
  // A pattern without children takes those of the pattern it refers to.
  for (int hops = 0; hops < 32 && !source.find_child([](pugi::xml_node c) { return c.type() == pugi::node_element; });
       ++hops) {
    const pugi::xml_node next = href_target(source);
    if (!next || paths::local_name(next.name()) != "pattern") break;
    source = next;
  }
  p.content = content_of(source);
  if (!p.content) return std::nullopt;
  return p;
}

// bbox must be final when this is called: filter regions are computed from it. References count
// only when the target is of the fitting element type, so a mask that points to a clip path is
// ignored.
void Builder::decorate(Group& g, pugi::xml_node e, const paths::ComputedStyle& style, const Rect& bbox) {
  const std::string_view opacity = trim(e.attribute("opacity").value());
  if (!opacity.empty()) g.opacity = g_ascii_strtod(std::string(opacity).c_str(), nullptr);
  const std::string_view inline_style = paths::first_attribute(e, "style").value();
  if (inline_style.find("opacity") != std::string_view::npos || inline_style.find("mix-blend-mode") != std::string_view::npos ||
      inline_style.find("isolation") != std::string_view::npos)
    g.isolate = true;  // read loosely: a layer is counted whenever one may be made
  if (const char* m = e.attribute("mix-blend-mode").value(); *m && std::string_view(m) != "normal") g.blend = true;
  if (std::string_view(e.attribute("isolation").value()) == "isolate") g.isolate = true;
  if (const auto it = style.find("clip-path"); it != style.end())
    if (const pugi::xml_node t = target(it->second); t && paths::local_name(t.name()) == "clipPath") g.clip = clip_of(t, 0);
  if (const auto it = style.find("mask"); it != style.end())
    if (const pugi::xml_node t = target(it->second); t && paths::local_name(t.name()) == "mask") g.mask = mask_of(t, 0);
  if (const auto it = style.find("filter"); it != style.end()) {
    for (const std::string& id : paths::url_ids(it->second)) {
      const auto t = ids_.find(id);
      if (t == ids_.end() || paths::local_name(t->second.name()) != "filter") continue;
      g.filters.push_back(filter_of(t->second, bbox));
    }
  }
  g.layer_bbox = bbox;
  // A filter may paint outside the shape, so the layer has to cover its region as well. A parent's
  // box is summed from these layer boxes and grows with them.
  for (const auto& f : g.filters) g.layer_bbox = g.layer_bbox.united(f->region);
}

// Gives the box in the parent's space. The stored boxes are in the node's own space, so each one
// is carried through the node's transform.
Rect node_box(const Node& n) {
  if (const auto* g = std::get_if<std::shared_ptr<Group>>(&n)) return (*g)->layer_bbox.map((*g)->transform);
  if (const auto* p = std::get_if<Path>(&n)) return p->bbox.map(p->transform);
  if (const auto* i = std::get_if<Image>(&n)) return i->bbox.map(i->transform);
  const Text& t = *std::get<std::shared_ptr<Text>>(n);
  return t.flattened.layer_bbox.map(t.transform);
}

// The box is summed after all the children are built, as it depends on their finished layers. The
// loop ends early once the node limit is reached.
void Builder::build_children(pugi::xml_node e, const paths::ComputedStyle& style, Group& into) {
  for (pugi::xml_node c = e.first_child(); c && !overflow_; c = c.next_sibling())
    if (c.type() == pugi::node_element) build(c, style, into.children);
  Rect box;
  for (const Node& n : into.children) box = box.united(node_box(n));
  into.layer_bbox = box;
}

void Builder::build(pugi::xml_node e, const paths::ComputedStyle& parent, std::vector<Node>& out) {
  if (!count()) return;
  const paths::ComputedStyle style = style_of(e, parent);
  // Drops the element with everything inside it. Visibility is handled further down instead,
  // because a hidden shape keeps its place in the tree.
  if (const auto it = style.find("display"); it != style.end() && trim(it->second) == "none") return;
  const std::string_view name = paths::local_name(e.name());
  const Transform own = parse_transform(e.attribute("transform").value());

  auto group = std::make_shared<Group>();
  group->transform = own;
  if (name == "g" || name == "a" || name == "switch" || name == "svg" || name == "symbol") {
    if (name == "svg" || name == "symbol") {
      Numbers vb(e.attribute("viewBox").value());
      std::vector<double> v;
      while (auto x = vb.next()) v.push_back(*x);
      const double w = length(e, "width", v.size() == 4 ? v[2] : 0), h = length(e, "height", v.size() == 4 ? v[3] : 0);
      Transform t = Transform::translate(length(e, "x", 0), length(e, "y", 0));
      if (v.size() == 4 && v[2] > 0 && v[3] > 0) {
        // The smaller ratio fits the whole view box into the viewport: "0 0 10 10" shown at 20 by
        // 40 is scaled by 2. The view's corner goes to the origin first, so that the scaling does
        // not shift it.
        const double s = std::min(w / v[2], h / v[3]);
        t = Transform::translate(-v[0], -v[1]).then(Transform::scale(s, s)).then(t);
      }
      group->transform = t.then(own);
    }
    build_children(e, style, *group);
  } else if (name == "use") {
    const pugi::xml_node t = href_target(e);
    // A use inside its own target would never end, so it draws nothing.
    if (!t || active_.contains(t.internal_object())) return;
    group->transform = Transform::translate(length(e, "x", 0), length(e, "y", 0)).then(own);
    // Instances that inherit the same style share one content; the walk still visits each use.
    std::string key;
    // The style is a sorted map, so equal styles give the same text whatever order their
    // properties were declared in.
    for (const auto& [k, v] : style) key += k + ":" + v + ";";
    // Nested uses add entries while this one is being filled. References into a std::map stay
    // valid then, which the code below depends on.
    auto& shared = uses_[{t.internal_object(), key}];
    if (!shared) {
      shared = std::make_shared<Group>();
      active_.insert(t.internal_object());
      build(t, style, shared->children);
      active_.erase(t.internal_object());
      Rect box;
      for (const Node& n : shared->children) box = box.united(node_box(n));
      shared->layer_bbox = box;
    }
    // The shared content sits inside a group that belongs to this use alone, since position,
    // opacity and clip differ from one use to the next.
    group->children.push_back(shared);
    group->layer_bbox = shared->layer_bbox;
  } else if (name == "rect" || name == "circle" || name == "ellipse" || name == "line" || name == "polyline" ||
             name == "polygon" || name == "path" || name == "text" || name == "image") {
    Rect box;
    std::uint64_t segments = 0;
    double bends = 0;
    // A full turn of arcs, drawn as four quarter curves.
    const auto round_bends = [](double r) { return r > 0 ? 2 * PI * std::sqrt(r / 5) : 0; };
    if (name == "rect" || name == "image") {
      box = {length(e, "x", 0), length(e, "y", 0), length(e, "width", 0), length(e, "height", 0)};
      if (name == "rect" && (e.attribute("rx") || e.attribute("ry"))) {
        // A missing radius takes the other's value, and each is capped at half its side. A
        // rectangle of 100 by 40 with rx 30 gives 30 and 20, and the larger one is used for all
        // four corners.
        const double rx = std::fabs(length(e, "rx", length(e, "ry", 0))), ry = std::fabs(length(e, "ry", rx));
        bends = round_bends(std::max(std::min(rx, std::fabs(box.width) / 2), std::min(ry, std::fabs(box.height) / 2)));
      }
    } else if (name == "circle") {
      const double r = length(e, "r", 0);
      box = {length(e, "cx", 0) - r, length(e, "cy", 0) - r, 2 * r, 2 * r};
      bends = round_bends(r);
    } else if (name == "ellipse") {
      const double rx = length(e, "rx", 0), ry = length(e, "ry", 0);
      box = {length(e, "cx", 0) - rx, length(e, "cy", 0) - ry, 2 * rx, 2 * ry};
      bends = round_bends(std::max(rx, ry));
    } else if (name == "line") {
      Box b;
      b.add(length(e, "x1", 0), length(e, "y1", 0));
      b.add(length(e, "x2", 0), length(e, "y2", 0));
      box = b.rect();
    } else if (name == "polyline" || name == "polygon" || name == "path") {
      const PathScan scan = name == "path" ? scan_path(e.attribute("d").value()) : scan_points(e.attribute("points").value());
      box = scan.box;
      segments = scan.segments;
      bends = scan.bends;
    }
    const auto stroke = style.find("stroke");
    // The box grows by a full stroke width on each side, twice what a straight edge needs. A
    // missing width counts as 1 and one that is not finite as 0.
    if (name != "image" && name != "text" && stroke != style.end() && trim(stroke->second) != "none") {
      const auto sw = style.find("stroke-width");
      const double w = sw == style.end() ? 1 : std::fabs(g_ascii_strtod(sw->second.c_str(), nullptr));
      const double pad = std::isfinite(w) ? w : 0;
      box = {box.x - pad, box.y - pad, box.width + 2 * pad, box.height + 2 * pad};
    }
    // text_of() has already applied the decorations to the text's own layer, so this returns
    // before the common call below would apply them again.
    if (name == "text") {
      out.push_back(text_of(e, style, own));
      return;
    }
    const auto vis = style.find("visibility");
    if (name == "image") {
      Image img;
      img.bbox = box;
      // Only embedded SVG drawings have an entry. Their width and height were checked to be
      // positive by their own run(), so the divisions below hold. A raster image keeps the plain
      // box.
      if (const auto it = images_.find(e.internal_object()); it != images_.end()) {
        img.svg = it->second;
        // The embedded drawing is fitted into the image's box.
        img.transform = Transform::scale(box.width / img.svg->width, box.height / img.svg->height)
                            .then(Transform::translate(box.x, box.y));
        img.bbox = {0, 0, img.svg->width, img.svg->height};
      }
      group->children.push_back(std::move(img));
    } else {
      Path p;
      p.visible = vis == style.end() || (trim(vis->second) != "hidden" && trim(vis->second) != "collapse");
      p.bbox = box;
      p.segments = segments;
      // NaN compares false with every limit and would slip past a later test, so it becomes
      // infinity.
      p.bends = std::isnan(bends) ? INFINITY : bends;
      if (const auto f = style.find("fill"); f != style.end()) p.fill = pattern_of(f->second, box);
      if (stroke != style.end()) p.stroke = pattern_of(stroke->second, box);
      group->children.push_back(std::move(p));
      // Markers draw their content at every vertex: one use of the shared content each.
      for (std::string_view m : MARKERS) {
        const auto it = style.find(std::string(m));
        if (it == style.end()) continue;
        const pugi::xml_node t = target(it->second);
        if (!t || paths::local_name(t.name()) != "marker") continue;
        std::string_view points = e.attribute(name == "path" ? "d" : "points").value();
        // Counts separators and letters plus one, which tends to overstate the points: "0,0 10,0"
        // gives 4 for two. A shape without such data, such as a line, gets 2.
        std::uint64_t vertices = 2;
        if (!points.empty()) vertices = static_cast<std::uint64_t>(std::count_if(points.begin(), points.end(), [](char c) {
                                          return c == ',' || c == ' ' || g_ascii_isalpha(c);
                                        })) + 1;
        const std::shared_ptr<Group> content = content_of(t);
        if (!content) continue;
        // Each placement is counted, so a long path with markers runs into the same node limit as
        // the same drawing written out.
        for (std::uint64_t v = 0; v < vertices && count(); ++v) group->children.push_back(content);
      }
    }
    group->layer_bbox = box;
  } else {
    return;  // definitions, metadata and anything unknown draw nothing where they stand
  }
  decorate(*group, e, style, group->layer_bbox);
  out.push_back(std::move(group));
}

std::expected<Tree, Error> Builder::run() {
  // try_emplace keeps the first element when an id occurs twice, in document order. The index must
  // exist before rewrite() and the walk, which look up targets through it.
  for (const pugi::xpath_node& x : doc_.select_nodes("//*"))
    for (pugi::xml_attribute a = x.node().first_attribute(); a; a = a.next_attribute())
      if (paths::local_name(a.name()) == "id") ids_.try_emplace(a.value(), x.node());
  const pugi::xml_node root = doc_.document_element();
  if (paths::local_name(root.name()) != "svg")
    return std::unexpected(Error{Svg{"the root element is not an SVG element"}});

  rewrite();
  // Ids now point into the rewritten copy's own nodes already: the copy is the document.

  Tree tree;
  Numbers vb(root.attribute("viewBox").value());
  std::vector<double> v;
  while (auto x = vb.next()) v.push_back(*x);
  const bool has_view = v.size() == 4;
  // Written as "not greater than zero" so that NaN is refused along with zero and negative sizes.
  if (has_view && (!(v[2] > 0) || !(v[3] > 0)))
    return std::unexpected(Error{Svg{"the root element's view box has no area"}});
  // A missing size is taken from the view box, or is 100 without one, and percentages refer to
  // that same figure: with a view box 24 wide, "50%" gives 12.
  tree.width = length(root, "width", has_view ? v[2] : 100, has_view ? v[2] : 100);
  tree.height = length(root, "height", has_view ? v[3] : 100, has_view ? v[3] : 100);
  if (!(tree.width > 0) || !(tree.height > 0) || !std::isfinite(tree.width) || !std::isfinite(tree.height))
    return std::unexpected(Error{Svg{"the root element's size is not positive"}});
  if (has_view) {
    // The drawing is scaled evenly and centred in the space left over. A view box of 10 by 10
    // shown at 100 by 50 is scaled by 5 and moved right by 25.
    const double s = std::min(tree.width / v[2], tree.height / v[3]);
    tree.root.transform = Transform::translate(-v[0], -v[1])
                              .then(Transform::scale(s, s))
                              .then(Transform::translate((tree.width - v[2] * s) / 2, (tree.height - v[3] * s) / 2));
  }
  // The root stays open for the whole walk, so a use that points to it is recognised as a cycle.
  active_.insert(root.internal_object());
  build_children(root, style_of(root, {}), tree.root);
  // Has to follow the walk, because only now does each cell hold the largest size any use gave,
  // and has to precede saving, or the renderer would not see it.
  for (const auto& [element, text] : texts_) pin_style(pugi::xml_node(element), font_size_pin({*text.em, false}));
  tree.overflow = overflow_;
  tree.style_sheet = options_.style_sheet;

  std::ostringstream out;
  // Raw output adds no indentation, which inside a text element would be extra characters to lay
  // out. The declaration can be left out because UTF-8 is the default encoding of XML.
  doc_.save(out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
  tree.document = std::move(out).str();
  return tree;
}

}  // namespace

// Uses the same scanners as the build, so a count taken before the build agrees with the one
// stored in the tree.
std::uint64_t segments(pugi::xml_node element) {
  const std::string_view name = paths::local_name(element.name());
  if (name == "path") return scan_path(element.attribute("d").value()).segments;
  if (name == "polyline" || name == "polygon") return scan_points(element.attribute("points").value()).segments;
  return 0;
}

// The Builder edits its document, so it works on a copy. The checked document stays as it was and
// can be parsed again with other options.
std::expected<Tree, Error> Preflight::parse(const ParserOptions& options) const {
  pugi::xml_document copy;
  copy.reset(*document_);
  Builder builder(copy, limits_, options, rules_);
  return builder.run();
}

// Each stage stops at its first refusal and passes that error on. restrict_reference() also calls
// this for embedded SVG images, so they meet the same size limit, preflight and rewriting as the
// outer file.
std::expected<Tree, Error> parse(std::string_view bytes, const ParseLimits& limits, const ParserOptions& options) {
  const auto text = svgz::text(bytes, limits.max_bytes);
  if (!text) return std::unexpected(Error{text.error()});
  const auto checked = preflight(text->view(), limits);
  if (!checked) return std::unexpected(checked.error());
  return checked->parse(options);
}

}  // namespace tovrin_svg::tree
