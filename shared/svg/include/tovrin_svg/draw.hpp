#pragma once
// Drawing a checked tree into a pixmap. Before the renderer touches anything, three checks bound
// what drawing can cost: the filters' work, the target's memory, and a walk that estimates the
// peak memory of every layer, filter buffer, pattern tile and embedded image and bounds nesting.
//
// The renderer cannot be interrupted once it runs: callers draw pictures off the UI thread.

#include "tovrin_svg/model.hpp"
#include "tovrin_svg/tree.hpp"

#include <cstdint>
#include <expected>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace tovrin_svg::tree::draw {

inline constexpr std::uint64_t MAX_ELEMENTS = 2'000'000;
inline constexpr std::uint64_t MAX_GROUPS = 2'100;
inline constexpr std::uint64_t MAX_LAYERS = 200;
inline constexpr std::uint64_t MAX_PATTERNS = 8;
inline constexpr std::uint64_t MAX_IMAGES = 24;
inline constexpr std::uint64_t MAX_CLIPS = 16;
inline constexpr std::uint64_t MAX_MASKS = 16;
inline constexpr std::size_t MAX_PRIMITIVES = 64;
inline constexpr std::uint64_t MAX_FILTER_COST = 2'000'000'000;
inline constexpr std::uint64_t COST_VISITS = 10'000'000;
inline constexpr std::uint64_t COST_DEPTH = 200;

// Premultiplied 8-bit RGBA, row after row.
struct Pixmap {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;
};

struct Canvas {
  double used = 0;
  double pixels = 0;
  double cap = 0;
  std::uint64_t layers = 0, patterns = 0, images = 0, groups = 0;
};

struct Profile {
  double peak = 0;
  std::uint64_t layers = 0, patterns = 0, images = 0, groups = 0;

  // The larger of each field; a peak that is not a number loses to any number.
  void combine(const Profile& o);
};

std::string memory(std::string_view what, double need, double limit);
std::string limit(std::string_view what, std::uint64_t n);

std::uint64_t filter_cost(const Group& group, const Transform& transform, std::uint64_t depth, std::uint64_t& budget,
                          std::uint64_t depth_limit);

class Walk {
 public:
  explicit Walk(double limit) : limit_(limit) {}

  std::expected<Profile, std::string> nodes(const std::vector<Node>& nodes, const Transform& t, const Canvas& c);
  std::expected<Profile, std::string> plain(const Group& g, const Transform& t, const Canvas& c);
  std::expected<Profile, std::string> group(const Group& g, const Transform& t, const Canvas& c);
  std::expected<Profile, std::string> path(const Path& p, const Transform& t, const Canvas& c);
  std::expected<Profile, std::string> image(const Image& i, const Transform& t, const Canvas& c);
  std::expected<std::uint64_t, std::string> clip_links(const ClipPath& clip, std::uint64_t depth);
  std::expected<std::uint64_t, std::string> clip_children(const Group& g, std::uint64_t depth);
  std::expected<std::uint64_t, std::string> mask_links(const Mask& mask, std::uint64_t depth);

 private:
  using Key = std::tuple<const void*, double, double, double, double, double, double>;
  std::expected<Profile, std::string> shared(const Group& content, const Transform& t, const Canvas& c, double a,
                                             double b);

  // Segments drawn, counted at every use: an error once past DOCUMENT_SEGMENTS.
  std::expected<void, std::string> draw_segments(std::uint64_t n);
  std::uint64_t clip_segments(const ClipPath& clip);
  std::uint64_t group_segments(const Group& g);
  // Pieces the rasteriser cuts drawn paths into, counted at every use under the transform they are
  // drawn with: an error past PATH_PIECES for one path or DOCUMENT_PIECES in all.
  std::expected<void, std::string> draw_path_pieces(const Path& p, const Transform& absolute);
  // A text's glyphs, as one path.
  std::expected<void, std::string> draw_text_pieces(const Text& x, const Transform& absolute);
  std::expected<void, std::string> add_pieces(double n);
  std::expected<void, std::string> draw_clip_pieces(const ClipPath& clip, const Transform& t);
  std::expected<double, std::string> group_pieces(const Group& g, const Transform& t);

  struct Drawn {
    Profile profile;
    std::uint64_t segments = 0;  // what drawing it takes
    double pieces = 0;
  };
  std::map<Key, Drawn> profiles_;
  std::map<std::tuple<const void*, double, double, double, double>, double> group_pieces_;
  std::map<const ClipPath*, std::uint64_t> clips_;
  std::map<const Mask*, std::uint64_t> masks_;
  std::map<const ClipPath*, std::uint64_t> clip_segments_;
  std::map<const Group*, std::uint64_t> group_segments_;
  std::uint64_t elements_ = 0;
  std::uint64_t segments_ = 0;
  double pieces_ = 0;
  double limit_;
};

std::expected<void, std::string> check(const Tree& tree, const Transform& transform, std::uint32_t width,
                                       std::uint32_t height, std::uint64_t base, std::uint64_t limit);

// The tree's rewritten document drawn under transform into a new width × height pixmap.
std::expected<Pixmap, std::string> render(const Tree& tree, const Transform& transform, std::uint32_t width,
                                          std::uint32_t height, std::uint64_t base, std::uint64_t limit);

}  // namespace tovrin_svg::tree::draw
