#include "charmaps.hpp"
#include "charstrings.hpp"
#include "tables.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

namespace tovrin_glyph_work::cost {
namespace measure_detail {

using tables::plus;
using tables::Steps;
using tables::Table;
using tables::times;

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
  // A composite record with what its components draw, measured once for every glyph whose data is
  // that record: a face's `loca` may point any number of glyphs at one record.
  struct Record {
    Cost cost;
    std::uint64_t extent = 0;  // where its last component ends
    std::uint64_t moved = 0;   // the points a tuple of a glyph of it moves
    bool unreadable = false;
    std::uint8_t state = UNSEEN;
  };
  std::vector<Record> records;
  std::unordered_map<std::uint64_t, std::uint32_t> record_at;  // by offset in `glyf`
  // Whether no two glyphs' data can start at one offset, as when `loca` never goes back: each
  // record is then one glyph's, and kept with its glyph alone. Likewise of `gvar`'s offsets.
  bool records_apart = false;
  bool tuples_apart = false;
  std::uint64_t taken = 0;  // steps, over all calls
  // The variations read at an offset of `gvar`, which glyphs may share alike.
  struct Tuples {
    std::uint64_t applied = 0;
    std::uint64_t read = 0;
    bool known = true;
  };
  std::unordered_map<std::uint64_t, Tuples> tuples_at;
  // The walk of one record's components, kept from one glyph to the next: each frame's components
  // are `parts` from `begin` to `end`, above those of the frames below it.
  struct Frame {
    std::uint32_t gid;
    std::uint32_t record;
    std::size_t begin = 0;
    std::size_t end = 0;
    std::size_t next = 0;
  };
  std::vector<Frame> dfs;
  std::vector<std::uint16_t> parts;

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
      // Its DICTs are read once, counted as the face's steps.
      Steps steps{FACE_WALK_STEPS};
      charstrings = charstrings::Program::open(s, cff2, steps);
      taken += FACE_WALK_STEPS - steps.left;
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

  // The components of the composite record at `from`, read as far as the table allows onto
  // `parts`; false when it cannot be read whatever the glyph's length. `extent` is where the last
  // component read ends: a glyph whose data ends before it fails to load.
  bool components(std::uint64_t from, const Budget& budget, Steps& steps, std::uint64_t& extent) {
    const std::size_t begin = parts.size();
    std::uint64_t at = from + 10;
    for (;;) {
      const auto rec = steps.take() ? glyf.bytes(at, 4) : std::nullopt;
      if (!rec) {
        parts.resize(begin);
        return false;
      }
      const std::uint16_t flags = tables::be16(*rec, 0);
      parts.push_back(tables::be16(*rec, 2));
      extent = at + 4;
      at += 4 + ((flags & ARG_WORDS) != 0 ? 4 : 2);
      if ((flags & HAS_SCALE) != 0) at += 2;
      else if ((flags & XY_SCALE) != 0) at += 4;
      else if ((flags & TWO_BY_TWO) != 0) at += 8;
      // Past the budget the glyph's count is all that matters: more records would not make it less.
      if ((flags & MORE) == 0 || parts.size() - begin > budget.components) break;
    }
    return true;
  }

  // The tuples of the glyph's variations that apply at the coordinates, and the headers read; those
  // at one offset are read once.
  std::pair<std::uint64_t, std::uint64_t> tuples(std::uint32_t gid, Steps& steps, bool& known) {
    if (coords.empty() || !gvar_ok) return {0, 0};
    const auto range = glyph_range(gvar, 20, long_gvar, gid);
    if (!range || range->second <= range->first) return {0, 0};
    const std::uint64_t at = std::uint64_t(variation_data) + range->first;
    if (tuples_apart) return tuples_at_offset(at, steps, known);
    const auto [kept, fresh] = tuples_at.try_emplace(at);
    if (fresh) {
      bool read_known = true;
      const auto [applied, read] = tuples_at_offset(at, steps, read_known);
      kept->second = {applied, read, read_known};
    }
    known = known && kept->second.known;
    return {kept->second.applied, kept->second.read};
  }

