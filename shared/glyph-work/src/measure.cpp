#include "charstrings.hpp"
#include "tables.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tovrin_glyph_work::cost {
namespace measure_detail {

using tables::plus;
using tables::Steps;
using tables::Table;
using tables::times;

// What one glyph's own data holds: its points, or its components.
struct Own {
  std::uint64_t points = 0;
  std::vector<std::uint16_t> components;
  bool composite = false;
};

constexpr std::uint16_t ARG_WORDS = 0x0001;
constexpr std::uint16_t HAS_SCALE = 0x0008;
constexpr std::uint16_t MORE = 0x0020;
constexpr std::uint16_t XY_SCALE = 0x0040;
constexpr std::uint16_t TWO_BY_TWO = 0x0080;

// The measure's own reading of one glyph takes at most this many steps, a face's FACE_WALK_STEPS.
constexpr std::uint64_t GLYPH_STEPS = 1'048'576;

double f2dot14(std::uint16_t v) { return double(std::int16_t(v)) / 16384.0; }
double fixed(std::uint32_t v) { return double(std::int32_t(v)) / 65536.0; }

}  // namespace measure_detail

using namespace measure_detail;

struct Measure::Impl {
  Source& source;
  Table glyf;
  Table loca;
  Table gvar;
  std::unique_ptr<charstrings::Program> charstrings;
  bool cff_unreadable = false;
  std::uint32_t glyphs = 0;
  bool long_loca = false;

  // A glyph's cost with what it draws: known once `state` is DONE.
  enum : std::uint8_t { UNSEEN = 0, OPEN = 1, DONE = 2 };
  struct Node {
    Cost cost;
    std::uint8_t state = UNSEEN;
  };
  std::vector<Node> nodes;
  // The walk of one glyph's components, kept from one glyph to the next.
  struct Frame {
    std::uint32_t gid;
    Own own;
    std::size_t next = 0;
  };
  std::vector<Frame> dfs;

  // Variations: normalised coordinates, none at the default.
  std::vector<double> coords;
  std::uint16_t gvar_axes = 0;
  std::uint64_t shared_tuples = 0;
  std::uint16_t shared_count = 0;
  std::uint64_t variation_data = 0;
  bool long_gvar = false;
  bool gvar_ok = false;

  explicit Impl(Source& s) : source(s), glyf(s, tag("glyf")), loca(s, tag("loca")), gvar(s, tag("gvar")) {
    if (glyf.present()) {
      const Table head(s, tag("head"));
      const Table maxp(s, tag("maxp"));
      glyphs = maxp.u16(4).value_or(0);
      long_loca = head.u16(50).value_or(0) != 0;
      read_gvar_header();
    } else if (Table(s, tag("CFF ")).present() || Table(s, tag("CFF2")).present()) {
      const bool cff2 = !Table(s, tag("CFF ")).present();
      charstrings = charstrings::Program::open(s, cff2);
      cff_unreadable = charstrings == nullptr;
      if (charstrings) glyphs = charstrings->glyph_count();
    }
  }

  void read_gvar_header() {
    if (!gvar.present()) return;
    const auto h = gvar.bytes(0, 20);
    if (!h) return;
    gvar_axes = tables::be16(*h, 4);
    shared_count = tables::be16(*h, 6);
    shared_tuples = tables::be32(*h, 8);
    long_gvar = (tables::be16(*h, 14) & 1) != 0;
    variation_data = tables::be32(*h, 16);
    gvar_ok = true;
  }

  std::optional<std::pair<std::uint64_t, std::uint64_t>> glyph_range(const Table& t, std::uint64_t base, bool wide,
                                                                     std::uint32_t gid) const {
    const unsigned w = wide ? 4 : 2;
    const auto a = t.sized(base + std::uint64_t(gid) * w, w);
    const auto b = t.sized(base + (std::uint64_t(gid) + 1) * w, w);
    if (!a || !b) return std::nullopt;
    const std::uint64_t k = wide ? 1 : 2;
    return std::pair{*a * k, *b * k};
  }

  // What the glyph's own data holds; none when it cannot be read, as FreeType would fail it.
  std::optional<Own> own(std::uint32_t gid, const Budget& budget, Steps& steps) const {
    Own o;
    const auto range = glyph_range(loca, 0, long_loca, gid);
    if (!range) return std::nullopt;
    const auto [from, to] = *range;
    if (to <= from || to > glyf.size()) return o;  // empty, or past the table: no outline
    const auto head = glyf.bytes(from, std::min<std::uint64_t>(10, to - from));
    if (!head || head->size() < 10) return std::nullopt;
    const auto contours = std::int16_t(tables::be16(*head, 0));
    if (contours >= 0) {
      if (contours == 0) return o;
      const auto last = glyf.u16(from + 10 + 2 * std::uint64_t(contours - 1));
      if (!last || from + 10 + 2 * std::uint64_t(contours) > to) return std::nullopt;
      o.points = std::uint64_t(*last) + 1;
      return o;
    }
    o.composite = true;
    std::uint64_t at = from + 10;
    for (;;) {
      if (!steps.take()) return std::nullopt;
      const auto rec = glyf.bytes(at, 4);
      if (!rec || at + 4 > to) return std::nullopt;
      const std::uint16_t flags = tables::be16(*rec, 0);
      o.components.push_back(tables::be16(*rec, 2));
      at += 4 + ((flags & ARG_WORDS) != 0 ? 4 : 2);
      if ((flags & HAS_SCALE) != 0) at += 2;
      else if ((flags & XY_SCALE) != 0) at += 4;
      else if ((flags & TWO_BY_TWO) != 0) at += 8;
      // Past the budget the glyph's count is all that matters: more records would not make it less.
      if ((flags & MORE) == 0 || o.components.size() > budget.components) break;
    }
    return o;
  }

