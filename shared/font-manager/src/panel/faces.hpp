#pragma once
// The faces specimens draw with: a stable key per face, its bytes read and checked on a lane of
// the document-face queue, the family it is registered under, and the one-line sample layout that
// keeps every specimen of a size on one baseline.

#include <gui/fonts.hpp>
#include <gui/geometry.hpp>

#include <absl/functional/function_ref.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <tovrin_font_catalog/scan.hpp>
#include <tovrin_ui_contract/fonts/document_faces.hpp>
#include <tovrin_ui_contract/widget.hpp>

namespace gui {
class Context;
class Painter;
}  // namespace gui

namespace tovrin_font_catalog::catalog {
class Catalog;
}

namespace tovrin_ui_contract::primitives::content {
struct DocText;
}

namespace tovrin_font_manager::panel::faces {

using namespace tovrin_ui_contract::widget;

using tovrin_font_catalog::scan::FaceInfo;
using tovrin_ui_contract::fonts::document::FaceBytes;
using tovrin_ui_contract::fonts::document::Job;
using tovrin_ui_contract::primitives::content::DocText;
using Catalog = tovrin_font_catalog::catalog::Catalog;
using SharedCatalog = std::shared_ptr<Catalog>;
using Bytes = std::shared_ptr<const std::string>;
using Variations = std::span<const std::pair<std::array<char, 4>, float>>;

// Which catalog a face belongs to; the name is written into its key.
enum class Owner : std::uint8_t { Installed = 0, Preview = 1 };
std::string_view owner_name(Owner owner);

// Faces whose file is larger are never read for a specimen.
inline constexpr std::uint64_t MAX_FACE_FILE = std::uint64_t{48} << 20;

// "face:{owner}:{file or memory id}#{index}" and " {tag}={value}" per coordinate.
std::string key(Owner owner, const FaceInfo& face);
// "subset:{name}".
std::string subset_key(std::string_view name);

// The face's bytes as the catalog holds them, shared, with the face's coordinates; none when the
// catalog cannot give them.
std::optional<FaceBytes> load(Catalog& catalog, const FaceInfo& face);

// The jobs run on the queue's lanes: each yields nothing when cancelled before it runs or when the
// bytes are not a font at the face index.
Job load_job(SharedCatalog catalog, FaceInfo face);
Job subset_job(Bytes bytes);

// The family to draw the face with, or none while it loads, when it failed or is too large. An
// unknown face is queued; loading faces ask for the next frame.
std::optional<gui::FontFamily> shown(const gui::Context& ctx, Owner owner, const SharedCatalog& catalog,
                                     const FaceInfo& face);
// The same for a subset held in memory, without a size limit.
std::optional<gui::FontFamily> subset(const gui::Context& ctx, std::string_view name, const Bytes& bytes);

// What a sample is laid out with; measuring and painting reach the fonts their own way.
using LayOut = absl::FunctionRef<TextLayout(const DocText&)>;

struct SampleLine {
  TextLayout layout{};
  // The baseline's distance from the top of the box.
  float baseline = 0.0F;
  // Where the layout's top stands below the top of the box, in whole pixels from the pixel row the
  // box starts on.
  float top = 0.0F;
  // The size the sample was finally laid out at.
  float size = 0.0F;
};

// At most this many layouts of the sample, the first included.
inline constexpr int MAX_SAMPLE_LAYOUTS = 4;

// The row a sample of `size` stands in and its baseline from the row's top, in points, both on
// whole pixels: room for the ink of the usual faces (Latin and Cyrillic letters, kana and
// ideographs: up to 0.9 of the size above the baseline and 0.3 below it), a pixel more at each
// edge for the rounding of the glyphs' bitmaps and one kept clear, so that such a line is drawn at
// its size at every size. Every sample of one size shares the baseline.
struct SampleRow {
  float height = 0.0F;
  float baseline = 0.0F;
};
SampleRow sample_row(float size, float pixels_per_point);

// One row of the sample in the family (cut with "…" at `width`, none for no limit), on the
// baseline of `size` (`sample_row`'s, centred with its row in a box of another `height`), shrunk
// only by what keeps its ink a pixel clear of the box's first and last rows of pixels.
SampleLine sample_line(std::string_view text, const gui::FontFamily& family, gui::Color32 ink, Variations variations,
                       std::optional<float> width, float height, float size, float pixels_per_point, LayOut lay_out);

// Lays the sample out in `rect` and adds it to the painter: right-aligned when the text's base
// direction is right to left, clipped to the rectangle, its glyphs on whole pixels.
void paint_sample(const gui::Painter& painter, gui::Rect rect, std::string_view text, const gui::FontFamily& family,
                  gui::Color32 ink, Variations variations, float size, LayOut lay_out);
// The same with a line already laid out for the rectangle.
void paint_line(const gui::Painter& painter, gui::Rect rect, std::string_view text, const SampleLine& line,
                gui::Color32 ink);

// What one specimen keeps between frames so that a steady frame builds no key, copies no family
// name and lays nothing out: the face it last resolved and its last two lines (measuring and
// painting offer different widths). Lines go stale with the fonts' generation.
struct SampleMemo {
  struct Line {
    std::string text;
    std::vector<std::pair<std::array<char, 4>, float>> variations;
    std::optional<float> width;
    float height = 0.0F;
    float size = 0.0F;
    float pixels_per_point = 0.0F;
    std::uint64_t fonts = 0;
    std::uint64_t used = 0;
    gui::Color32 ink{};
    bool valid = false;
    SampleLine line;
  };
  // The text shown for the owner's: decided once per face, text and fallback, since it reads the
  // face's character map; while the face is not in the fonts yet, again when the fonts change.
  struct Shown {
    std::optional<gui::FontFamily> family;
    std::string asked;
    std::uint64_t fallback = 0;  // a digest of the fallback
    enum class State : std::uint8_t { None, Waiting, Decided };
    State state = State::None;
    std::uint64_t fonts = 0;  // the fonts' generation it waits at
    std::string text;
  };
  // The name assistive technology hears for a label that ends in the asked text while another is
  // shown: the label with the shown text in its place, made again only when either changes.
  struct Heard {
    std::string label;
    std::string shown;
    std::string name;
  };
  std::string registry_key;
  std::optional<gui::FontFamily> family;
  std::array<Line, 2> lines{};
  std::uint64_t uses = 0;
  Shown shown{};
  Heard heard{};
};

// `shown` and `subset` through the memo: the family stays in it while its face stays ready.
const gui::FontFamily* shown_kept(const gui::Context& ctx, Owner owner, const SharedCatalog& catalog,
                                  const FaceInfo& face, SampleMemo& memo);
const gui::FontFamily* subset_kept(const gui::Context& ctx, std::string_view name, const Bytes& bytes,
                                   SampleMemo& memo);
// `sample_line` in the memo's family, laid out again only when an input or the fonts changed.
const SampleLine& sample_line_kept(const gui::Context& ctx, SampleMemo& memo, std::string_view text, gui::Color32 ink,
                                   Variations variations, std::optional<float> width, float height, float size,
                                   LayOut lay_out);

}  // namespace tovrin_font_manager::panel::faces