  std::pair<std::uint64_t, std::uint64_t> tuples_at_offset(std::uint64_t at, Steps& steps, bool& known) const {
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

  // Whether a table's glyph offsets (from `base`, one more than the glyphs) never go back.
  bool ordered(const Table& t, std::uint64_t base, bool wide) const {
    const unsigned w = wide ? 4 : 2;
    const auto all = t.bytes(base, (std::uint64_t(glyphs) + 1) * w);
    if (!all) return false;
    std::uint32_t last = 0;
    for (std::uint64_t g = 0; g <= glyphs; ++g) {
      const std::uint32_t v = wide ? tables::be32(*all, g * w) : tables::be16(*all, g * w);
      if (v < last) return false;
      last = v;
    }
    return true;
  }

  // Before a walk of every glyph: where glyphs cannot share data, none is looked up by its offset.
  void prepare_walk() {
    if (!glyf.present()) return;
    records_apart = ordered(loca, 0, long_loca);
    tuples_apart = gvar_ok && ordered(gvar, 20, long_gvar);
  }

  // A glyph of a record: the record's cost with the glyph's own variations. `node` holds those
  // variations' deltas until then.
  static void of_record(Node& node, const Record& r, std::uint64_t applied, std::uint64_t read) {
    const bool known = node.cost.known && r.cost.known;
    node.cost = r.cost;
    node.cost.deltas = plus(r.cost.deltas, plus(times(applied, r.moved), read));
    node.cost.known = known;
    node.state = DONE;
  }

  // The glyph's whole load: its own cost and that of every component as often as it is drawn, each
  // component glyph and each composite record measured once.
  Cost glyf_cost(std::uint32_t root, const Budget& budget, Steps& steps) {
    if (nodes.size() != glyphs) nodes.assign(glyphs, Node{});
    if (root >= glyphs) return {};
    if (nodes[root].state == DONE) return nodes[root].cost;
    std::vector<Frame>& stack = dfs;
    stack.clear();
    parts.clear();
    const auto fail = [&](Node& n) {
      // FreeType fails such a load where it reads it: it costs what was read.
      n.cost = {};
      n.cost.known = steps.left > 0;
      n.state = DONE;
    };
    const auto enter = [&](std::uint32_t gid) {
      Node& n = nodes[gid];
      n.state = OPEN;
      const auto range = glyph_range(loca, 0, long_loca, gid);
      if (!range) return fail(n);
      const auto [from, to] = *range;
      bool known = true;
      const auto [applied, read] = tuples(gid, steps, known);
      n.cost = {};
      n.cost.known = known;
      const auto simple = [&](std::uint64_t points) {
        n.cost.points = points;
        n.cost.deltas = plus(times(applied, points + 4), read);
        n.state = DONE;
      };
      if (to <= from || to > glyf.size()) return simple(0);  // empty, or past the table: no outline
      const auto head = glyf.bytes(from, std::min<std::uint64_t>(10, to - from));
      if (!head || head->size() < 10) return fail(n);
      const auto contours = std::int16_t(tables::be16(*head, 0));
      if (contours >= 0) {
        if (contours == 0) return simple(0);
        const auto last = glyf.u16(from + 10 + 2 * std::uint64_t(contours - 1));
        if (!last || from + 10 + 2 * std::uint64_t(contours) > to) return fail(n);
        return simple(std::uint64_t(*last) + 1);
      }
      const auto [found, fresh] =
          records_apart ? std::pair{record_at.end(), true} : record_at.try_emplace(from, std::uint32_t(records.size()));
      if (!fresh) {
        const Record& r = records[found->second];
        if (r.unreadable) {
          fail(n);
          n.cost.known = n.cost.known && r.cost.known;
          return;
        }
        if (to < r.extent) return fail(n);
        // Its record is still being walked: the glyph is one of its own components.
        if (r.state == OPEN) {
          n.cost.known = false;
          n.state = DONE;
          return;
        }
        return of_record(n, r, applied, read);
      }
      Record r;
      const std::size_t begin = parts.size();
      if (!components(from, budget, steps, r.extent)) {
        r.unreadable = true;
        r.cost.known = steps.left > 0;
        r.state = DONE;
        records.push_back(r);
        return fail(n);
      }
      r.moved = (parts.size() - begin) + 4;
      r.state = OPEN;
      records.push_back(r);
      // A glyph whose data ends inside the record fails; the record is walked for the others.
      if (to < r.extent) fail(n);
      else n.cost.deltas = plus(times(applied, r.moved), read);
      stack.push_back({gid, std::uint32_t(records.size() - 1), begin, parts.size(), begin});
    };
    enter(root);
    while (!stack.empty()) {
      Frame& f = stack.back();
      Record& r = records[f.record];
      const bool past = !r.cost.within(budget);
      if (f.next == f.end || past) {
        r.state = DONE;
        Node& n = nodes[f.gid];
        if (n.state == OPEN) of_record(n, r, 0, n.cost.deltas);
        parts.resize(f.begin);
        stack.pop_back();
        continue;
      }
      const std::uint32_t child = parts[f.next];
      if (child < glyphs && nodes[child].state == UNSEEN) {
        if (!steps.take()) {
          r.cost.known = false;
          continue;  // the record ends at once, past every budget
        }
        enter(child);  // `f` and `r` may move: this frame comes back to the child after
        continue;
      }
      ++f.next;
      r.cost.components = plus(r.cost.components, 1);
      if (child >= glyphs) continue;  // FreeType refuses it at once
      const Node& c = nodes[child];
      if (c.state == OPEN) {
        r.cost.known = false;  // a cycle: FreeType goes round it to its depth limit
        continue;
      }
      r.cost.components = plus(r.cost.components, c.cost.components);
      r.cost.points = plus(r.cost.points, c.cost.points);
      r.cost.deltas = plus(r.cost.deltas, c.cost.deltas);
      r.cost.known = r.cost.known && c.cost.known;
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
    std::vector<Record>().swap(records);
    std::unordered_map<std::uint64_t, std::uint32_t>().swap(record_at);
    std::unordered_map<std::uint64_t, Tuples>().swap(tuples_at);
    std::vector<Frame>().swap(dfs);
    std::vector<std::uint16_t>().swap(parts);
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

bool Measure::readable() const { return !impl_->cff_unreadable; }

bool Measure::opens_within() {
  if (impl_->cff_unreadable) return false;
  Steps steps{FACE_WALK_STEPS};
  const bool within = charmaps::build_within(impl_->source, steps);
  impl_->taken += FACE_WALK_STEPS - steps.left;
  return within;
}

std::uint32_t Measure::glyph_count() const { return impl_->glyphs; }

Cost Measure::glyph(std::uint32_t gid) {
  Steps steps{GLYPH_STEPS};
  const Cost c = impl_->cost(gid, budget_, steps);
  impl_->taken += GLYPH_STEPS - steps.left;
  return c;
}

std::uint64_t Measure::steps_taken() const { return impl_->taken; }

bool opens_within(std::string_view bytes, std::uint32_t index) {
  const auto source = memory_source(bytes, index);
  if (!source) return true;
  return Measure(*source).opens_within();
}

Cost Measure::face() {
  if (impl_->cff_unreadable) return Cost{0, 0, 0, 0, false};
  impl_->prepare_walk();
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
  impl_->taken += FACE_WALK_STEPS - steps.left;
  return worst;
}

}  // namespace tovrin_glyph_work::cost
