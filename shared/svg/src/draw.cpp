/*
 * Decides whether a parsed drawing stays within memory, nesting and work limits, then rasterises
 * it through librsvg into an RGBA pixmap. render() first prices expensive filters with
 * filter_cost(), then lets check() send a Walk through the tree, and creates the Cairo surface
 * after both have passed. The Walk hands a Canvas down by value (bytes already held, canvas size,
 * nesting depths) and gets a Profile back whose peak and depths are relative to the caller. Totals
 * of elements, segments and pieces live in the Walk, next to the memo tables that keep repeated
 * definitions from being walked again.
 */
#include "tovrin_svg/draw.hpp"

#include <cairo.h>
#include <librsvg/rsvg.h>
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tovrin_svg::tree {

// Composes so that this transform acts first and n second; this translation therefore passes
// through n's linear part. Scaling by 2 and then moving by 10 takes x = 3 to 16, whereas the
// opposite order gives 26. The result is filled in the order sx, ky, kx, sy, tx, ty.
Transform Transform::then(const Transform& n) const {
  return {n.sx * sx + n.kx * ky, n.ky * sx + n.sy * ky, n.sx * kx + n.kx * sy,
          n.ky * kx + n.sy * sy, n.sx * tx + n.kx * ty + n.tx, n.ky * tx + n.sy * ty + n.ty};
}

// Takes the lengths of the two rows of the linear part, which drops signs and translation. A
// quarter turn with scale 2 has sx = sy = 0 and still gives 2 and 2.
std::pair<double, double> Transform::scales() const {
  return {std::sqrt(sx * sx + kx * kx), std::sqrt(ky * ky + sy * sy)};
}

// Maps the four corners and returns the upright box around them, so a rotated rectangle grows: a
// 10 × 10 square turned by 45 degrees becomes about 14.14 on each side.
Rect Rect::map(const Transform& t) const {
  const double xs[] = {x, x + width};
  const double ys[] = {y, y + height};
  // std::min and std::max keep their first argument when the second is not a number, so such
  // corners leave these start values alone. If no corner counts, the width comes out as minus
  // infinity.
  double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
  for (double px : xs)
    for (double py : ys) {
      const double mx = t.sx * px + t.kx * py + t.tx;
      const double my = t.ky * px + t.sy * py + t.ty;
      x0 = std::min(x0, mx), x1 = std::max(x1, mx), y0 = std::min(y0, my), y1 = std::max(y1, my);
    }
  return {x0, y0, x1 - x0, y1 - y0};
}

// An empty operand is dropped rather than merged, since its position would otherwise stretch the
// union. Two empty rectangles give back this one.
Rect Rect::united(const Rect& o) const {
  if (o.empty()) return *this;
  if (empty()) return o;
  const double x0 = std::min(x, o.x), y0 = std::min(y, o.y);
  return {x0, y0, std::max(x + width, o.x + o.width) - x0, std::max(y + height, o.y + o.height) - y0};
}

}  // namespace tovrin_svg::tree

