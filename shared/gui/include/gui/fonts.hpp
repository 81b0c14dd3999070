#pragma once
// Fonts of a context: font data by name, ordered face lists per family, providers asked for faces
// at run time, and the glyph atlas that glyphs are rasterised into on demand, at whatever size and
// pixels-per-point text is laid out with. Nothing is baked ahead: a face costs its parse when a
// character first needs it, a glyph its rasterisation when it is first drawn.

#include <array>
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "gui/geometry.hpp"
#include "gui/texture.hpp"

namespace gui {

class Context;

namespace work {
class Executor;
}

// How a glyph's coverage becomes its alpha. Thin light-on-dark text reads better a little bolder.
struct AlphaFromCoverage {
  enum class Kind : std::uint8_t { Linear, Gamma, TwoCoverageMinusCoverageSq };
  Kind kind = Kind::Linear;
  float gamma = 1.0F;
  static constexpr AlphaFromCoverage linear() { return {Kind::Linear, 1.0F}; }
  static constexpr AlphaFromCoverage with_gamma(float g) { return {Kind::Gamma, g}; }
  static constexpr AlphaFromCoverage two_coverage_minus_coverage_sq() { return {Kind::TwoCoverageMinusCoverageSq, 1.0F}; }
  // Coverage and result in 0..1.
  float alpha(float coverage) const;
  friend constexpr bool operator==(AlphaFromCoverage, AlphaFromCoverage) = default;
};

// Nudges for a face that sits too big, too small or off the baseline beside others.
struct FontTweak {
  float scale = 1.0F;
  float y_offset_factor = 0.0F;  // times the font size, downwards
  float y_offset = 0.0F;         // points, downwards
  // Off: a fallback face hangs from the top of the row's first face by its own ascent instead of
  // sharing the row's baseline.
  bool on_baseline = true;
  friend bool operator==(const FontTweak&, const FontTweak&) = default;
};

// An OpenType variation axis value ("wght" 600) or feature value ("tnum" 1).
struct FontVariation {
  std::array<char, 4> tag{};
  float value = 0.0F;
  static FontVariation make(std::string_view tag4, float value);
  friend auto operator<=>(const FontVariation&, const FontVariation&) = default;
  friend bool operator==(const FontVariation&, const FontVariation&) = default;
};
struct FontFeature {
  std::array<char, 4> tag{};
  std::uint32_t value = 1;
  static FontFeature make(std::string_view tag4, std::uint32_t value = 1);
  friend bool operator==(const FontFeature&, const FontFeature&) = default;
};

// The bytes of a font file: owned, compiled into the program, shared with whoever handed them over,
// or the file mapped read-only (a
// large collection then costs memory only where its faces are read). A mapping stays while any
// face uses it; a file renamed over meanwhile leaves it as it was, and one cut short in place reads
// as zeros past its new end (a damaged face) instead of ending the process.
class FontBytes {
 public:
  explicit FontBytes(std::vector<std::uint8_t> owned);
  // Bytes that live as long as the program.
  static std::shared_ptr<const FontBytes> from_static(std::span<const std::uint8_t> bytes);
  // Bytes someone else holds, not copied: `owner` keeps them alive (and unchanged) for as long as
  // any face reads them.
  static std::shared_ptr<const FontBytes> shared(std::shared_ptr<const void> owner, std::span<const std::uint8_t> bytes);
  static std::shared_ptr<const FontBytes> shared(std::shared_ptr<const std::vector<std::uint8_t>> bytes);
  // The whole regular file at `path`, mapped; the error says why it could not be.
  static std::expected<std::shared_ptr<const FontBytes>, std::string> map_file(const std::string& path);

  FontBytes(const FontBytes&) = delete;
  FontBytes& operator=(const FontBytes&) = delete;
  ~FontBytes();

  const std::uint8_t* data() const { return view_.data(); }
  std::size_t size() const { return view_.size(); }
  bool empty() const { return view_.empty(); }
  std::span<const std::uint8_t> span() const { return view_; }
  auto begin() const { return view_.begin(); }
  auto end() const { return view_.end(); }

 private:
  FontBytes() = default;
  std::vector<std::uint8_t> owned_{};
  std::shared_ptr<const void> owner_{};
  void* mapping_ = nullptr;
  std::span<const std::uint8_t> view_{};
};

struct FontData {
  std::shared_ptr<const FontBytes> bytes{};
  std::uint32_t index = 0;  // face within a collection
  std::vector<FontVariation> variations{};
  FontTweak tweak{};
  // A file nothing vouches for (the user's, the network's): what its glyph loads cost is measured,
  // and its first glyphs loaded, by the fonts' checks off the frame, while the family's next face
  // draws in its place. The interface's own faces are measured where they are first drawn.
  bool untrusted = false;