  // The tuples of the glyph's variations that apply at the coordinates, and the headers read.
  std::pair<std::uint64_t, std::uint64_t> tuples(std::uint32_t gid, Steps& steps, bool& known) const {
    if (coords.empty() || !gvar_ok) return {0, 0};
    const auto range = glyph_range(gvar, 20, long_gvar, gid);
    if (!range || range->second <= range->first) return {0, 0};
    const std::uint64_t at = std::uint64_t(variation_data) + range->first;
    const auto head = gvar.bytes(at, 4);
    if (!head) return {0, 0};
    const std::uint16_t count = tables::be16(*head, 0) & 0x0FFF;
    const std::uint64_t axes = gvar_axes;
    std::uint64_t applied = 0;
    std::uint64_t read = 0;
    std::uint64_t header = at + 4;
    for (std::uint16_t t = 0; t < count; ++t) {
      if (!steps.take(1 + axes)) {
        known = false;
        break;
      }
      const auto h = gvar.bytes(header, 4);
      if (!h) break;
      ++read;
      const std::uint16_t index = tables::be16(*h, 2);
      const bool embedded = (index & 0x8000) != 0;
      const bool intermediate = (index & 0x4000) != 0;
      const std::uint64_t size = 4 + (embedded ? 2 * axes : 0) + (intermediate ? 4 * axes : 0);
      const auto whole = gvar.bytes(header, size);
      if (!whole) break;
      std::optional<std::string_view> peaks;
      if (embedded) {
        peaks = whole->substr(4, 2 * axes);
      } else if ((index & 0x0FFF) < shared_count) {
        peaks = gvar.bytes(shared_tuples + std::uint64_t(index & 0x0FFF) * 2 * axes, 2 * axes);
      }
      if (peaks && applies(*peaks, intermediate ? std::optional(whole->substr(size - 4 * axes)) : std::nullopt))
        ++applied;
      header += size;
    }
    return {applied, read};
  }

  // Whether a tuple's scalar is not zero at the coordinates, as the format defines it.
  bool applies(std::string_view peaks, std::optional<std::string_view> region) const {
    for (std::size_t a = 0; a < gvar_axes; ++a) {
      const double peak = f2dot14(tables::be16(peaks, 2 * a));
      const double v = a < coords.size() ? coords[a] : 0.0;
      if (peak == 0) continue;
      double start = std::min(0.0, peak);
      double end = std::max(0.0, peak);
      if (region) {
        start = f2dot14(tables::be16(*region, 2 * a));
        end = f2dot14(tables::be16(*region, 2 * (gvar_axes + a)));
        if (start > peak || peak > end || (start < 0 && end > 0)) continue;
      }
      if (v == peak) continue;
      if (v <= start || v >= end) return false;
    }
    return true;
  }

  // The glyph's whole load: its own cost and that of every component as often as it is drawn, each
  // component glyph measured once.
  Cost glyf_cost(std::uint32_t root, const Budget& budget, Steps& steps) {
    if (nodes.size() != glyphs) nodes.assign(glyphs, Node{});
    if (root >= glyphs) return {};
    if (nodes[root].state == DONE) return nodes[root].cost;
    std::vector<Frame>& stack = dfs;
    stack.clear();
    const auto enter = [&](std::uint32_t gid) {
      Node& n = nodes[gid];
      n.state = OPEN;
      bool known = true;
      auto o = own(gid, budget, steps);
      if (!o) {
        // FreeType fails such a load where it reads it: it costs what was read.
        n.cost = {};
        n.cost.known = steps.left > 0;
        n.state = DONE;
        return;
      }
      const auto [applied, read] = tuples(gid, steps, known);
      const std::uint64_t moved = (o->composite ? o->components.size() : o->points) + 4;
      n.cost.points = o->points;
      n.cost.deltas = plus(times(applied, moved), read);
      n.cost.known = known;
      if (!o->composite) {
        n.state = DONE;
        return;
      }
      stack.push_back({gid, std::move(*o), 0});
    };
    enter(root);
    while (!stack.empty()) {
      Frame& f = stack.back();
      Node& n = nodes[f.gid];
      const bool past = !n.cost.within(budget);
      if (f.next == f.own.components.size() || past) {
        n.state = DONE;
        stack.pop_back();
        continue;
      }
      const std::uint32_t child = f.own.components[f.next];
      if (child < glyphs && nodes[child].state == UNSEEN) {
        if (!steps.take()) {
          n.cost.known = false;
          n.state = DONE;
          stack.pop_back();
          continue;
        }
        enter(child);  // `f` and `n` move with the stack: this frame comes back to the child after
        continue;
      }
      ++f.next;
      n.cost.components = plus(n.cost.components, 1);
      if (child >= glyphs) continue;  // FreeType refuses it at once
      const Node& c = nodes[child];
      if (c.state == OPEN) {
        n.cost.known = false;  // a cycle: FreeType goes round it to its depth limit
        continue;
      }
      n.cost.components = plus(n.cost.components, c.cost.components);
      n.cost.points = plus(n.cost.points, c.cost.points);
      n.cost.deltas = plus(n.cost.deltas, c.cost.deltas);
      n.cost.known = n.cost.known && c.cost.known;
    }
    return nodes[root].cost;
  }