namespace tovrin_svg::tree::draw {

namespace {

constexpr std::uint64_t U64_MAX = std::numeric_limits<std::uint64_t>::max();
constexpr double MIB = 1'048'576.0;

// Sticks at U64_MAX instead of wrapping, so an overflowing cost still compares as over a smaller
// limit.
std::uint64_t sat_add(std::uint64_t a, std::uint64_t b) { return a > U64_MAX - b ? U64_MAX : a + b; }
// The a != 0 test has to come first, as it guards the division.
std::uint64_t sat_mul(std::uint64_t a, std::uint64_t b) { return a != 0 && b > U64_MAX / a ? U64_MAX : a * b; }
std::uint64_t ceil_u64(double v) {
  // Written as a negated comparison so that NaN gives 0, along with zero and negatives.
  if (!(v > 0)) return 0;
  const double c = std::ceil(v);
  // The literal rounds to 2^64 as a double, the first value that no longer fits; converting it or
  // anything larger would be undefined behaviour.
  return c >= 18446744073709551615.0 ? U64_MAX : static_cast<std::uint64_t>(c);
}
// Rounds each side up to whole pixels first: 10.2 by 3.5 counts as 11 × 4 = 44. Zero times
// infinity is not a number and becomes infinity, so that a later "need > limit" test catches it.
double area(const Rect& r) {
  const double a = std::ceil(r.width) * std::ceil(r.height);
  return std::isnan(a) ? INFINITY : a;
}
// Sizes in sentences are plain decimals.
std::uint64_t plain_count(double v) { return v >= 1.8e19 ? U64_MAX : v > 0 ? static_cast<std::uint64_t>(v) : 0; }

// Halves away from zero.
double round_half(double v) { return std::round(v); }

// Straight pieces, and curves flattened to the tolerance at the transform's larger scale.
double drawn_pieces(double straight, double bends, const Transform& absolute) {
  const auto [sx, sy] = absolute.scales();
  double n = straight;
  // Pieces grow with the square root of the scale, so a drawing enlarged four times needs about
  // twice as many per bend.
  if (bends > 0) n += std::ceil(2 * std::sqrt(std::max(sx, sy) / FLATTENING_TOLERANCE) * bends);
  // A scale or bend that is not a number draws without bound.
  return std::isnan(n) ? INFINITY : n;
}

}  // namespace

// Merges siblings by maximum, not by sum, because they are priced as drawn one after another:
// peaks of 40 and 25 MiB give 40. Each depth is maximised separately, so the result can mix
// figures from different branches.
void Profile::combine(const Profile& o) {
  if (std::isnan(peak) || o.peak > peak) peak = o.peak;
  layers = std::max(layers, o.layers);
  patterns = std::max(patterns, o.patterns);
  images = std::max(images, o.images);
  groups = std::max(groups, o.groups);
}

// The need is rounded up and the limit down, so a need over the limit also prints as the larger
// number: 100.6 MiB against 100.5 reads as 101 over 100.
std::string memory(std::string_view what, double need, double limit) {
  // From 1e15 bytes on, and for infinity or NaN, words replace the number, which also keeps the
  // cast within range.
  const std::string amount = need < 1e15 ? fmt::format("about {} MiB", static_cast<std::uint64_t>(std::ceil(need / MIB)))
                                         : std::string("an enormous amount of memory");
  return fmt::format("{} needs {}, over the {} MiB limit", what, amount, static_cast<std::uint64_t>(limit / MIB));
}

std::string limit(std::string_view what, std::uint64_t n) { return fmt::format("{} (limit {})", what, n); }

// Estimates the filter work of a subtree, saturating at U64_MAX, which also stands for a walk cut
// short. Plain group nesting goes on an explicit stack and does not deepen the recursion, while
// the content of clips, masks, filter images, patterns, embedded SVGs and text recurses with depth
// + 1. The budget is shared by reference across that recursion, so a definition used ten times is
// paid for ten times.
std::uint64_t filter_cost(const Group& root, const Transform& transform, std::uint64_t depth, std::uint64_t& budget,
                          std::uint64_t depth_limit) {
  std::uint64_t cost = 0;
  std::vector<std::pair<const Group*, Transform>> stack{{&root, root.transform.then(transform)}};
  while (!stack.empty()) {
    // Copied out, not bound by reference: pop_back() destroys the entry, and later pushes may move
    // the storage.
    const auto [g, t] = stack.back();
    stack.pop_back();
    const auto [sx, sy] = t.scales();
    for (const auto& f : g->filters) {
      const Rect r = f->region.map(t);
      if (r.empty()) continue;
      const std::uint64_t w = ceil_u64(r.width), h = ceil_u64(r.height);
      for (const Primitive& p : f->primitives) {
        // Units are work per region pixel, and just the part above 256 is charged. Turbulence with
        // 20 octaves makes 320 units, so a 100 × 100 region costs 10,000 × 64 = 640,000, while 16
        // octaves cost nothing.
        std::uint64_t units = 0;
        if (p.kind == PrimitiveKind::Turbulence) units = sat_mul(p.octaves, 16);
        // The window is twice the scaled radius in each direction, capped at the region's size. A
        // radius of 50 at scale 2 gives 200, but a region 120 px wide holds it to 120.
        if (p.kind == PrimitiveKind::Morphology)
          units = sat_mul(std::min(sat_mul(2, ceil_u64(p.rx * sx)), w), std::min(sat_mul(2, ceil_u64(p.ry * sy)), h));
        if (p.kind == PrimitiveKind::ConvolveMatrix) units = sat_mul(p.columns, p.rows);
        if (units >= 256) cost = sat_add(cost, sat_mul(sat_mul(w, h), units - 256));
      }
    }
    const auto nested = [&](const Group& content, const Transform& ct) {
      // Same as depth >= depth_limit. Stopping here adds no cost, so the call sites test the depth
      // themselves beforehand and return U64_MAX.
      if (depth + 1 >= depth_limit + 1) return false;
      std::uint64_t c = filter_cost(content, ct, depth + 1, budget, depth_limit);
      cost = sat_add(cost, c);
      return true;
    };
    for (const Node& n : g->children) {
      // A spent budget is left at 1, which render() looks for afterwards. Starting from 5, four
      // nodes are visited and the fifth returns U64_MAX.
      if (budget <= 1) return U64_MAX;
      --budget;
      bool leads = false;
      if (const auto* cg = std::get_if<std::shared_ptr<Group>>(&n)) {
        const Group& child = **cg;
        const Transform ct = child.transform.then(t);
        // The stacked transform already includes the child's own, so the outer loop uses it as it
        // stands.
        stack.push_back({&child, ct});
        bool image_primitive = false;
        for (const auto& f : child.filters)
          for (const Primitive& p : f->primitives) image_primitive |= p.image != nullptr;
        leads = child.clip || child.mask || image_primitive;
        if (leads && depth >= depth_limit) return U64_MAX;
        // Chained clips, and masks below, are followed link by link at this depth; the content of
        // each link recurses one level deeper.
        for (const ClipPath* c = child.clip.get(); c; c = c->clip.get())
          if (c->content) nested(*c->content, ct);
        for (const Mask* m = child.mask.get(); m; m = m->mask.get())
          if (m->content) nested(*m->content, ct);
        for (const auto& f : child.filters)
          for (const Primitive& p : f->primitives)
            if (p.image) nested(*p.image, ct);
      } else if (const auto* p = std::get_if<Path>(&n)) {
        if (!p->fill && !p->stroke) continue;
        if (depth >= depth_limit) return U64_MAX;
        for (const auto* paint : {&p->fill, &p->stroke}) {
          if (!*paint || !(*paint)->content) continue;
          // Pattern content is priced at the scales of its tile alone, without rotation or offset,
          // as Walk::path() does.
          const auto [a, b] = (*paint)->transform.then(p->transform.then(t)).scales();
          nested(*(*paint)->content, Transform::scale(a, b));
        }
      } else if (const auto* i = std::get_if<Image>(&n)) {
        if (!i->svg) continue;
        if (depth >= depth_limit) return U64_MAX;
        nested(i->svg->root, i->transform.then(t));
      } else if (const auto* x = std::get_if<std::shared_ptr<Text>>(&n)) {
        if (depth >= depth_limit) return U64_MAX;
        nested((*x)->flattened, (*x)->transform.then(t));
      }
      if (cost == U64_MAX) return U64_MAX;
    }
  }
  return cost;
}

// Dispatches each node and merges the profiles, so the result gives the worst peak and depths
// found below c. The element count covers nodes actually visited; content answered from the cache
// in shared() is not counted again. The first error ends the walk.
std::expected<Profile, std::string> Walk::nodes(const std::vector<Node>& nodes, const Transform& t, const Canvas& c) {
  Profile all;
  for (const Node& n : nodes) {
    if (++elements_ > MAX_ELEMENTS)
      return std::unexpected(fmt::format("the drawing has more than {} elements to check", MAX_ELEMENTS));
    std::expected<Profile, std::string> p;
    // A group that needs no layer costs nesting depth alone; the others go through the full layer
    // accounting.
    if (const auto* g = std::get_if<std::shared_ptr<Group>>(&n))
      p = (*g)->needs_layer() ? group(**g, t, c) : plain(**g, t, c);
    else if (const auto* path_node = std::get_if<Path>(&n))
      p = path(*path_node, t, c);
    else if (const auto* i = std::get_if<Image>(&n))
      p = image(*i, t, c);
    else {
      const Text& x = *std::get<std::shared_ptr<Text>>(n);
      // Counted before its layer, which an empty box leaves undrawn: the glyphs are laid out anyway.
      if (auto drawn = draw_text_pieces(x, x.transform.then(t)); !drawn) return std::unexpected(drawn.error());
      p = group(x.flattened, x.transform.then(t), c);
    }
    if (!p) return p;
    all.combine(*p);
  }
  return all;
}

std::expected<Profile, std::string> Walk::plain(const Group& g, const Transform& t, const Canvas& c) {
  if (c.groups >= MAX_GROUPS) return std::unexpected(limit("groups are nested too deeply", MAX_GROUPS));
  // Changing a copy leaves the depth seen by this group's siblings as it was.
  Canvas inner = c;
  inner.groups += 1;
  auto p = nodes(g.children, g.transform.then(t), inner);
  // Mirrors the 1 added on the way down, which keeps the profile relative to c and so reusable by
  // shared().
  if (p) p->groups += 1;
  return p;
}

// Walks a definition once per distinct key and replays the outcome afterwards. The key holds the
// content's address, the linear part of the transform, and a and b, which the callers set to the
// pixels and cap of the canvas they pass. Translation is left out because sizes and piece counts
// do not depend on it. Any further Canvas value that came to influence sizes would have to join
// the key.
std::expected<Profile, std::string> Walk::shared(const Group& content, const Transform& t, const Canvas& c, double a,
                                                 double b) {
  const Key key{&content, t.sx, t.ky, t.kx, t.sy, a, b};
  if (const auto it = profiles_.find(key); it != profiles_.end()) {
    const Profile& p = it->second.profile;
    // Drawing repeats at each use although the walk does not: a definition of 100 segments used
    // three times adds 100 on the walk and 100 for each of two hits, 300 in total.
    if (auto drawn = draw_segments(it->second.segments); !drawn) return std::unexpected(drawn.error());
    pieces_ += it->second.pieces;
    if (!(pieces_ <= static_cast<double>(DOCUMENT_PIECES)))
      return std::unexpected(Error{TooManyPieces{PATH_PIECES}}.to_string());
    // The stored profile is relative, so adding what c already holds gives the figures for this
    // place. A definition that fitted in one spot can still fail in another that holds more memory
    // or lies deeper.
    const double need = c.used + p.peak;
    if (need > limit_) return std::unexpected(memory("a shared definition used here", need, limit_));
    if (c.layers + p.layers > MAX_LAYERS) return std::unexpected(limit("layers are nested too deeply", MAX_LAYERS));
    if (c.patterns + p.patterns > MAX_PATTERNS)
      return std::unexpected(limit("patterns are nested too deeply", MAX_PATTERNS));
    if (c.images + p.images > MAX_IMAGES)
      return std::unexpected(limit("embedded SVG images are nested too deeply", MAX_IMAGES));
    if (c.groups + p.groups > MAX_GROUPS) return std::unexpected(limit("groups are nested too deeply", MAX_GROUPS));
    return p;
  }
  // The differences from these totals after the walk are what the definition added, nested
  // definitions included.
  const std::uint64_t before = segments_;
  const double pieces_before = pieces_;
  auto p = nodes(content.children, content.transform.then(t), c);
  // Failures are not stored, as an error is passed up and ends the whole walk.
  if (p) profiles_.emplace(key, Drawn{*p, segments_ - before, pieces_ - pieces_before});
  return p;
}

std::expected<void, std::string> Walk::add_pieces(double n) {
  pieces_ += n;
  // The first test bounds a single path or text, the second the whole document. The negated form
  // also refuses a total that is not a number.
  if (n > static_cast<double>(PATH_PIECES) || !(pieces_ <= static_cast<double>(DOCUMENT_PIECES)))
    return std::unexpected(Error{TooManyPieces{PATH_PIECES}}.to_string());
  return {};
}

std::expected<void, std::string> Walk::draw_path_pieces(const Path& p, const Transform& absolute) {
  return add_pieces(drawn_pieces(static_cast<double>(p.segments), p.bends, absolute));
}

std::expected<void, std::string> Walk::draw_text_pieces(const Text& x, const Transform& absolute) {
  const Glyphs& g = x.glyphs;
  if (!(g.count > 0)) return {};
  const double em = g.em ? *g.em : 0;
  // The em-dependent part grows with the square root of em: 16 multiplies em_bends by 4, and 64 by
  // 8. An absent em counts as 0 and leaves g.bends alone.
  const double bends = GLYPH_BENDS * (g.bends + (g.em_bends > 0 ? g.em_bends * std::sqrt(em) : 0));
  return add_pieces(drawn_pieces(g.count * GLYPH_PIECES, bends, absolute));
}

// A clip path's geometry is drawn again wherever it clips, under the clipped group's transform.
std::expected<void, std::string> Walk::draw_clip_pieces(const ClipPath& clip, const Transform& t) {
  for (const ClipPath* c = &clip; c; c = c->clip.get()) {
    if (!c->content) continue;
    // group_pieces() leaves pieces_ as it found it, so the sum is added here, once per use.
    auto n = group_pieces(*c->content, t);
    if (!n) return std::unexpected(n.error());
    pieces_ += *n;
    if (!(pieces_ <= static_cast<double>(DOCUMENT_PIECES)))
      return std::unexpected(Error{TooManyPieces{PATH_PIECES}}.to_string());
  }
  return {};
}

// Adds up the pieces of a subtree without charging them to the document, memoised by group and
// linear transform. The scales decide the count, which is why the translation is not in the key.
// Images add nothing.
std::expected<double, std::string> Walk::group_pieces(const Group& g, const Transform& incoming) {
  const Transform t = g.transform.then(incoming);
  const auto key = std::tuple{static_cast<const void*>(&g), t.sx, t.ky, t.kx, t.sy};
  if (const auto it = group_pieces_.find(key); it != group_pieces_.end()) return it->second;
  // Counted on a scratch total: the caller adds the sum at each use.
  const double outer = pieces_;
  // The helpers below add to pieces_, so it is zeroed for the duration and put back at the end.
  // With 500 on the total and a group of 30 + 12 pieces, the call returns 42 and leaves 500.
  pieces_ = 0;
  std::expected<double, std::string> out = 0.0;
  for (const Node& node : g.children) {
    if (const auto* child = std::get_if<std::shared_ptr<Group>>(&node)) {
      auto n = group_pieces(**child, t);
      if (!n) {
        // Errors break out instead of returning, so that the outer total is restored first.
        out = n;
        break;
      }
      pieces_ += *n;
    } else if (const auto* path = std::get_if<Path>(&node)) {
      if (auto drawn = draw_path_pieces(*path, path->transform.then(t)); !drawn) {
        out = std::unexpected(drawn.error());
        break;
      }
    } else if (const auto* text = std::get_if<std::shared_ptr<Text>>(&node)) {
      const Transform tt = (*text)->transform.then(t);
      if (auto drawn = draw_text_pieces(**text, tt); !drawn) {
        out = std::unexpected(drawn.error());
        break;
      }
      auto n = group_pieces((*text)->flattened, tt);
      if (!n) {
        out = n;
        break;
      }
      pieces_ += *n;
    }
    // Sums of nested groups bypass add_pieces(), so the document limit is tested here as well.
    if (!(pieces_ <= static_cast<double>(DOCUMENT_PIECES))) {
      out = std::unexpected(Error{TooManyPieces{PATH_PIECES}}.to_string());
      break;
    }
  }
  if (out) out = pieces_;
  pieces_ = outer;
  if (out) group_pieces_.emplace(key, *out);
  return out;
}

std::expected<void, std::string> Walk::draw_segments(std::uint64_t n) {
  // Saturates, so a huge count lands above the limit instead of wrapping below it.
  segments_ = sat_add(segments_, n);
  if (segments_ > DOCUMENT_SEGMENTS) return std::unexpected(Error{TooManySegments{PATH_SEGMENTS}}.to_string());
  return {};
}

// A clip path's geometry is drawn again wherever it clips.
std::uint64_t Walk::clip_segments(const ClipPath& clip) {
  // Keyed by address alone, since a segment count does not change with the transform. The
  // recursion along clip.clip has no depth test of its own and relies on clip_links() having run
  // before, as in group().
  if (const auto it = clip_segments_.find(&clip); it != clip_segments_.end()) return it->second;
  std::uint64_t n = clip.content ? group_segments(*clip.content) : 0;
  if (clip.clip) n = sat_add(n, clip_segments(*clip.clip));
  clip_segments_[&clip] = n;
  return n;
}

std::uint64_t Walk::group_segments(const Group& g) {
  if (const auto it = group_segments_.find(&g); it != group_segments_.end()) return it->second;
  std::uint64_t n = 0;
  for (const Node& node : g.children) {
    if (const auto* child = std::get_if<std::shared_ptr<Group>>(&node))
      n = sat_add(n, group_segments(**child));
    else if (const auto* path = std::get_if<Path>(&node))
      n = sat_add(n, path->segments);
    else if (const auto* text = std::get_if<std::shared_ptr<Text>>(&node))
      n = sat_add(n, group_segments((*text)->flattened));
  }
  group_segments_[&g] = n;
  return n;
}

// Accounts for a group drawn on its own layer: the layer, its clips and masks, its filters, and
// finally its children, tested against the limits on top of what the ancestors hold. Filters, mask
// contents and children are merged by maximum, not added up. Peaks in the result leave out c.used,
// and depths count from c.
std::expected<Profile, std::string> Walk::group(const Group& g, const Transform& incoming, const Canvas& c) {
  const Transform t = g.transform.then(incoming);
  if (c.groups >= MAX_GROUPS) return std::unexpected(limit("groups are nested too deeply", MAX_GROUPS));
  const Rect box = g.layer_bbox.map(t);
  // An empty box draws nothing, so clips, masks, filters and children are not looked at.
  if (box.empty()) return Profile{};
  // Four pixels are added to each dimension: a 100 × 50 box makes 104 × 54 = 5,616 px, or 22,464
  // bytes at 4 bytes per pixel. An area that is not a number counts as infinite and is then
  // brought down to the cap.
  double layer = (std::ceil(box.width) + 4) * (std::ceil(box.height) + 4);
  if (std::isnan(layer)) layer = INFINITY;
  layer = std::min(layer, c.cap);
  if (c.layers + 1 > MAX_LAYERS) return std::unexpected(limit("layers are nested too deeply", MAX_LAYERS));

  std::uint64_t cl = 0, ml = 0;
  if (g.clip) {
    // The link check runs first because it refuses chains that are too long before clip_segments()
    // and draw_clip_pieces() follow them.
    auto n = clip_links(*g.clip, 0);
    if (!n) return std::unexpected(n.error());
    cl = *n;
    if (auto drawn = draw_segments(clip_segments(*g.clip)); !drawn) return std::unexpected(drawn.error());
    if (auto drawn = draw_clip_pieces(*g.clip, t); !drawn) return std::unexpected(drawn.error());
  }
  if (g.mask) {
    auto n = mask_links(*g.mask, 0);
    if (!n) return std::unexpected(n.error());
    ml = *n;
  }
  const double k = static_cast<double>(std::max(cl, ml));
  {
    // Links are priced at 5 bytes per pixel each, taking the larger of the clip and mask counts.
    // For 5,616 px and two links that is 22,464 + 56,160 = 78,624 bytes on top of c.used.
    const double need = c.used + 4 * layer + k * 5 * layer;
    if (need > limit_)
      return std::unexpected(memory(
          fmt::format("a group with {} clip or mask layers of {} px", static_cast<std::uint64_t>(k), plain_count(layer)), need,
          limit_));
  }

  Profile out;
  const auto [sx, sy] = t.scales();
  for (const auto& f : g.filters) {
    const std::size_t n = f->primitives.size();
    if (n > MAX_PRIMITIVES) return std::unexpected(limit("a filter has too many primitives", MAX_PRIMITIVES));
    const Rect region = f->region.map(t);
    if (region.empty()) continue;
    const double r = area(region);
    // A buffer is at least as large as the layer, even when the region is smaller.
    const double buffer = 4 * std::max(r, layer);
    // Each primitive is priced as keeping one buffer, and factor adds the largest extra need of a
    // single primitive. Three primitives, one of them a blend, make 3 + 2 = 5 buffers, plus the
    // layer itself.
    double factor = 1;
    for (const Primitive& p : f->primitives) {
      double fp = 1;
      switch (p.kind) {
        case PrimitiveKind::Blend:
        case PrimitiveKind::Composite:
        case PrimitiveKind::DisplacementMap: fp = 2; break;
        case PrimitiveKind::DropShadow: fp = 4; break;
        // A blur counts two extra buffers when both scaled radii are below 2, otherwise one: a
        // radius of 3 at scale 0.5 gives 1.5 and is small if the other is too.
        case PrimitiveKind::GaussianBlur: fp = (p.rx * sx < 2 && p.ry * sy < 2) ? 2 : 1; break;
        case PrimitiveKind::Tile: fp = p.source_graphic ? 2 : 1; break;
        default: break;
      }
      factor = std::max(factor, fp);
    }
    const double need = c.used + (static_cast<double>(n) + factor) * buffer + 4 * layer;
    if (need > limit_)
      return std::unexpected(memory(
          fmt::format("a filter with {} primitives over a region of {} px", n, plain_count(std::min(r, 1e18))), need, limit_));
    Profile fprof;
    fprof.peak = (static_cast<double>(n) + factor) * buffer + 4 * layer;
    for (std::size_t i = 0; i < n; ++i) {
      const Primitive& p = f->primitives[i];
      if (!p.image) continue;
      Canvas ic = c;
      // Image i is priced with the buffers up to and including its own held: the second primitive
      // sees two buffers plus the layer.
      ic.used = c.used + static_cast<double>(i + 1) * buffer + 4 * layer;
      ic.pixels = r;
      ic.cap = r;
      ic.layers += 1;
      ic.groups += 1;
      auto ip = shared(*p.image, Transform::scale(sx, sy), ic, r, r);
      if (!ip) return ip;
      Profile q = *ip;
      q.peak = static_cast<double>(i + 1) * buffer + 4 * layer + ip->peak;
      q.layers += 1;
      q.groups += 1;
      fprof.combine(q);
    }
    out.combine(fprof);
  }

  std::uint64_t kk = 1;
  // The content of link kk is walked with kk links of 5 bytes per pixel held. The counter advances
  // in the loop header, so a link without content still counts.
  for (const Mask* m = g.mask.get(); m; m = m->mask.get(), ++kk) {
    if (!m->content) continue;
    Canvas mc = c;
    const double kd = static_cast<double>(kk);
    mc.used = c.used + kd * 5 * layer + 4 * layer;
    mc.pixels = layer;
    mc.layers += 1;
    mc.groups += 1;
    auto mp = shared(*m->content, t, mc, layer, c.cap);
    if (!mp) return mp;
    Profile q = *mp;
    q.peak = kd * 5 * layer + 4 * layer + mp->peak;
    q.layers += 1;
    q.groups += 1;
    out.combine(q);
  }

  // For the children just the layer is held on top of c.used; filter and mask buffers are left
  // out.
  Canvas cc = c;
  cc.used = c.used + 4 * layer;
  cc.pixels = layer;
  cc.layers += 1;
  cc.groups += 1;
  auto children = nodes(g.children, t, cc);
  if (!children) return children;
  Profile cp = *children;
  // The layer joins the peak and 1 joins both depths, so the caller can read the profile relative
  // to its own canvas.
  cp.peak = 4 * layer + children->peak;
  cp.layers += 1;
  cp.groups += 1;
  out.combine(cp);
  return out;
}

std::expected<Profile, std::string> Walk::path(const Path& p, const Transform& incoming, const Canvas& c) {
  Profile out;
  // An invisible path costs nothing, neither segments nor pattern tiles.
  if (!p.visible) return out;
  if (auto drawn = draw_segments(p.segments); !drawn) return std::unexpected(drawn.error());
  const Transform t = p.transform.then(incoming);
  if (auto drawn = draw_path_pieces(p, t); !drawn) return std::unexpected(drawn.error());
  for (const auto* paint : {&p.fill, &p.stroke}) {
    if (!*paint || !(*paint)->content) continue;
    const Pattern& pat = **paint;
    const auto [sx, sy] = pat.transform.then(t).scales();
    // The tile is the pattern rectangle at its final scales, rounded to whole pixels: 10 × 4.4 at
    // scale 2 makes 20 × 9 = 180 px, or 720 bytes.
    const double tw = round_half(pat.rect.width * sx), th = round_half(pat.rect.height * sy);
    // Tiles that round to 0, or whose size is not a number, are passed over.
    if (!(tw >= 1) || !(th >= 1)) continue;
    const double tile = tw * th;
    const double need = c.used + 4 * tile;
    if (need > limit_)
      return std::unexpected(memory(fmt::format("a pattern tile of {} × {} px", plain_count(tw), plain_count(th)), need, limit_));
    if (c.patterns >= MAX_PATTERNS) return std::unexpected(limit("patterns are nested too deeply", MAX_PATTERNS));
    if (c.layers + 1 > MAX_LAYERS) return std::unexpected(limit("layers are nested too deeply", MAX_LAYERS));
    Canvas pc = c;
    pc.used = need;
    pc.pixels = tile;
    pc.layers += 1;
    pc.patterns += 1;
    pc.groups += 1;
    // Inside the tile the canvas size is the tile's own, while the cap on layers stays that of the
    // surrounding canvas.
    auto cp = shared(*pat.content, Transform::scale(sx, sy), pc, tile, c.cap);
    if (!cp) return cp;
    Profile q = *cp;
    q.peak = 4 * tile + cp->peak;
    q.layers += 1;
    q.patterns += 1;
    q.groups += 1;
    out.combine(q);
  }
  return out;
}

// Prices an embedded SVG as one more layer of the current canvas's size, whatever the image's own
// size. Its children go straight to nodes() and not through shared(), so they count towards the
// element limit each time this runs.
std::expected<Profile, std::string> Walk::image(const Image& i, const Transform& incoming, const Canvas& c) {
  if (!i.svg) return Profile{};
  if (c.images >= MAX_IMAGES)
    return std::unexpected(limit("embedded SVG images are nested too deeply", MAX_IMAGES));
  const double need = c.used + 4 * c.pixels;
  if (need > limit_) return std::unexpected(memory("an embedded SVG image", need, limit_));
  if (c.layers + 1 > MAX_LAYERS) return std::unexpected(limit("layers are nested too deeply", MAX_LAYERS));
  Canvas ic = c;
  ic.used = need;
  // Layers inside may reach 25 times the canvas, the same ratio that check() gives the root.
  ic.cap = 25 * c.pixels;
  ic.layers += 1;
  ic.images += 1;
  ic.groups += 1;
  // Innermost first: the embedded root's transform, then the image's, then the incoming one.
  const Transform t = i.svg->root.transform.then(i.transform.then(incoming));
  auto p = nodes(i.svg->root.children, t, ic);
  if (!p) return p;
  Profile q = *p;
  q.peak = 4 * c.pixels + p->peak;
  q.layers += 1;
  q.images += 1;
  q.groups += 1;
  return q;
}

// Counts 1 for the clip itself plus the larger of what its content and its own clip need. A chain
// of three clips with plain content gives 1, 2 and 3 from the innermost outwards. A memoised count
// is returned without regard to depth, so the recursive callers test the limit again after adding
// their own links.
std::expected<std::uint64_t, std::string> Walk::clip_links(const ClipPath& clip, std::uint64_t depth) {
  if (const auto it = clips_.find(&clip); it != clips_.end()) return it->second;
  const auto too_deep = [] { return std::unexpected(limit("clip-paths are chained or nested too deeply", MAX_CLIPS)); };
  if (depth >= MAX_CLIPS) return too_deep();
  std::uint64_t n = 0;
  if (clip.content) {
    auto c = clip_children(*clip.content, depth + 1);
    if (!c) return c;
    n = *c;
  }
  if (clip.clip) {
    auto c = clip_links(*clip.clip, depth + 1);
    if (!c) return c;
    n = std::max(n, *c);
  }
  if (n + 1 > MAX_CLIPS) return too_deep();
  clips_[&clip] = n + 1;
  return n + 1;
}

// Returns the largest need among the children; siblings are compared, not summed.
std::expected<std::uint64_t, std::string> Walk::clip_children(const Group& g, std::uint64_t depth) {
  std::uint64_t best = 0;
  for (const Node& n : g.children) {
    std::uint64_t v = 0;
    if (const auto* cg = std::get_if<std::shared_ptr<Group>>(&n)) {
      const Group& child = **cg;
      auto a = clip_children(child, child.clip ? depth + 1 : depth);
      if (!a) return a;
      v = *a;
      if (child.clip) {
        auto b = clip_links(*child.clip, depth + 1);
        if (!b) return b;
        // Takes the larger of content and clip, plus 1: a group of plain paths under a single
        // simple clip gives max(0, 1) + 1 = 2.
        v = std::max(v, *b) + 1;
      }
    } else if (const auto* x = std::get_if<std::shared_ptr<Text>>(&n)) {
      auto a = clip_children((*x)->flattened, depth);
      if (!a) return a;
      v = *a;
    }
    if (depth + v > MAX_CLIPS)
      return std::unexpected(limit("clip-paths are chained or nested too deeply", MAX_CLIPS));
    best = std::max(best, v);
  }
  return best;
}

// Returns the length of the mask chain, 1 for a mask without a mask of its own. Content is not
// looked into, as group() walks it separately for each link. The depth test bounds the recursion,
// and the test on n covers chains whose tail came from the memo.
std::expected<std::uint64_t, std::string> Walk::mask_links(const Mask& mask, std::uint64_t depth) {
  if (const auto it = masks_.find(&mask); it != masks_.end()) return it->second;
  const auto too_deep = [] { return std::unexpected(limit("masks are chained too deeply", MAX_MASKS)); };
  if (depth >= MAX_MASKS) return too_deep();
  std::uint64_t n = 1;
  if (mask.mask) {
    auto m = mask_links(*mask.mask, depth + 1);
    if (!m) return m;
    n = *m + 1;
    if (n > MAX_MASKS) return too_deep();
  }
  masks_[&mask] = n;
  return n;
}

std::expected<void, std::string> check(const Tree& tree, const Transform& transform, std::uint32_t width,
                                       std::uint32_t height, std::uint64_t base, std::uint64_t limit_bytes) {
  if (tree.overflow) return std::unexpected(fmt::format("the drawing has more than {} elements to check", MAX_ELEMENTS));
  // Created per call, so totals start at zero and the memo tables, keyed by address, do not
  // outlive the tree.
  Walk walk(static_cast<double>(limit_bytes));
  const double px = static_cast<double>(width) * static_cast<double>(height);
  // The target counts as held from the start: 1000 × 800 px gives 3,200,000 bytes plus base, and
  // caps a layer at 25 × 800,000 = 20,000,000 px.
  Canvas root{4 * px + static_cast<double>(base), px, 25 * px};
  auto p = walk.nodes(tree.root.children, tree.root.transform.then(transform), root);
  if (!p) return std::unexpected(p.error());
  return {};
}

// Returns premultiplied RGBA pixels or a message. The cost and memory tests come before the
// surface is created, so a refused drawing allocates no pixmap and does not reach librsvg. From
// then on the surface has to be destroyed on each way out.
std::expected<Pixmap, std::string> render(const Tree& tree, const Transform& transform, std::uint32_t width,
                                          std::uint32_t height, std::uint64_t base, std::uint64_t limit_bytes) {
  std::uint64_t budget = COST_VISITS;
  // U64_MAX can mean a spent budget, a depth limit reached or a saturated sum; the budget left
  // over singles out the first.
  const std::uint64_t filters = filter_cost(tree.root, transform, 0, budget, COST_DEPTH);
  // The walk's visits ran out: uses that repeat what they name have made more of it than is checked.
  if (filters == U64_MAX && budget <= 1)
    return std::unexpected(fmt::format("the drawing has more than {} elements to check", COST_VISITS));
  if (filters > MAX_FILTER_COST)
    return std::unexpected(std::string(
        "the drawing's filters are too costly to render (a large morphology radius, convolution kernel or turbulence "
        "octave count, or patterns nested too deep)"));
  const std::uint64_t target = sat_add(base, sat_mul(4, sat_mul(width, height)));
  if (target > limit_bytes)
    return std::unexpected(memory("the target pixmap", static_cast<double>(target), static_cast<double>(limit_bytes)));
  if (auto c = check(tree, transform, width, height, base, limit_bytes); !c) return std::unexpected(c.error());

  const std::string unallocated = fmt::format("the {}×{} px target pixmap could not be allocated", width, height);
  // A row of 536,870,911 four-byte pixels takes 2,147,483,644 bytes, the most that fits a signed
  // 32-bit count. The INT32_MAX tests keep the casts to int in range.
  if (width == 0 || height == 0 || width > 536'870'911 || width > static_cast<std::uint32_t>(INT32_MAX) ||
      height > static_cast<std::uint32_t>(INT32_MAX))
    return std::unexpected(unallocated);
  cairo_surface_t* surface =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(width), static_cast<int>(height));
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return std::unexpected(unallocated);
  }

  std::string failure;
  GError* error = nullptr;
  RsvgHandle* handle = rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(tree.document.data()),
                                                 tree.document.size(), &error);
  if (handle && !tree.style_sheet.empty() &&
      !rsvg_handle_set_stylesheet(handle, reinterpret_cast<const guint8*>(tree.style_sheet.data()),
                                  tree.style_sheet.size(), &error)) {
    // Dropping the handle sends a rejected style sheet down the same failure path as an unreadable
    // document, with error still set.
    g_object_unref(handle);
    handle = nullptr;
  }
  if (handle) {
    cairo_t* cr = cairo_create(surface);
    // cairo_matrix_t lists xx, yx, xy, yy, x0, y0, hence ky before kx.
    cairo_matrix_t m{transform.sx, transform.ky, transform.kx, transform.sy, transform.tx, transform.ty};
    cairo_set_matrix(cr, &m);
    const RsvgRectangle viewport{0, 0, tree.width, tree.height};
    if (!rsvg_handle_render_document(handle, cr, &viewport, &error)) failure = "invalid SVG: ";
    cairo_destroy(cr);
    g_object_unref(handle);
  } else {
    failure = "invalid SVG: ";
  }
  if (!failure.empty()) {
    // The message is copied before the error that owns it is freed; a failure without an error
    // gets a fixed text.
    failure += error ? error->message : "the renderer refused the drawing";
    if (error) g_error_free(error);
    cairo_surface_destroy(surface);
    return std::unexpected(failure);
  }
  // Pending drawing has to reach the pixel memory before it is read directly.
  cairo_surface_flush(surface);

  Pixmap out{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4)};
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (std::uint32_t y = 0; y < height; ++y) {
    // Rows lie stride bytes apart, which may be more than 4 × width, while the output is packed.
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    std::uint8_t* o = out.pixels.data() + std::size_t{y} * width * 4;
    for (std::uint32_t x = 0; x < width; ++x) {
      // Cairo keeps premultiplied ARGB in native-endian 32-bit words.
      const std::uint32_t p = row[x];
      // Alpha moves from the top byte to the last: the word 0x80402010 becomes the bytes 40 20 10
      // 80.
      o[4 * x] = static_cast<std::uint8_t>(p >> 16);
      o[4 * x + 1] = static_cast<std::uint8_t>(p >> 8);
      o[4 * x + 2] = static_cast<std::uint8_t>(p);
      o[4 * x + 3] = static_cast<std::uint8_t>(p >> 24);
    }
  }
  cairo_surface_destroy(surface);
  return out;
}

}  // namespace tovrin_svg::tree::draw