  static FontData from_owned(std::vector<std::uint8_t> bytes);
  // Bytes already held elsewhere, shared rather than copied (see FontBytes::shared).
  static FontData from_shared(std::shared_ptr<const std::vector<std::uint8_t>> bytes, std::uint32_t index = 0);
  // The file, mapped (see FontBytes::map_file); none when it cannot be.
  static std::optional<FontData> from_file(const std::string& path, std::uint32_t index = 0);
  friend bool operator==(const FontData&, const FontData&) = default;
};

struct FontFamily {
  enum class Kind : std::uint8_t { Proportional, Monospace, Name };
  Kind kind = Kind::Proportional;
  std::string name{};

  static FontFamily proportional() { return {Kind::Proportional, {}}; }
  static FontFamily monospace() { return {Kind::Monospace, {}}; }
  static FontFamily named(std::string n) { return {Kind::Name, std::move(n)}; }
  std::string to_string() const;
  friend auto operator<=>(const FontFamily&, const FontFamily&) = default;
};

struct FontDefinitions {
  std::map<std::string, std::shared_ptr<const FontData>> font_data{};
  // The first face of a family that has a glyph for a character draws it.
  std::map<FontFamily, std::vector<std::string>> families{};
  friend bool operator==(const FontDefinitions&, const FontDefinitions&) = default;
};

// The toolkit's default faces: the desktop's sans-serif face and then its emoji face for the
// proportional family, its monospace face and then the proportional faces for the monospace
// family, as fontconfig names them (without faces when it finds none). Looked up once per process,
// in the machine's one set of faces (tovrin_machine_faces); every call gives the same shared font
// data. The first call may wait for that set, whose first build reads every font folder fontconfig
// has no cache of (minutes for a font it is slow to read): a window asks for them off its UI thread.
FontDefinitions default_font_definitions();
// The same faces as fontconfig finds them under the configuration file `config_file` instead of
// the desktop's, looked up anew on each call; none when the file does not load.
FontDefinitions default_font_definitions_under(const std::string& config_file);

enum class FontPriority : std::uint8_t { Highest, Lowest };

// A face to add at run time, to each listed family at the front or the back of its list.
struct FontInsert {
  std::string name{};
  FontData data{};
  std::vector<std::pair<FontFamily, FontPriority>> families{};
};

// Asked by the fonts of a context for faces they lack: once per family when the family is first
// used, and for a run of text whose first character no face of the family covers.
class FontProvider {
 public:
  virtual ~FontProvider() = default;
  virtual std::vector<FontInsert> fonts_for_family(const FontFamily& /*family*/) { return {}; }
  virtual std::optional<FontInsert> font_for_missing(const FontFamily& /*family*/, std::u32string_view /*text*/) {
    return std::nullopt;
  }
};

// Installed system fonts, found in the machine's one set of faces: the best face that covers a
// character. It may wait for that set: off a window's thread.
struct SystemFace {
  std::string name{};  // "Family Style"
  std::string path{};
  FontData data{};
};
std::optional<SystemFace> system_font_for(char32_t c, std::string_view language = {});

// Answers missing characters from the installed system fonts; each face is added once, at the
// back of the family that lacked it.
class SystemFontProvider : public FontProvider {
 public:
  std::optional<FontInsert> font_for_missing(const FontFamily& family, std::u32string_view text) override;
};

struct FontId {
  float size = 14.0F;  // points
  FontFamily family{};
  static FontId proportional(float size) { return {size, FontFamily::proportional()}; }
  static FontId monospace(float size) { return {size, FontFamily::monospace()}; }
  friend bool operator==(const FontId&, const FontId&) = default;
};

// Where a rasterised glyph lies in the atlas, and how it sits against the pen position (physical
// pixels, y down from the baseline). A colour glyph (a colour bitmap strike, colour layers) has its
// colours in the colour atlas at the same place; the parts of it drawn in the text's colour (a
// layer in the foreground colour) are coverage in the glyph atlas, as every other glyph is.
struct AtlasGlyph {
  std::array<std::uint32_t, 2> min{0, 0};
  std::array<std::uint32_t, 2> size{0, 0};
  int left = 0;
  int top = 0;
  bool coverage = true;  // drawn from the glyph atlas, in the text's colour
  bool color = false;    // drawn from the colour atlas, in its own colours
};

// What the glyph atlas did since the fonts were made: how often it started over (every glyph
// rasterised and sent again), let go of bands of glyphs no recent pass drew, and sent texels.
struct AtlasStats {
  std::uint64_t clears = 0;
  std::uint64_t evicted_bands = 0;
  std::uint64_t uploads = 0;
};

struct Galley;
struct LayoutJob;
namespace text_detail {
struct Access;
class GalleyBuilder;
}

// Everything text needs of one context. Thread-safe; layouts run under its lock.
class Fonts {
 public:
  // `max_texture_side`: the renderer's largest texture side, which bounds the glyph atlas.
  // `executor`: where untrusted faces are measured, and what wakes the window when one is (the
  // context's, for a context's fonts); an executor of their own, waking nothing, when none.
  explicit Fonts(std::shared_ptr<SharedTextures> textures, std::size_t max_texture_side = 8192,
                 std::shared_ptr<work::Executor> executor = {});
  ~Fonts();
  Fonts(const Fonts&) = delete;
  Fonts& operator=(const Fonts&) = delete;