  Cost cost(std::uint32_t gid, const Budget& budget, Steps& steps) {
    if (charstrings) return charstrings->glyph(gid, budget, steps);
    if (cff_unreadable) return Cost{0, 0, 0, 0, false};
    if (glyf.present()) {
      Cost c = glyf_cost(gid, budget, steps);
      if (steps.left == 0) c.known = false;
      return c;
    }
    return {};
  }

  void normalise(std::span<const float> design) {
    coords.clear();
    // What was measured at the old coordinates no longer holds, and its memory goes with it.
    std::vector<Node>().swap(nodes);
    const Table fvar(source, tag("fvar"));
    const auto h = fvar.bytes(0, 16);
    if (!h || design.empty()) return;
    const std::uint64_t axes_at = tables::be16(*h, 4);
    const std::uint16_t count = tables::be16(*h, 8);
    const std::uint64_t size = tables::be16(*h, 10);
    if (size < 20 || count == 0 || count > 64) return;
    const Table avar(source, tag("avar"));
    std::uint64_t map_at = 8;
    const bool mapped = avar.u16(6).value_or(0) == count;
    bool at_default = true;
    for (std::uint16_t a = 0; a < count; ++a) {
      const auto axis = fvar.bytes(axes_at + a * size, 16);
      if (!axis) return;
      const double lo = fixed(tables::be32(*axis, 4));
      const double def = fixed(tables::be32(*axis, 8));
      const double hi = fixed(tables::be32(*axis, 12));
      const double v = std::clamp(a < design.size() ? double(design[a]) : def, std::min(lo, def), std::max(hi, def));
      double n = 0;
      if (v < def && def > lo) n = (v - def) / (def - lo);
      if (v > def && hi > def) n = (v - def) / (hi - def);
      if (mapped) {
        const auto pairs = avar.u16(map_at);
        if (!pairs) return;
        const auto map = avar.bytes(map_at + 2, 4 * std::uint64_t(*pairs));
        if (!map) return;
        for (std::uint16_t p = 1; p < *pairs; ++p) {
          const double x0 = f2dot14(tables::be16(*map, 4 * (p - 1))), y0 = f2dot14(tables::be16(*map, 4 * (p - 1) + 2));
          const double x1 = f2dot14(tables::be16(*map, 4 * p)), y1 = f2dot14(tables::be16(*map, 4 * p + 2));
          if (n >= x0 && n <= x1) {
            n = x1 > x0 ? y0 + (n - x0) * (y1 - y0) / (x1 - x0) : y0;
            break;
          }
        }
        map_at += 2 + 4 * std::uint64_t(*pairs);
      }
      n = std::round(std::clamp(n, -1.0, 1.0) * 16384.0) / 16384.0;
      at_default = at_default && n == 0;
      coords.push_back(n);
    }
    if (at_default) coords.clear();
  }
};

Measure::Measure(Source& source, const Budget& budget) : impl_(std::make_unique<Impl>(source)), budget_(budget) {}
Measure::~Measure() = default;

void Measure::set_coordinates(std::span<const float> design) { impl_->normalise(design); }

bool Measure::has_outlines() const { return impl_->glyf.present() || impl_->charstrings || impl_->cff_unreadable; }

bool Measure::hints_from_other_glyphs() const { return impl_->glyf.present(); }

std::uint32_t Measure::glyph_count() const { return impl_->glyphs; }

Cost Measure::glyph(std::uint32_t gid) {
  Steps steps{GLYPH_STEPS};
  return impl_->cost(gid, budget_, steps);
}

Cost Measure::face() {
  Steps steps{FACE_WALK_STEPS};
  Cost worst;
  for (std::uint32_t g = 0; g < impl_->glyphs; ++g) {
    worst.widen(impl_->cost(g, budget_, steps));
    if (!worst.known || steps.left == 0) {
      worst.known = false;
      break;
    }
    if (!worst.within(budget_)) break;
  }
  return worst;
}

}  // namespace tovrin_glyph_work::cost