  // Replaces every face and family list; laid-out text and rasterised glyphs are dropped.
  void set_definitions(FontDefinitions definitions);
  FontDefinitions definitions() const;
  // Whether font data is installed under the name (what `definitions` would list, without the copy).
  bool has_font(std::string_view name) const;
  // How glyph coverage becomes atlas alpha. A curve that maps coverage differently drops every
  // rasterised glyph (and bumps the generation); one that maps it the same changes nothing.
  void set_alpha_from_coverage(AlphaFromCoverage curve);
  AlphaFromCoverage alpha_from_coverage() const;
  void add_font(FontInsert insert);
  // Replaces the providers. The faces providers gave for families are let go (the families are
  // asked again when next used), so a face no provider offers any more frees its bytes. Faces
  // given for missing characters stay.
  void set_providers(std::vector<std::shared_ptr<FontProvider>> providers);

  // Whether some face of the family (providers aside) draws the character.
  bool has_glyph(const FontFamily& family, char32_t c) const;
  // Whether every character of the UTF-8 text has a glyph in the family.
  bool has_glyphs(const FontFamily& family, std::string_view text) const;
  // Whether the family's first face alone has a glyph for every character of the UTF-8 text: the
  // faces after it, which fall back for it, aside. Line breaks and the characters that draw nothing
  // by definition (joiners, direction marks and the other default ignorables) need none. None while
  // the family has no face that reads (a face served later may still come).
  std::optional<bool> first_face_covers(const FontFamily& family, std::string_view text) const;
  // Every character the family's first face maps to a glyph, in code point order; none when the
  // family has no face that reads.
  std::vector<char32_t> first_face_characters(const FontFamily& family) const;
  // Height of one row of the family's text at `size` points: the first face's ascent, descent and
  // gap, rounded to physical pixels.
  float row_height(const FontId& font, float pixels_per_point) const;
  // Changes whenever faces, family lists or the atlas layout change, so that anything cached
  // from earlier layouts can tell it is stale (see `outdated` for text that waited for a check).
  std::uint64_t generation() const;

  bool has_missing() const;
  // Characters that no face covered in layouts since the last call.
  std::vector<std::pair<FontFamily, char32_t>> take_missing();
  // Asks the providers about missing characters; true when a face was added.
  bool resolve_missing();

  std::shared_ptr<const Galley> layout(const LayoutJob& job, float pixels_per_point);
  // Goes on with a layout begun in an earlier call, paragraph by paragraph until the clock reaches
  // `until` (one paragraph at least); true once its text is whole. A builder whose rows the atlas
  // changed under starts over.
  bool layout_some(text_detail::GalleyBuilder& builder, std::chrono::steady_clock::time_point until);

  // The renderer's largest texture side (GL_MAX_TEXTURE_SIZE); the atlas starts over when its
  // width changes or it no longer fits.
  void set_max_texture_side(std::size_t side);
  // A new pass begins: glyphs and face instances no later pass uses may be let go (when the pass
  // first lays text out, instances unused for a while of such passes, or the least recently used
  // over a byte budget; atlas bands when the atlas is full). What the current pass uses is kept.
  void begin_pass();

  TextureId atlas_texture() const;
  // The colour atlas, the glyph atlas's companion of the same size for colour glyphs; none until
  // the first colour glyph is drawn.
  std::optional<TextureId> color_atlas_texture() const;
  std::array<std::size_t, 2> atlas_size() const;
  AtlasStats atlas_stats() const;
  // Faces parsed so far (a face is parsed when a character first needs it).
  std::size_t loaded_face_count() const;
  // Instances of faces at variation coordinates held now.
  std::size_t instance_count() const;
  // Checks of untrusted faces, their instances and glyphs asked for and not answered yet.
  std::size_t checks_waiting() const;
  // Waits until no check is waiting, at most `limit`; whether none is.
  bool wait_for_checks(std::chrono::milliseconds limit) const;
  // The executor's ready generation, which moves on with every check answered (and with every
  // other result of work off the frame). An answer changes no generation: of the text laid out
  // before it, only what waited for a check draws differently laid out again, and is out of date.
  std::uint64_t checks_answered() const;
  bool outdated(const Galley& galley) const;

 private:
  friend struct text_detail::Access;
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The fonts of a context; made with no faces on first use.
std::shared_ptr<Fonts> fonts(const Context& ctx);
void set_fonts(const Context& ctx, FontDefinitions definitions);
void add_font(const Context& ctx, FontInsert insert);
void set_font_providers(const Context& ctx, std::vector<std::shared_ptr<FontProvider>> providers);

}  // namespace gui
