#include "gui/fonts.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MULTIPLE_MASTERS_H
#include FT_COLOR_H
#include FT_OUTLINE_H
#include <hb.h>
#include <fontconfig/fontconfig.h>
#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <mutex>
#include <new>
#include <set>
#include <unordered_map>

#include <tovrin_atomic/io.hpp>
#include <tovrin_log/log.hpp>
#include <tovrin_utf8/decode.hpp>

#include "gui/context.hpp"
#include "gui/text.hpp"
#include "mapped_guard.hpp"
#include "text_internal.hpp"

namespace gui {

namespace {

const tovrin_log::Logger FONTS_LOG{"gui::fonts"};

std::array<char, 4> tag_of(std::string_view s) {
  std::array<char, 4> t{' ', ' ', ' ', ' '};
  for (std::size_t i = 0; i < 4 && i < s.size(); ++i) t[i] = s[i];
  return t;
}

hb_tag_t hb_tag(const std::array<char, 4>& t) { return HB_TAG(t[0], t[1], t[2], t[3]); }

// The atlas is as wide as the renderer allows up to this, and grows in height to the renderer's
// largest side; its texels stay within ATLAS_MAX_TEXELS.
constexpr std::uint32_t ATLAS_MAX_WIDTH = 2048;
constexpr std::uint32_t ATLAS_MIN_SIDE = 256;
constexpr std::uint32_t ATLAS_START_HEIGHT = 256;
constexpr std::size_t ATLAS_MAX_TEXELS = std::size_t{2048} * 16384;
// Variable-face instances are cheap, but a slider dragged across an axis makes thousands: those
// unused for this many passes that laid text out go, and their estimated bytes stay under the
// budget, least recently used first.
constexpr std::uint64_t INSTANCE_MAX_AGE = 60;
constexpr std::size_t INSTANCE_BUDGET = std::size_t{4} << 20;
constexpr std::uint32_t PAD = 1;
// A white block in the corner, so that backgrounds and lines share the glyphs' texture.
constexpr std::uint32_t WHITE_SIDE = 3;
// A colour or strike glyph takes at most this many texels, and at most this many square ems at its
// size (an emoji takes about one and a half): past either it is drawn from its outline, or as nothing.
constexpr std::size_t COLOR_GLYPH_MAX_TEXELS = std::size_t{1} << 20;
constexpr double COLOR_GLYPH_MAX_EMS = 16.0;
// A strike's image is decoded only when its header claims at most this many pixels.
constexpr std::size_t STRIKE_MAX_TEXELS = std::size_t{1} << 20;
// A glyph of more layers, or whose layers cover more texels together, is drawn from its outline.
constexpr FT_UInt LAYERS_MAX = 1024;
constexpr std::size_t LAYER_TEXELS_MAX = std::size_t{1} << 24;
// Raster storage kept for the next glyph up to this many texels; a larger glyph's goes with it.
constexpr std::size_t RASTER_KEPT_TEXELS = std::size_t{1} << 18;

}  // namespace

FontVariation FontVariation::make(std::string_view tag4, float value) { return {tag_of(tag4), value}; }
FontFeature FontFeature::make(std::string_view tag4, std::uint32_t value) { return {tag_of(tag4), value}; }

FontBytes::FontBytes(std::vector<std::uint8_t> owned) : owned_(std::move(owned)), view_(owned_) {}

std::shared_ptr<const FontBytes> FontBytes::from_static(std::span<const std::uint8_t> bytes) {
  std::shared_ptr<FontBytes> b(new FontBytes());
  b->view_ = bytes;
  return b;
}

std::shared_ptr<const FontBytes> FontBytes::shared(std::shared_ptr<const void> owner, std::span<const std::uint8_t> bytes) {
  std::shared_ptr<FontBytes> b(new FontBytes());
  b->owner_ = std::move(owner);
  b->view_ = bytes;
  return b;
}

std::shared_ptr<const FontBytes> FontBytes::shared(std::shared_ptr<const std::vector<std::uint8_t>> bytes) {
  if (!bytes) return shared(nullptr, {});
  const std::span<const std::uint8_t> view(*bytes);
  return shared(std::move(bytes), view);
}

std::expected<std::shared_ptr<const FontBytes>, std::string> FontBytes::map_file(const std::string& path) {
  // Opened without waiting: a FIFO in a font folder is refused, never blocks the caller.
  auto file = tovrin_atomic::open_regular(path, tovrin_atomic::Links::Follow);
  if (!file) return std::unexpected(std::move(file.error().message));
  const int fd = file->fd();
  struct ::stat st {};
  if (::fstat(fd, &st) != 0) return std::unexpected(std::strerror(errno));
  if (st.st_size <= 0) return std::unexpected("the file is empty");
  const auto size = static_cast<std::size_t>(st.st_size);
  void* p = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  if (p == MAP_FAILED) return std::unexpected(std::strerror(errno));
  std::shared_ptr<FontBytes> b(new FontBytes());
  if (mapped_guard::guard(p, size)) {
    // The mapping keeps the file once the descriptor is closed.
    b->mapping_ = p;
    b->view_ = {static_cast<const std::uint8_t*>(p), size};
    return b;
  }
  // No room to guard another mapping: a copy cannot be cut short by the file shrinking.
  ::munmap(p, size);
  b->owned_.resize(size);
  std::size_t done = 0;
  while (done < size) {
    const auto n = ::pread(fd, b->owned_.data() + done, size - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  b->owned_.resize(done);
  if (b->owned_.empty()) return std::unexpected("the file is empty");
  b->view_ = b->owned_;
  return b;
}

FontBytes::~FontBytes() {
  if (mapping_ == nullptr) return;
  mapped_guard::unguard(mapping_);
  ::munmap(mapping_, view_.size());
}

FontData FontData::from_owned(std::vector<std::uint8_t> bytes) {
  return {std::make_shared<const FontBytes>(std::move(bytes)), 0, {}, {}};
}

FontData FontData::from_shared(std::shared_ptr<const std::vector<std::uint8_t>> bytes, std::uint32_t index) {
  return {FontBytes::shared(std::move(bytes)), index, {}, {}};
}

std::optional<FontData> FontData::from_file(const std::string& path, std::uint32_t index) {
  // Mapped: a face of a large collection reads only the pages it uses.
  auto bytes = FontBytes::map_file(path);
  if (!bytes) return std::nullopt;
  FontData d;
  d.bytes = std::move(*bytes);
  d.index = index;
  return d;
}

float AlphaFromCoverage::alpha(float coverage) const {
  const float c = std::clamp(coverage, 0.0F, 1.0F);
  switch (kind) {
    case Kind::Linear: return c;
    case Kind::Gamma: return std::pow(c, gamma);
    case Kind::TwoCoverageMinusCoverageSq: return 2.0F * c - c * c;
  }
  return c;
}

std::string FontFamily::to_string() const {
  switch (kind) {
    case Kind::Proportional: return "Proportional";
    case Kind::Monospace: return "Monospace";
    case Kind::Name: return name;
  }
  return name;
}

// ---- System fonts ----

std::optional<SystemFace> system_font_for(char32_t c, std::string_view language) {
  static std::mutex fc_mutex;  // fontconfig's configuration is not safe to share across threads
  std::lock_guard lock(fc_mutex);
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (config == nullptr) return std::nullopt;
  FcPattern* pattern = FcPatternCreate();
  FcCharSet* wanted = FcCharSetCreate();
  FcCharSetAddChar(wanted, c);
  FcPatternAddCharSet(pattern, FC_CHARSET, wanted);
  if (!language.empty()) {
    const std::string lang(language);
    FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>(lang.c_str()));
  }
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcFontSet* set = FcFontSort(config, pattern, FcFalse, nullptr, &result);
  std::optional<SystemFace> found;
  for (int i = 0; set != nullptr && i < set->nfont && !found; ++i) {
    FcPattern* f = set->fonts[i];
    FcCharSet* cs = nullptr;
    if (FcPatternGetCharSet(f, FC_CHARSET, 0, &cs) != FcResultMatch || FcCharSetHasChar(cs, c) == FcFalse) continue;
    FcChar8* format = nullptr;
    if (FcPatternGetString(f, FC_FONTFORMAT, 0, &format) == FcResultMatch) {
      const std::string_view fmt_name(reinterpret_cast<const char*>(format));
      if (fmt_name != "TrueType" && fmt_name != "CFF") continue;
    }
    FcChar8* file = nullptr;
    FcChar8* family = nullptr;
    FcChar8* style = nullptr;
    int index = 0;
    if (FcPatternGetString(f, FC_FILE, 0, &file) != FcResultMatch) continue;
    FcPatternGetInteger(f, FC_INDEX, 0, &index);
    FcPatternGetString(f, FC_FAMILY, 0, &family);
    FcPatternGetString(f, FC_STYLE, 0, &style);
    const std::string path(reinterpret_cast<const char*>(file));
    auto data = FontData::from_file(path, static_cast<std::uint32_t>(std::max(index, 0)));
    if (!data) continue;
    const std::string fam = family != nullptr ? reinterpret_cast<const char*>(family) : path;
    const std::string sty = style != nullptr ? reinterpret_cast<const char*>(style) : "Regular";
    found = SystemFace{fam + " " + sty, path, std::move(*data)};
  }
  if (set != nullptr) FcFontSetDestroy(set);
  FcCharSetDestroy(wanted);
  FcPatternDestroy(pattern);
  FcConfigDestroy(config);
  return found;
}

namespace {

// The face fontconfig picks for a pattern such as "sans-serif" or "emoji".
std::optional<SystemFace> matched_face(FcConfig* config, const char* name) {
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(name));
  std::optional<SystemFace> found;
  if (pattern != nullptr) {
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    FcChar8* file = nullptr;
    FcChar8* family = nullptr;
    FcChar8* style = nullptr;
    int index = 0;
    if (match != nullptr && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
      FcPatternGetInteger(match, FC_INDEX, 0, &index);
      FcPatternGetString(match, FC_FAMILY, 0, &family);
      FcPatternGetString(match, FC_STYLE, 0, &style);
      const std::string path(reinterpret_cast<const char*>(file));
      if (auto data = FontData::from_file(path, static_cast<std::uint32_t>(std::max(index, 0)))) {
        const std::string fam = family != nullptr ? reinterpret_cast<const char*>(family) : path;
        const std::string sty = style != nullptr ? reinterpret_cast<const char*>(style) : "Regular";
        found = SystemFace{fam + " " + sty, path, std::move(*data)};
      }
    }
    if (match != nullptr) FcPatternDestroy(match);
    FcPatternDestroy(pattern);
  }
  return found;
}

// Takes the configuration and destroys it; none gives no faces.
FontDefinitions find_default_definitions(FcConfig* config) {
  FontDefinitions d;
  if (config == nullptr) return d;
  auto add = [&](const char* pattern, FontFamily family) {
    auto face = matched_face(config, pattern);
    if (!face) return;
    auto& names = d.families[family];
    if (std::find(names.begin(), names.end(), face->name) != names.end()) return;
    d.font_data.try_emplace(face->name, std::make_shared<const FontData>(std::move(face->data)));
    names.push_back(face->name);
  };
  add("sans-serif", FontFamily::proportional());
  add("emoji", FontFamily::proportional());
  add("monospace", FontFamily::monospace());
  for (const auto& name : d.families[FontFamily::proportional()]) {
    auto& mono = d.families[FontFamily::monospace()];
    if (std::find(mono.begin(), mono.end(), name) == mono.end()) mono.push_back(name);
  }
  FcConfigDestroy(config);
  return d;
}

}  // namespace

FontDefinitions default_font_definitions() {
  // Loading the configuration reads every font folder fontconfig has no cache of: once, for all three.
  static const FontDefinitions DEFAULTS = find_default_definitions(FcInitLoadConfigAndFonts());
  return DEFAULTS;
}

FontDefinitions default_font_definitions_under(const std::string& config_file) {
  FcConfig* config = FcConfigCreate();
  if (config == nullptr) return {};
  if (FcConfigParseAndLoad(config, reinterpret_cast<const FcChar8*>(config_file.c_str()), FcTrue) == FcFalse ||
      FcConfigBuildFonts(config) == FcFalse) {
    FcConfigDestroy(config);
    return {};
  }
  return find_default_definitions(config);
}

std::optional<FontInsert> SystemFontProvider::font_for_missing(const FontFamily& family, std::u32string_view text) {
  if (text.empty()) return std::nullopt;
  auto face = system_font_for(text.front());
  if (!face) return std::nullopt;
  return FontInsert{face->name, std::move(face->data), {{family, FontPriority::Lowest}}};
}

// ---- Faces ----

namespace text_detail {

FaceInstance::~FaceInstance() {
  if (hb != nullptr) hb_font_destroy(hb);
}

}  // namespace text_detail

using text_detail::FaceInstance;

struct Fonts::Impl {
  mutable std::mutex mutex;
  std::shared_ptr<SharedTextures> textures;
  std::size_t max_side;
  FT_Library ft = nullptr;
  FontDefinitions defs;
  std::vector<std::shared_ptr<FontProvider>> providers;
  std::set<FontFamily> families_asked;
  // Changed under the mutex; read without it, since text caches ask for it on every lookup.
  std::atomic<std::uint64_t> generation = 1;
  // What providers added when asked for a family: the names whose data they gave and the family
  // lists they joined. A provider reload lets go of both, since every family is asked again; a face
  // a provider stopped offering then frees its bytes.
  std::set<std::string, std::less<>> provided_data;
  std::vector<std::pair<FontFamily, std::string>> provided_in;
  // Passes seen (begin_pass); what was used in the current one is never let go.
  std::uint64_t pass = 0;
  // Passes that laid text out: instances age by these, so that a page drawn from laid-out text
  // keeps its faces however long it stays.
  std::uint64_t layout_passes = 0;
  std::optional<std::uint64_t> laid_out_in;
  std::uint64_t next_serial = 1;

  struct Loaded {
    std::shared_ptr<const FontData> data;
    FT_Face coverage = nullptr;  // no variations: only asked which glyphs exist
    FT_Face raster = nullptr;    // draws every instance's glyphs, set to its coordinates
    std::vector<FT_Fixed> raster_coords;
    hb_face_t* hb_face = nullptr;
    FT_MM_Var* axes = nullptr;
    bool failed = false;
    std::map<std::vector<FontVariation>, std::unique_ptr<FaceInstance>> instances;
    // The instance each asked set of variations came to, so that a layout's lookups neither read
    // the face's axes again nor allocate.
    std::map<std::vector<FontVariation>, FaceInstance*> by_request;
  };
  std::map<std::string, Loaded> loaded;
  std::size_t instance_bytes = 0;

  // Missing characters: recorded by layouts, answered by providers once each.
  std::vector<std::pair<FontFamily, char32_t>> missing;
  std::set<std::pair<FontFamily, char32_t>> asked;

  // Atlas: shelves, each a band of rows that glyphs of about its height fill left to right. When
  // the atlas is full at its largest size, shelves no glyph of this pass used are let go, oldest
  // first; only when this pass alone fills it does it start over.
  TextureId atlas_id{};
  AlphaImage atlas;
  std::uint32_t width = 1024;
  std::uint32_t height_limit = 8192;
  struct GlyphKey {
    std::uint64_t face;  // the instance's serial
    std::uint32_t gid;
    std::int32_t size_64;
    bool operator==(const GlyphKey&) const = default;
  };
  struct GlyphKeyHash {
    std::size_t operator()(const GlyphKey& k) const noexcept {
      return std::hash<std::uint64_t>{}(k.face * 0x9E3779B97F4A7C15ULL) ^ (std::size_t{k.gid} * 0xC2B2AE3D27D4EB4FULL) ^
             (static_cast<std::size_t>(k.size_64) << 20U);
    }
  };
  struct Shelf {
    std::uint32_t y = 0;
    std::uint32_t h = 0;  // rows, the padding below included; 0 for a slot not in use
    std::uint32_t x = 0;  // where the next glyph goes
    std::uint64_t stamp = 0;  // the last pass that drew from it
    bool pinned = false;      // the white block's
    std::vector<GlyphKey> keys;
  };
  std::vector<Shelf> shelves;
  std::uint32_t bottom = 0;  // rows below this hold no shelf
  struct Placed {
    AtlasGlyph glyph;
    std::uint32_t shelf = 0;
  };
  std::unordered_map<GlyphKey, Placed, GlyphKeyHash> glyphs;
  // Rectangles written since the last upload, kept apart: glyphs go onto shelves all over the atlas,
  // and one band around them all would send the rows between again.
  struct Dirty {
    std::uint32_t x0, y0, x1, y1;
    auto operator<=>(const Dirty&) const = default;
  };
  std::vector<Dirty> dirty_rows;
  bool atlas_resized = false;  // started over: the whole atlas goes up again
  bool atlas_grown = false;    // taller, the rows already up kept
  // Colour glyphs take their place on the shelves as every glyph does (transparent in the glyph
  // atlas) and keep their colours at the same place in this companion of the same size, so that one
  // packing, one eviction and one set of texture coordinates serve both. Made with the first colour
  // glyph: text without any sends no colour texels.
  std::optional<TextureId> color_id;
  ColorImage color;
  std::vector<Dirty> color_dirty;
  bool color_resized = false;
  bool color_grown = false;
  // What a colour or strike glyph is made of before it is placed.
  struct Raster {
    std::uint32_t w = 0;
    std::uint32_t h = 0;
    int left = 0;
    int top = 0;
    std::vector<float> coverage;  // w × h in 0..1, or empty
    std::vector<std::array<float, 4>> rgba;  // w × h premultiplied in 0..1, or empty
  };
  Raster raster_scratch;
  // A layer that reaches out of its glyph's box, rasterised where it is inside.
  std::vector<std::uint8_t> layer_scratch;
  static void clear(Raster& r) {
    r.w = 0;
    r.h = 0;
    r.left = 0;
    r.top = 0;
    r.coverage.clear();  // the storage is kept for the next glyph
    r.rgba.clear();
  }
  // What a large glyph took goes with it: the next glyphs are text-sized again.
  void release_large_scratch() {
    if (raster_scratch.coverage.capacity() + raster_scratch.rgba.capacity() > RASTER_KEPT_TEXELS) {
      std::vector<float>().swap(raster_scratch.coverage);
      std::vector<std::array<float, 4>>().swap(raster_scratch.rgba);
    }
    if (layer_scratch.capacity() > RASTER_KEPT_TEXELS) std::vector<std::uint8_t>().swap(layer_scratch);
  }
  AtlasStats stats{};
  AlphaFromCoverage curve{};
  std::array<std::uint8_t, 256> alpha_of = alpha_table(curve);

  static std::array<std::uint8_t, 256> alpha_table(AlphaFromCoverage curve) {
    std::array<std::uint8_t, 256> t{};
    // Uncovered texels stay transparent whatever the curve (a gamma of 0 would fill the box).
    for (std::size_t i = 1; i < t.size(); ++i) {
      const float a = curve.alpha(static_cast<float>(i) / 255.0F);
      t[i] = static_cast<std::uint8_t>(std::lround(std::clamp(std::isfinite(a) ? a : 1.0F, 0.0F, 1.0F) * 255.0F));
    }
    return t;
  }

  ~Impl() {
    for (auto& [name, l] : loaded) drop_face(l);
    loaded.clear();
    if (ft != nullptr) FT_Done_FreeType(ft);
  }

  static std::size_t estimated_bytes(const FaceInstance& inst) {
    // The shaper's font with its caches and coordinates, the two lookup entries, the instance.
    return 2048 + sizeof(FaceInstance) + inst.coords.size() * sizeof(FT_Fixed) * 4;
  }

  void forget_glyphs(const std::set<std::uint64_t>& serials) {
    if (serials.empty()) return;
    std::erase_if(glyphs, [&](const auto& g) { return serials.contains(g.first.face); });
  }

  void drop_face(Loaded& l) {
    std::set<std::uint64_t> serials;
    for (auto& [v, inst] : l.instances) {
      serials.insert(inst->serial);
      instance_bytes -= std::min(instance_bytes, estimated_bytes(*inst));
    }
    forget_glyphs(serials);
    l.by_request.clear();
    l.instances.clear();
    if (l.hb_face != nullptr) hb_face_destroy(l.hb_face);
    l.hb_face = nullptr;
    if (l.axes != nullptr) FT_Done_MM_Var(ft, l.axes);
    l.axes = nullptr;
    if (l.raster != nullptr) FT_Done_Face(l.raster);
    l.raster = nullptr;
    if (l.coverage != nullptr) FT_Done_Face(l.coverage);
    l.coverage = nullptr;
  }

  // The first layout of a pass: no galley being made holds an instance yet, and those the last
  // passes made were used or not.
  void begin_layouts() {
    if (laid_out_in == pass) return;
    laid_out_in = pass;
    ++layout_passes;
    trim_instances();
  }

  // Lets go of instances no pass used for a while, and of the least recently used ones while their
  // bytes are over the budget. Never of those the current pass used: layouts hold them.
  void trim_instances() {
    struct Candidate {
      std::uint64_t last_used;
      Loaded* face;
      FaceInstance* inst;
    };
    // Kept for the next pass that lays text out; nothing below comes back here.
    thread_local std::vector<Candidate> idle;
    idle.clear();
    for (auto& [name, l] : loaded) {
      for (auto& [v, inst] : l.instances) {
        if (inst->last_used < layout_passes) idle.push_back({inst->last_used, &l, inst.get()});
      }
    }
    if (idle.empty()) return;
    std::sort(idle.begin(), idle.end(), [](const Candidate& a, const Candidate& b) { return a.last_used < b.last_used; });
    std::set<std::uint64_t> serials;
    const std::size_t target = INSTANCE_BUDGET / 4 * 3;
    bool over = instance_bytes > INSTANCE_BUDGET;
    for (const auto& c : idle) {
      const bool old = c.last_used + INSTANCE_MAX_AGE < layout_passes;
      if (!old && !over) break;
      serials.insert(c.inst->serial);
      instance_bytes -= std::min(instance_bytes, estimated_bytes(*c.inst));
      std::erase_if(c.face->by_request, [&](const auto& r) { return r.second == c.inst; });
      std::erase_if(c.face->instances, [&](const auto& r) { return r.second.get() == c.inst; });
      over = over && instance_bytes > target;
    }
    forget_glyphs(serials);
  }

  void reset_atlas() {
    glyphs.clear();
    shelves.clear();
    atlas.size = {width, ATLAS_START_HEIGHT};
    atlas.texels.assign(std::size_t{width} * ATLAS_START_HEIGHT, 0);
    for (std::uint32_t y = 0; y < WHITE_SIDE; ++y)
      for (std::uint32_t x = 0; x < WHITE_SIDE; ++x) atlas.texels[y * width + x] = 255;
    shelves.push_back({0, WHITE_SIDE + PAD, WHITE_SIDE + PAD, 0, true, {}});
    bottom = WHITE_SIDE + PAD;
    dirty_rows.clear();
    atlas_resized = true;
    if (color_id) {
      color.size = atlas.size;
      color.pixels.assign(std::size_t{width} * ATLAS_START_HEIGHT, Color32{0, 0, 0, 0});
      color_dirty.clear();
      color_resized = true;
    }
    ++stats.clears;
    ++generation;
  }

  // The renderer's largest texture side: the atlas is laid out again only when its width or the
  // rows it already has no longer fit.
  void set_max_side(std::size_t side) {
    max_side = std::max<std::size_t>(side, ATLAS_MIN_SIDE);
    const auto w = static_cast<std::uint32_t>(std::min<std::size_t>(max_side, ATLAS_MAX_WIDTH));
    height_limit = static_cast<std::uint32_t>(std::min(max_side, ATLAS_MAX_TEXELS / w));
    if (w != width || atlas.size[1] > height_limit) {
      width = w;
      reset_atlas();
    }
  }

  Loaded* face(const std::string& name) {
    auto it = loaded.find(name);
    auto d = defs.font_data.find(name);
    if (d == defs.font_data.end()) return nullptr;
    if (it != loaded.end() && it->second.data != d->second) {
      drop_face(it->second);
      loaded.erase(it);
      it = loaded.end();
    }
    if (it == loaded.end()) {
      Loaded l;
      l.data = d->second;
      const auto& bytes = l.data->bytes;
      if (!bytes || FT_New_Memory_Face(ft, bytes->data(), static_cast<FT_Long>(bytes->size()),
                                       static_cast<FT_Long>(l.data->index), &l.coverage) != 0) {
        FONTS_LOG.warn("font \"{}\" cannot be read; its characters fall back to other faces", name);
        l.failed = true;
        l.coverage = nullptr;
      }
      it = loaded.emplace(name, std::move(l)).first;
    }
    return it->second.failed ? nullptr : &it->second;
  }

  bool covers(const std::string& name, char32_t c) {
    Loaded* l = face(name);
    return l != nullptr && FT_Get_Char_Index(l->coverage, c) != 0;
  }

  FaceInstance* instance(const std::string& name, const std::vector<FontVariation>& extra) {
    Loaded* l = face(name);
    if (l == nullptr) return nullptr;
    FaceInstance* found = nullptr;
    if (auto known = l->by_request.find(extra); known != l->by_request.end()) {
      found = known->second;
    } else {
      found = make_instance(l, extra);
      if (found != nullptr) l->by_request.emplace(extra, found);
    }
    if (found != nullptr) found->last_used = layout_passes;
    return found;
  }

  // What every instance of the face shares, made with the first one.
  bool share_tables(Loaded* l) {
    if (l->hb_face != nullptr) return true;
    const auto& bytes = *l->data->bytes;
    if (FT_New_Memory_Face(ft, bytes.data(), static_cast<FT_Long>(bytes.size()), static_cast<FT_Long>(l->data->index),
                           &l->raster) != 0) {
      l->raster = nullptr;
      return false;
    }
    if (FT_HAS_MULTIPLE_MASTERS(l->coverage) && FT_Get_MM_Var(l->coverage, &l->axes) != 0) l->axes = nullptr;
    hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(bytes.data()), static_cast<unsigned>(bytes.size()),
                                     HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    l->hb_face = hb_face_create(blob, l->data->index);
    hb_blob_destroy(blob);
    return true;
  }

  FaceInstance* make_instance(Loaded* l, const std::vector<FontVariation>& extra) {
    if (!share_tables(l)) return nullptr;
    // The face's own coordinates first; the format's override them, but only on axes the face has.
    std::vector<FontVariation> vars = l->data->variations;
    for (const auto& v : extra) {
      auto it = std::find_if(vars.begin(), vars.end(), [&](const FontVariation& o) { return o.tag == v.tag; });
      if (it != vars.end()) it->value = v.value;
      else vars.push_back(v);
    }
    const FT_MM_Var* mm = l->axes;
    std::vector<FontVariation> applied;
    if (mm != nullptr) {
      for (const auto& v : vars) {
        for (FT_UInt a = 0; a < mm->num_axis; ++a) {
          if (mm->axis[a].tag == hb_tag(v.tag)) applied.push_back(v);
        }
      }
    }
    std::sort(applied.begin(), applied.end(), [](const auto& a, const auto& b) { return a.tag < b.tag; });
    if (auto found = l->instances.find(applied); found != l->instances.end()) return found->second.get();
    auto inst = std::make_unique<FaceInstance>();
    inst->data = l->data;
    inst->tweak = l->data->tweak;
    inst->serial = next_serial++;
    inst->ft = l->raster;
    inst->ft_coords = &l->raster_coords;
    if (mm != nullptr) {
      inst->coords.resize(mm->num_axis);
      for (FT_UInt a = 0; a < mm->num_axis; ++a) {
        inst->coords[a] = mm->axis[a].def;
        for (const auto& v : applied) {
          if (mm->axis[a].tag == hb_tag(v.tag)) {
            const double clamped = std::clamp(static_cast<double>(v.value), mm->axis[a].minimum / 65536.0,
                                              mm->axis[a].maximum / 65536.0);
            inst->coords[a] = static_cast<FT_Fixed>(std::lround(clamped * 65536.0));
          }
        }
      }
    }
    inst->hb = hb_font_create(l->hb_face);
    inst->upem = std::max(1U, hb_face_get_upem(l->hb_face));
    hb_font_set_scale(inst->hb, static_cast<int>(inst->upem), static_cast<int>(inst->upem));
    if (!applied.empty()) {
      std::vector<hb_variation_t> hv;
      for (const auto& v : applied) hv.push_back({hb_tag(v.tag), v.value});
      hb_font_set_variations(inst->hb, hv.data(), static_cast<unsigned>(hv.size()));
    }
    hb_font_extents_t ext{};
    hb_font_get_h_extents(inst->hb, &ext);
    inst->ascent = static_cast<float>(ext.ascender) / static_cast<float>(inst->upem);
    inst->descent = static_cast<float>(-ext.descender) / static_cast<float>(inst->upem);
    inst->line_gap = static_cast<float>(ext.line_gap) / static_cast<float>(inst->upem);
    instance_bytes += estimated_bytes(*inst);
    auto* raw = inst.get();
    l->instances.emplace(std::move(applied), std::move(inst));
    return raw;
  }

  void ask_family(const FontFamily& family) {
    if (!families_asked.insert(family).second) return;
    for (const auto& p : providers) {
      for (auto& insert : p->fonts_for_family(family)) add(std::move(insert), true);
    }
  }

  // A provider's face never displaces data installed under the same name by the owner of the fonts.
  void add(FontInsert insert, bool provided = false) {
    const auto existing = defs.font_data.find(insert.name);
    const bool owned = existing != defs.font_data.end() && !provided_data.contains(insert.name);
    if (!(provided && owned)) {
      defs.font_data[insert.name] = std::make_shared<const FontData>(std::move(insert.data));
      if (provided) provided_data.insert(insert.name);
      else provided_data.erase(insert.name);
    }
    for (const auto& [family, priority] : insert.families) {
      auto& names = defs.families[family];
      const bool listed = std::find(names.begin(), names.end(), insert.name) != names.end();
      std::erase(names, insert.name);
      if (priority == FontPriority::Highest) names.insert(names.begin(), insert.name);
      else names.push_back(insert.name);
      if (provided && !listed) provided_in.emplace_back(family, insert.name);
      if (!provided) std::erase(provided_in, std::pair{family, insert.name});
    }
    ++generation;
  }

  void drop_provided() {
    for (const auto& [family, name] : provided_in) {
      auto it = defs.families.find(family);
      if (it == defs.families.end()) continue;
      std::erase(it->second, name);
      if (it->second.empty()) defs.families.erase(it);
    }
    provided_in.clear();
    for (const auto& name : provided_data) {
      defs.font_data.erase(name);
      if (auto l = loaded.find(name); l != loaded.end()) {
        drop_face(l->second);
        loaded.erase(l);
      }
    }
    provided_data.clear();
  }

  const std::vector<std::string>& family_faces(const FontFamily& family) {
    ask_family(family);
    static const std::vector<std::string> NONE;
    auto it = defs.families.find(family);
    return it == defs.families.end() ? NONE : it->second;
  }

  // The face of the family that draws `c`: the first in its list that covers it.
  std::optional<std::string> face_for(const FontFamily& family, char32_t c) {
    for (const auto& name : family_faces(family)) {
      if (covers(name, c)) return name;
    }
    return std::nullopt;
  }

  void note_missing(const FontFamily& family, char32_t c) {
    if (asked.insert({family, c}).second) missing.emplace_back(family, c);
  }

  void mark_dirty(std::uint32_t x0, std::uint32_t y0, std::uint32_t x1, std::uint32_t y1) {
    mark_dirty(dirty_rows, x0, y0, x1, y1);
  }
  static void mark_dirty(std::vector<Dirty>& dirty, std::uint32_t x0, std::uint32_t y0, std::uint32_t x1, std::uint32_t y1) {
    for (auto& d : dirty) {
      // Rows in common: one rectangle around both (glyphs of one shelf end up in one).
      if (y0 < d.y1 && d.y0 < y1) {
        d = {std::min(d.x0, x0), std::min(d.y0, y0), std::max(d.x1, x1), std::max(d.y1, y1)};
        return;
      }
    }
    dirty.push_back({x0, y0, x1, y1});
  }

  bool grow_to(std::uint32_t rows) {
    if (rows > height_limit) return false;
    while (rows > atlas.size[1]) {
      const std::size_t grown = std::min<std::size_t>(atlas.size[1] * 2, height_limit);
      // Both or neither: a glyph is written to both at the same place.
      try {
        if (color_id) color.pixels.resize(std::size_t{width} * grown, Color32{0, 0, 0, 0});
        atlas.texels.resize(std::size_t{width} * grown, 0);
      } catch (const std::bad_alloc&) {
        if (color_id) color.pixels.resize(std::size_t{width} * atlas.size[1]);
        return false;
      }
      atlas.size[1] = grown;
      atlas_grown = true;
      if (color_id) {
        color.size = atlas.size;
        color_grown = true;
      }
      ++generation;  // texture coordinates of earlier glyphs no longer hold
    }
    return true;
  }

  std::uint32_t new_shelf(std::uint32_t y, std::uint32_t h) {
    for (std::uint32_t i = 0; i < shelves.size(); ++i) {
      if (shelves[i].h == 0) {
        shelves[i] = {y, h, 0, pass, false, {}};
        return i;
      }
    }
    shelves.push_back({y, h, 0, pass, false, {}});
    return static_cast<std::uint32_t>(shelves.size() - 1);
  }

  // A shelf glyphs `h` rows tall may share without wasting much of it.
  static bool suits(const Shelf& s, std::uint32_t band) { return s.h >= band && s.h <= band + band / 2 + 8; }

  // Lets go of the shelves in [from, to) of `order` (by rows), which become one empty band.
  std::uint32_t evict(const std::vector<std::uint32_t>& order, std::size_t from, std::size_t to) {
    const std::uint32_t y0 = shelves[order[from]].y;
    const std::uint32_t y1 = shelves[order[to - 1]].y + shelves[order[to - 1]].h;
    for (std::size_t k = from; k < to; ++k) {
      auto& s = shelves[order[k]];
      for (const auto& key : s.keys) glyphs.erase(key);
      s = Shelf{};
    }
    std::fill(atlas.texels.begin() + static_cast<std::ptrdiff_t>(std::size_t{y0} * width),
              atlas.texels.begin() + static_cast<std::ptrdiff_t>(std::size_t{y1} * width), 0);
    mark_dirty(0, y0, width, y1);
    if (color_id) {
      std::fill(color.pixels.begin() + static_cast<std::ptrdiff_t>(std::size_t{y0} * width),
                color.pixels.begin() + static_cast<std::ptrdiff_t>(std::size_t{y1} * width), Color32{0, 0, 0, 0});
      mark_dirty(color_dirty, 0, y0, width, y1);
    }
    ++stats.evicted_bands;
    ++generation;  // galleys drawn from those rows must be laid out again
    return new_shelf(y0, y1 - y0);
  }

  // The shelf a `w` by `h` glyph goes on, and where on it; none when even letting go of every
  // shelf this pass did not use leaves no room.
  std::optional<std::uint32_t> place(std::uint32_t w, std::uint32_t h, std::uint32_t& x, std::uint32_t& y) {
    if (w + PAD > width) return std::nullopt;
    const std::uint32_t band = h + PAD;
    auto put = [&](std::uint32_t i) {
      auto& s = shelves[i];
      if (s.keys.empty() && !s.pinned && s.h > band + band / 2 + 8) {
        // A freed band much taller than the glyph: the rest stays free below it.
        const std::uint32_t rest = s.h - band;
        s.h = band;
        const std::uint32_t y_rest = s.y + band;
        new_shelf(y_rest, rest);
      }
      auto& t = shelves[i];
      x = t.x;
      y = t.y;
      t.x += w + PAD;
      return i;
    };
    std::optional<std::uint32_t> best;
    for (std::uint32_t i = 0; i < shelves.size(); ++i) {
      const auto& s = shelves[i];
      if (s.h == 0 || s.x + w + PAD > width) continue;
      const bool fits = s.keys.empty() && !s.pinned ? s.h >= band : suits(s, band);
      if (fits && (!best || s.h < shelves[*best].h)) best = i;
    }
    if (best) return put(*best);
    // A new shelf below the others, a little taller than the glyph so that its neighbours in size fit.
    const std::uint32_t tall = std::min<std::uint32_t>((band + 7) / 8 * 8, height_limit);
    if (bottom + tall <= height_limit && grow_to(bottom + tall)) {
      const std::uint32_t i = new_shelf(bottom, tall);
      bottom += tall;
      return put(i);
    }
    if (bottom + band <= height_limit && grow_to(bottom + band)) {
      const std::uint32_t i = new_shelf(bottom, band);
      bottom += band;
      return put(i);
    }
    // Full: the run of adjacent shelves that no glyph of this pass is on, tall enough, whose most
    // recent use is oldest.
    std::vector<std::uint32_t> order;
    for (std::uint32_t i = 0; i < shelves.size(); ++i) {
      if (shelves[i].h != 0) order.push_back(i);
    }
    std::sort(order.begin(), order.end(), [&](auto a, auto b) { return shelves[a].y < shelves[b].y; });
    std::optional<std::pair<std::size_t, std::size_t>> run;
    std::uint64_t run_stamp = 0;
    for (std::size_t from = 0; from < order.size(); ++from) {
      std::uint32_t rows = 0;
      std::uint64_t newest = 0;
      for (std::size_t to = from; to < order.size(); ++to) {
        const auto& s = shelves[order[to]];
        if (s.pinned || (s.stamp >= pass && !s.keys.empty())) break;
        if (to > from && shelves[order[to - 1]].y + shelves[order[to - 1]].h != s.y) break;
        rows += s.h;
        newest = std::max(newest, s.keys.empty() ? 0 : s.stamp);
        if (rows >= band) {
          if (!run || newest < run_stamp) {
            run = std::pair{from, to + 1};
            run_stamp = newest;
          }
          break;
        }
      }
    }
    if (!run) return std::nullopt;
    return put(evict(order, run->first, run->second));
  }

  std::optional<AtlasGlyph> glyph(FaceInstance* inst, std::uint32_t gid, float size_px) {
    const GlyphKey key{inst->serial, gid, static_cast<std::int32_t>(std::lround(size_px * 64.0F))};
    if (auto it = glyphs.find(key); it != glyphs.end()) {
      shelves[it->second.shelf].stamp = pass;
      return it->second.glyph;
    }
    // Running out of memory on one glyph leaves that glyph out, not the program.
    try {
      auto made = rasterise(inst, key);
      release_large_scratch();
      return made;
    } catch (const std::bad_alloc&) {
      clear(raster_scratch);
      release_large_scratch();
      try {
        FONTS_LOG.warn("glyph {} at {} px is left out: no memory to draw it", key.gid, static_cast<float>(key.size_64) / 64.0F);
      } catch (const std::bad_alloc&) {
      }
      return std::nullopt;
    }
  }

  // Draws a glyph not in the atlas yet and puts it there. One that cannot be placed even in an
  // emptied atlas is kept as empty: asking for it again would only start the atlas over.
  std::optional<AtlasGlyph> rasterise(FaceInstance* inst, const GlyphKey& key) {
    const std::uint32_t gid = key.gid;
    FT_Face face = inst->ft;
    if (face == nullptr) return std::nullopt;
    if (!inst->coords.empty() && *inst->ft_coords != inst->coords) {
      if (FT_Set_Var_Design_Coordinates(face, static_cast<FT_UInt>(inst->coords.size()),
                                        const_cast<FT_Fixed*>(inst->coords.data())) != 0) {
        return std::nullopt;
      }
      *inst->ft_coords = inst->coords;
    }
    const float px = static_cast<float>(key.size_64) / 64.0F;
    // Colour bitmap strikes (and a face of strikes alone, whatever their colours) are drawn from the
    // strike nearest the size, scaled to it; a scalable face falls back to its outline.
    if (FT_HAS_FIXED_SIZES(face) && (FT_HAS_COLOR(face) || !FT_IS_SCALABLE(face))) {
      if (strike(face, gid, px, raster_scratch) || !FT_IS_SCALABLE(face)) return put_raster(key, raster_scratch);
    }
    if (FT_Set_Char_Size(face, 0, key.size_64, 72, 72) != 0) return std::nullopt;
    if (FT_HAS_COLOR(face) && layers(face, gid, px, raster_scratch)) return put_raster(key, raster_scratch);
    if (FT_Load_Glyph(face, gid, FT_LOAD_DEFAULT | FT_LOAD_TARGET_LIGHT | FT_LOAD_NO_BITMAP) != 0) return std::nullopt;
    FT_GlyphSlot slot = face->glyph;
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
      const PixelBox box = pixel_box(slot->outline);
      if (!box.empty() && !placeable(box.width(), box.height())) return keep_empty(key);
    }
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return std::nullopt;
    const FT_Bitmap& bm = slot->bitmap;
    AtlasGlyph g;
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    g.size = {bm.width, bm.rows};
    std::uint32_t shelf = 0;
    if (bm.width > 0 && bm.rows > 0) {
      std::uint32_t x = 0;
      std::uint32_t y = 0;
      const auto placed = place_or_start_over(bm.width, bm.rows, x, y);
      if (!placed) return keep_empty(key);
      shelf = *placed;
      g.min = {x, y};
      for (unsigned r = 0; r < bm.rows; ++r) {
        const unsigned char* src = bm.buffer + static_cast<std::ptrdiff_t>(r) * bm.pitch;
        for (unsigned col = 0; col < bm.width; ++col) {
          std::uint8_t a = 0;
          if (bm.pixel_mode == FT_PIXEL_MODE_GRAY) a = alpha_of[src[col]];
          else if (bm.pixel_mode == FT_PIXEL_MODE_MONO) a = ((src[col / 8] >> (7 - col % 8)) & 1U) != 0 ? alpha_of[255] : 0;
          atlas.texels[std::size_t{y + r} * width + x + col] = a;
        }
      }
      mark_dirty(x, y, x + bm.width, y + bm.rows);
    }
    keep(key, g, shelf);
    return g;
  }

  void keep(const GlyphKey& key, const AtlasGlyph& g, std::uint32_t shelf) {
    shelves[shelf].keys.push_back(key);
    shelves[shelf].stamp = pass;
    glyphs.emplace(key, Placed{g, shelf});
  }

  // Kept on the white block's shelf, which is never let go: only a start over asks for it again.
  AtlasGlyph keep_empty(const GlyphKey& key) {
    AtlasGlyph g;
    g.coverage = false;
    keep(key, g, 0);
    return g;
  }

  // Whether a `w` by `h` glyph fits in the atlas at its largest once emptied.
  bool placeable(std::uint64_t w, std::uint64_t h) const {
    return w + PAD <= width && h + PAD + WHITE_SIDE + PAD <= height_limit;
  }

  // Whether a colour or strike glyph of `w` by `h` texels at `px` pixels per em is drawn as it is.
  bool color_glyph_fits(double w, double h, float px) const {
    const double area = w * h;
    const double em = px;
    return w >= 0.0 && h >= 0.0 && w + PAD <= width && h + PAD + WHITE_SIDE + PAD <= height_limit &&
           area <= static_cast<double>(COLOR_GLYPH_MAX_TEXELS) && area <= COLOR_GLYPH_MAX_EMS * em * em;
  }

  // The texels a glyph's bitmap spans, as the rasteriser lays it out from the outline's control box;
  // y up from the baseline.
  struct PixelBox {
    std::int64_t x0 = 0;
    std::int64_t y0 = 0;
    std::int64_t x1 = 0;
    std::int64_t y1 = 0;
    bool empty() const { return x1 <= x0 || y1 <= y0; }
    std::uint64_t width() const { return empty() ? 0 : static_cast<std::uint64_t>(x1 - x0); }
    std::uint64_t height() const { return empty() ? 0 : static_cast<std::uint64_t>(y1 - y0); }
    bool within(const PixelBox& o) const { return x0 >= o.x0 && y0 >= o.y0 && x1 <= o.x1 && y1 <= o.y1; }
    PixelBox cut(const PixelBox& o) const {
      return {std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
    }
  };
  static PixelBox pixel_box(const FT_Outline& outline) {
    FT_BBox cbox{};
    FT_Outline_Get_CBox(&outline, &cbox);
    return {cbox.xMin >> 6, cbox.yMin >> 6, (cbox.xMax + 63) >> 6, (cbox.yMax + 63) >> 6};
  }

  std::optional<std::uint32_t> place_or_start_over(std::uint32_t w, std::uint32_t h, std::uint32_t& x, std::uint32_t& y) {
    if (!placeable(w, h)) return std::nullopt;
    if (auto placed = place(w, h, x, y)) return placed;
    // This pass alone fills the atlas at its largest: start over; the next pass lays everything
    // out again.
    reset_atlas();
    return place(w, h, x, y);
  }

  void make_color_atlas() {
    if (color_id) return;
    color.size = atlas.size;
    color.pixels.assign(atlas.texels.size(), Color32{0, 0, 0, 0});
    color_id = textures->write([&](TextureManager& m) {
      return m.alloc("font colour atlas", std::make_shared<const ColorImage>(color), TextureOptions{});
    });
  }

  std::optional<AtlasGlyph> put_raster(const GlyphKey& key, const Raster& r) {
    AtlasGlyph g;
    g.left = r.left;
    g.top = r.top;
    g.size = {r.w, r.h};
    g.coverage = !r.coverage.empty();
    g.color = !r.rgba.empty();
    std::uint32_t shelf = 0;
    if (r.w > 0 && r.h > 0 && (g.coverage || g.color)) {
      if (g.color) make_color_atlas();
      std::uint32_t x = 0;
      std::uint32_t y = 0;
      const auto placed = place_or_start_over(r.w, r.h, x, y);
      if (!placed) return keep_empty(key);
      shelf = *placed;
      g.min = {x, y};
      const auto byte = [](float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0F, 1.0F) * 255.0F)); };
      for (std::uint32_t row = 0; row < r.h; ++row) {
        for (std::uint32_t col = 0; col < r.w; ++col) {
          const std::size_t from = std::size_t{row} * r.w + col;
          const std::size_t to = std::size_t{y + row} * width + x + col;
          if (g.coverage) atlas.texels[to] = alpha_of[byte(r.coverage[from])];
          if (g.color) {
            const auto& c = r.rgba[from];
            color.pixels[to] = Color32{byte(c[0]), byte(c[1]), byte(c[2]), byte(c[3])};
          }
        }
      }
      if (g.coverage) mark_dirty(x, y, x + r.w, y + r.h);
      if (g.color) mark_dirty(color_dirty, x, y, x + r.w, y + r.h);
    }
    keep(key, g, shelf);
    return g;
  }

  // The glyph from the face's strike nearest the size (the smallest at least as large, else the
  // largest), scaled to the size: colour strikes as colour, others as coverage. False when the face
  // has no bitmap for it, or one whose image or scaled size is past the bounds.
  bool strike(FT_Face face, FT_UInt gid, float px, Raster& out) {
    clear(out);
    int best = -1;
    float best_ppem = 0.0F;
    for (int i = 0; i < face->num_fixed_sizes; ++i) {
      const float ppem = static_cast<float>(face->available_sizes[i].y_ppem) / 64.0F;
      if (!(ppem > 0.0F)) continue;
      const bool better = best < 0 || (best_ppem < px ? ppem > best_ppem : ppem >= px && ppem < best_ppem);
      if (better) {
        best = i;
        best_ppem = ppem;
      }
    }
    if (best < 0 || FT_Select_Size(face, best) != 0) return false;
    // The image's size first, read from its header: one that claims too much is never decoded.
    if (FT_Load_Glyph(face, gid, FT_LOAD_COLOR | FT_LOAD_BITMAP_METRICS_ONLY) != 0) return false;
    if (face->glyph->format != FT_GLYPH_FORMAT_BITMAP) return false;
    const std::uint32_t sw = face->glyph->bitmap.width;
    const std::uint32_t sh = face->glyph->bitmap.rows;
    const float scale = px / best_ppem;
    if (std::uint64_t{sw} * sh > STRIKE_MAX_TEXELS) return false;
    if (sw != 0 && sh != 0 &&
        !color_glyph_fits(std::max(1.0, std::round(static_cast<double>(static_cast<float>(sw) * scale))),
                          std::max(1.0, std::round(static_cast<double>(static_cast<float>(sh) * scale))), px)) {
      return false;
    }
    if (FT_Load_Glyph(face, gid, FT_LOAD_COLOR) != 0) return false;
    const FT_GlyphSlot slot = face->glyph;
    if (slot->format != FT_GLYPH_FORMAT_BITMAP) return false;
    const FT_Bitmap& bm = slot->bitmap;
    if (bm.width != sw || bm.rows != sh) return false;
    out.left = static_cast<int>(std::lround(static_cast<float>(slot->bitmap_left) * scale));
    out.top = static_cast<int>(std::lround(static_cast<float>(slot->bitmap_top) * scale));
    if (sw == 0 || sh == 0) return true;
    out.w = std::max<std::uint32_t>(1, static_cast<std::uint32_t>(std::lround(static_cast<float>(sw) * scale)));
    out.h = std::max<std::uint32_t>(1, static_cast<std::uint32_t>(std::lround(static_cast<float>(sh) * scale)));
    const bool colour = bm.pixel_mode == FT_PIXEL_MODE_BGRA;
    const std::uint32_t n = colour ? 4 : 1;
    std::vector<float> src(std::size_t{sw} * sh * n);
    for (std::uint32_t r = 0; r < sh; ++r) {
      const unsigned char* row = bm.buffer + static_cast<std::ptrdiff_t>(r) * bm.pitch;
      for (std::uint32_t c = 0; c < sw; ++c) {
        float* t = &src[(std::size_t{r} * sw + c) * n];
        if (colour) {
          // Premultiplied blue, green, red, alpha.
          t[0] = static_cast<float>(row[4 * c + 2]) / 255.0F;
          t[1] = static_cast<float>(row[4 * c + 1]) / 255.0F;
          t[2] = static_cast<float>(row[4 * c]) / 255.0F;
          t[3] = static_cast<float>(row[4 * c + 3]) / 255.0F;
        } else if (bm.pixel_mode == FT_PIXEL_MODE_GRAY) {
          t[0] = static_cast<float>(row[c]) / static_cast<float>(std::max(1, bm.num_grays - 1));
        } else if (bm.pixel_mode == FT_PIXEL_MODE_MONO) {
          t[0] = ((row[c / 8] >> (7 - c % 8)) & 1U) != 0 ? 1.0F : 0.0F;
        }
      }
    }
    std::vector<float> scaled;
    resample(src, sw, sh, n, out.w, out.h, scaled);
    if (colour) {
      out.rgba.resize(std::size_t{out.w} * out.h);
      for (std::size_t i = 0; i < out.rgba.size(); ++i)
        out.rgba[i] = {scaled[4 * i], scaled[4 * i + 1], scaled[4 * i + 2], scaled[4 * i + 3]};
    } else {
      out.coverage = std::move(scaled);
    }
    return true;
  }

  // Each texel of the `dw` × `dh` result is the average of the source area it covers.
  static void resample(const std::vector<float>& src, std::uint32_t sw, std::uint32_t sh, std::uint32_t n,
                       std::uint32_t dw, std::uint32_t dh, std::vector<float>& dst) {
    // Along one axis: `from` texels of `n` floats `stride` apart become `to` texels.
    const auto along = [n](const float* in, std::size_t in_stride, std::uint32_t from, float* out, std::size_t out_stride,
                           std::uint32_t to) {
      const double step = static_cast<double>(from) / static_cast<double>(to);
      for (std::uint32_t i = 0; i < to; ++i) {
        const double a = i * step;
        const double b = (i + 1) * step;
        std::array<double, 4> sum{};
        for (auto j = static_cast<std::uint32_t>(a); j < from && j < b; ++j) {
          const double w = std::min<double>(b, j + 1.0) - std::max<double>(a, j);
          for (std::uint32_t k = 0; k < n; ++k) sum[k] += w * in[j * in_stride + k];
        }
        for (std::uint32_t k = 0; k < n; ++k) out[i * out_stride + k] = static_cast<float>(sum[k] / step);
      }
    };
    std::vector<float> mid(std::size_t{dw} * sh * n);
    for (std::uint32_t r = 0; r < sh; ++r) along(&src[std::size_t{r} * sw * n], n, sw, &mid[std::size_t{r} * dw * n], n, dw);
    dst.assign(std::size_t{dw} * dh * n, 0.0F);
    for (std::uint32_t c = 0; c < dw; ++c) along(&mid[std::size_t{c} * n], std::size_t{dw} * n, sh, &dst[std::size_t{c} * n], std::size_t{dw} * n, dh);
  }

  // A glyph of colour layers, laid one over another in their order, each composed as it is
  // rasterised. What the layers in the text's colour leave showing becomes coverage, drawn under the
  // rest, which becomes colour: drawn in that order the two give the layers' own result. Layers are
  // drawn only within the em square with an em around it. False when the glyph has no layers, or more
  // layers or layer texels than the bounds, or a result past a colour glyph's bounds: its outline
  // stands for it then.
  bool layers(FT_Face face, FT_UInt gid, float px, Raster& out) {
    clear(out);
    FT_Palette_Data palettes{};
    FT_Color* palette = nullptr;
    if (FT_Palette_Data_Get(face, &palettes) != 0 || FT_Palette_Select(face, 0, &palette) != 0) palette = nullptr;
    constexpr FT_UInt TEXT_COLOUR = 0xFFFF;
    const auto em = static_cast<std::int64_t>(std::ceil(px));
    const PixelBox clip{-em, -em, 2 * em, 2 * em};
    struct Layer {
      PixelBox box;
      std::optional<std::array<float, 4>> rgba;  // unpremultiplied; none for the text's colour
    };
    // Calls `use` with each layer to draw, its outline in the glyph slot, until it returns false;
    // false then, or when the glyph has too many layers.
    const auto each = [&](auto&& use) {
      FT_LayerIterator it{};
      FT_UInt layer_gid = 0;
      FT_UInt color_index = 0;
      for (bool first = true; FT_Get_Color_Glyph_Layer(face, gid, &layer_gid, &color_index, &it) != 0; first = false) {
        if (first && it.num_layers > LAYERS_MAX) return false;
        if (FT_Load_Glyph(face, layer_gid, FT_LOAD_DEFAULT | FT_LOAD_TARGET_LIGHT | FT_LOAD_NO_BITMAP) != 0 ||
            face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) {
          continue;
        }
        Layer l;
        if (color_index != TEXT_COLOUR) {
          if (palette == nullptr || color_index >= palettes.num_palette_entries) continue;
          const FT_Color c = palette[color_index];
          l.rgba = std::array<float, 4>{c.red / 255.0F, c.green / 255.0F, c.blue / 255.0F, c.alpha / 255.0F};
        }
        l.box = pixel_box(face->glyph->outline);
        if (!l.box.empty() && l.box.cut(clip).empty()) continue;  // wholly outside
        if (!use(l)) return false;
      }
      return true;
    };
    // First the box of them all, from their outlines alone.
    std::size_t count = 0;
    std::uint64_t texels = 0;
    PixelBox all{std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::max(),
                 std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::min()};
    const bool bounded = each([&](const Layer& l) {
      ++count;
      if (l.box.empty()) return true;
      const PixelBox inside = l.box.cut(clip);
      texels += inside.width() * inside.height();
      all = {std::min(all.x0, inside.x0), std::min(all.y0, inside.y0), std::max(all.x1, inside.x1),
             std::max(all.y1, inside.y1)};
      return texels <= LAYER_TEXELS_MAX;
    });
    if (!bounded || count == 0) return false;
    if (all.empty()) return true;
    if (!color_glyph_fits(static_cast<double>(all.width()), static_cast<double>(all.height()), px)) return false;
    out.w = static_cast<std::uint32_t>(all.width());
    out.h = static_cast<std::uint32_t>(all.height());
    out.left = static_cast<int>(all.x0);
    out.top = static_cast<int>(all.y1);
    out.coverage.assign(std::size_t{out.w} * out.h, 0.0F);
    out.rgba.assign(std::size_t{out.w} * out.h, {0.0F, 0.0F, 0.0F, 0.0F});
    bool text_colour = false;
    bool own_colour = false;
    each([&](const Layer& l) {
      FT_Bitmap part{};
      const FT_Bitmap* bm = &face->glyph->bitmap;
      std::int64_t left = 0;
      std::int64_t top = 0;
      if (l.box.empty() || l.box.within(clip)) {
        if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) return true;
        left = face->glyph->bitmap_left;
        top = face->glyph->bitmap_top;
      } else {
        // Only what lies inside the box is rasterised.
        const PixelBox inside = l.box.cut(clip);
        part.width = static_cast<unsigned>(inside.width());
        part.rows = static_cast<unsigned>(inside.height());
        part.pitch = static_cast<int>(part.width);
        part.num_grays = 256;
        part.pixel_mode = FT_PIXEL_MODE_GRAY;
        layer_scratch.assign(std::size_t{part.width} * part.rows, 0);
        part.buffer = layer_scratch.data();
        FT_Outline_Translate(&face->glyph->outline, -inside.x0 * 64, -inside.y0 * 64);
        if (FT_Outline_Get_Bitmap(face->glyph->library, &face->glyph->outline, &part) != 0) return true;
        bm = &part;
        left = inside.x0;
        top = inside.y1;
      }
      text_colour = text_colour || !l.rgba;
      own_colour = own_colour || l.rgba;
      const std::int64_t dy = all.y1 - top;
      const std::int64_t dx = left - all.x0;
      for (std::uint32_t r = 0; r < bm->rows; ++r) {
        const std::int64_t y = dy + r;
        if (y < 0 || y >= out.h) continue;
        const unsigned char* row = bm->buffer + static_cast<std::ptrdiff_t>(r) * bm->pitch;
        for (std::uint32_t c = 0; c < bm->width; ++c) {
          const std::int64_t x = dx + c;
          if (x < 0 || x >= out.w) continue;
          const std::uint8_t value =
              bm->pixel_mode == FT_PIXEL_MODE_MONO ? (((row[c / 8] >> (7 - c % 8)) & 1U) != 0 ? 255 : 0) : row[c];
          const std::size_t at = static_cast<std::size_t>(y) * out.w + static_cast<std::size_t>(x);
          const float cover = static_cast<float>(value) / 255.0F;
          const float a = l.rgba ? cover * (*l.rgba)[3] : cover;
          auto& below = out.rgba[at];
          for (auto& channel : below) channel *= 1.0F - a;
          out.coverage[at] *= 1.0F - a;
          if (l.rgba) {
            for (std::size_t k = 0; k < 3; ++k) below[k] += (*l.rgba)[k] * a;
            below[3] += a;
          } else {
            out.coverage[at] += a;
          }
        }
      }
      return true;
    });
    // Drawn under the colour, the coverage shows through what the colour leaves uncovered.
    for (std::size_t i = 0; i < out.coverage.size(); ++i) {
      const float open = 1.0F - out.rgba[i][3];
      out.coverage[i] = open > 1e-4F ? std::clamp(out.coverage[i] / open, 0.0F, 1.0F) : 0.0F;
    }
    if (!text_colour) out.coverage.clear();
    if (!own_colour) out.rgba.clear();
    return true;
  }

  // The changes of one atlas since its last upload: all of it after a start over, else the
  // rectangles written (with the texture grown first when it got taller).
  template <class Image>
  void send(TextureId id, Image& image, std::shared_ptr<const Image> ImageDelta::*field, std::vector<Dirty>& dirty,
            bool& resized, bool& grown) {
    if (resized) {
      textures->write([&](TextureManager& m) {
        ImageDelta whole;
        whole.*field = std::make_shared<const Image>(image);
        m.set(id, std::move(whole));
      });
      ++stats.uploads;
      resized = false;
      grown = false;
      dirty.clear();
      return;
    }
    if (dirty.empty() && !grown) return;
    // Only the rows that changed go up, also when the atlas grew: the renderer keeps the rest.
    if (dirty.empty()) {
      const auto last = static_cast<std::uint32_t>(image.size[1] - 1);
      dirty.push_back({0, last, 1, last + 1});
    }
    std::sort(dirty.begin(), dirty.end());
    auto& texels = texels_of(image);
    textures->write([&](TextureManager& m) {
      for (const auto& d : dirty) {
        auto band = std::make_shared<Image>();
        band->size = {d.x1 - d.x0, d.y1 - d.y0};
        auto& to = texels_of(*band);
        to.resize(band->size[0] * band->size[1]);
        for (std::uint32_t y = d.y0; y < d.y1; ++y) {
          const auto from = texels.begin() + static_cast<std::ptrdiff_t>(std::size_t{y} * width + d.x0);
          std::copy(from, from + (d.x1 - d.x0), to.begin() + static_cast<std::ptrdiff_t>((y - d.y0) * band->size[0]));
        }
        ImageDelta delta{.pos = std::array<std::size_t, 2>{d.x0, d.y0}};
        delta.*field = std::move(band);
        if (grown) delta.grown_to = image.size;
        m.set(id, std::move(delta));
        ++stats.uploads;
      }
    });
    grown = false;
    dirty.clear();
  }
  static std::vector<std::uint8_t>& texels_of(AlphaImage& image) { return image.texels; }
  static std::vector<Color32>& texels_of(ColorImage& image) { return image.pixels; }

  void upload() {
    send(atlas_id, atlas, &ImageDelta::alpha, dirty_rows, atlas_resized, atlas_grown);
    if (color_id) send(*color_id, color, &ImageDelta::image, color_dirty, color_resized, color_grown);
  }
};

Fonts::Fonts(std::shared_ptr<SharedTextures> textures, std::size_t max_texture_side) : impl_(std::make_unique<Impl>()) {
  impl_->textures = std::move(textures);
  if (FT_Init_FreeType(&impl_->ft) != 0) tovrin_log::fatal("gui::fonts", "FreeType cannot start");
  impl_->width = 0;  // laid out by the side below
  impl_->set_max_side(max_texture_side);
  impl_->atlas_resized = false;
  impl_->stats = {};
  impl_->atlas_id = impl_->textures->write([&](TextureManager& m) {
    return m.alloc_alpha("font atlas", std::make_shared<const AlphaImage>(impl_->atlas), TextureOptions{});
  });
}

Fonts::~Fonts() {
  if (!impl_->textures) return;
  impl_->textures->write([&](TextureManager& m) {
    m.free(impl_->atlas_id);
    if (impl_->color_id) m.free(*impl_->color_id);
  });
}

void Fonts::set_definitions(FontDefinitions definitions) {
  std::lock_guard lock(impl_->mutex);
  impl_->defs = std::move(definitions);
  impl_->provided_data.clear();
  impl_->provided_in.clear();
  for (auto& [name, l] : impl_->loaded) impl_->drop_face(l);
  impl_->loaded.clear();
  impl_->families_asked.clear();
  impl_->asked.clear();
  impl_->missing.clear();
  impl_->reset_atlas();
}

void Fonts::set_alpha_from_coverage(AlphaFromCoverage curve) {
  std::lock_guard lock(impl_->mutex);
  impl_->curve = curve;
  auto table = Impl::alpha_table(curve);
  if (table == impl_->alpha_of) return;
  impl_->alpha_of = table;
  // Glyphs rasterised under the old curve must not be drawn again.
  impl_->reset_atlas();
}

AlphaFromCoverage Fonts::alpha_from_coverage() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->curve;
}

FontDefinitions Fonts::definitions() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->defs;
}

bool Fonts::has_font(std::string_view name) const {
  std::lock_guard lock(impl_->mutex);
  return impl_->defs.font_data.find(std::string(name)) != impl_->defs.font_data.end();
}

void Fonts::add_font(FontInsert insert) {
  std::lock_guard lock(impl_->mutex);
  impl_->add(std::move(insert));
}

void Fonts::set_providers(std::vector<std::shared_ptr<FontProvider>> providers) {
  std::lock_guard lock(impl_->mutex);
  impl_->providers = std::move(providers);
  impl_->drop_provided();
  impl_->families_asked.clear();
  impl_->asked.clear();
  ++impl_->generation;
}

bool Fonts::has_glyph(const FontFamily& family, char32_t c) const {
  std::lock_guard lock(impl_->mutex);
  return impl_->face_for(family, c).has_value();
}

bool Fonts::has_glyphs(const FontFamily& family, std::string_view text) const {
  std::lock_guard lock(impl_->mutex);
  for (char32_t c : text_detail::decode_utf8(text)) {
    if (c == U'\n' || c == U'\r') continue;
    if (!impl_->face_for(family, c)) return false;
  }
  return true;
}

std::optional<bool> Fonts::first_face_covers(const FontFamily& family, std::string_view text) const {
  std::lock_guard lock(impl_->mutex);
  const auto& names = impl_->family_faces(family);
  if (names.empty()) return std::nullopt;
  const Impl::Loaded* l = impl_->face(names.front());
  if (l == nullptr) return std::nullopt;
  for (std::size_t at = 0; at < text.size();) {
    const tovrin_utf8::Decoded d = tovrin_utf8::decode(text, at);
    at += d.length;
    const auto c = static_cast<UChar32>(d.value);
    if (d.value == U'\n' || d.value == U'\r' || u_hasBinaryProperty(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT) != 0) continue;
    if (!d.ok || FT_Get_Char_Index(l->coverage, d.value) == 0) return false;
  }
  return true;
}

std::vector<char32_t> Fonts::first_face_characters(const FontFamily& family) const {
  std::lock_guard lock(impl_->mutex);
  std::vector<char32_t> out;
  const auto& names = impl_->family_faces(family);
  if (names.empty()) return out;
  const Impl::Loaded* l = impl_->face(names.front());
  if (l == nullptr) return out;
  FT_UInt gid = 0;
  for (FT_ULong c = FT_Get_First_Char(l->coverage, &gid); gid != 0; c = FT_Get_Next_Char(l->coverage, c, &gid)) {
    out.push_back(static_cast<char32_t>(c));
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

float Fonts::row_height(const FontId& font, float pixels_per_point) const {
  std::lock_guard lock(impl_->mutex);
  return text_detail::row_metrics(*this, font, {}, pixels_per_point).row_height;
}

std::uint64_t Fonts::generation() const { return impl_->generation.load(std::memory_order_acquire); }

bool Fonts::has_missing() const {
  std::lock_guard lock(impl_->mutex);
  return !impl_->missing.empty();
}

std::vector<std::pair<FontFamily, char32_t>> Fonts::take_missing() {
  std::lock_guard lock(impl_->mutex);
  return std::exchange(impl_->missing, {});
}

bool Fonts::resolve_missing() {
  std::vector<std::pair<FontFamily, char32_t>> missing;
  std::vector<std::shared_ptr<FontProvider>> providers;
  {
    std::lock_guard lock(impl_->mutex);
    // Asked every pass: with nothing missing, the provider list is not copied.
    if (impl_->missing.empty()) return false;
    missing = std::exchange(impl_->missing, {});
    providers = impl_->providers;
  }
  bool added = false;
  // Providers may be slow (they read files); they run outside the lock.
  for (const auto& [family, c] : missing) {
    {
      std::lock_guard lock(impl_->mutex);
      if (impl_->face_for(family, c)) continue;  // an earlier answer covered it
    }
    const std::u32string text(1, c);
    for (const auto& p : providers) {
      auto insert = p->font_for_missing(family, text);
      if (!insert) continue;
      std::lock_guard lock(impl_->mutex);
      FONTS_LOG.debug("adding face \"{}\" to {} for U+{:04X}", insert->name, family.to_string(), static_cast<std::uint32_t>(c));
      impl_->add(std::move(*insert));
      added = true;
      break;
    }
  }
  return added;
}

void Fonts::set_max_texture_side(std::size_t side) {
  std::lock_guard lock(impl_->mutex);
  impl_->set_max_side(side);
}

void Fonts::begin_pass() {
  std::lock_guard lock(impl_->mutex);
  ++impl_->pass;
}

AtlasStats Fonts::atlas_stats() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->stats;
}

std::size_t Fonts::instance_count() const {
  std::lock_guard lock(impl_->mutex);
  std::size_t n = 0;
  for (const auto& [name, l] : impl_->loaded) n += l.instances.size();
  return n;
}

TextureId Fonts::atlas_texture() const { return impl_->atlas_id; }

std::optional<TextureId> Fonts::color_atlas_texture() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->color_id;
}

std::array<std::size_t, 2> Fonts::atlas_size() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->atlas.size;
}

std::size_t Fonts::loaded_face_count() const {
  std::lock_guard lock(impl_->mutex);
  return static_cast<std::size_t>(std::count_if(impl_->loaded.begin(), impl_->loaded.end(),
                                                [](const auto& l) { return !l.second.failed; }));
}

// ---- What layout needs of the fonts, under their lock ----

namespace text_detail {

std::vector<char32_t> decode_utf8(std::string_view s, std::vector<std::size_t>* offsets) {
  std::vector<char32_t> out;
  decode_utf8_into(s, out, offsets);
  return out;
}

Access::Access(Fonts& f) : impl(*f.impl_) {}

std::optional<std::string> Access::face_for(const FontFamily& family, char32_t c) { return impl.face_for(family, c); }
const std::vector<std::string>& Access::family_faces(const FontFamily& family) { return impl.family_faces(family); }
FaceInstance* Access::instance(const std::string& name, const std::vector<FontVariation>& vars) {
  return impl.instance(name, vars);
}
void Access::note_missing(const FontFamily& family, char32_t c) { impl.note_missing(family, c); }
std::optional<AtlasGlyph> Access::glyph(FaceInstance* face, std::uint32_t gid, float size_px) {
  return impl.glyph(face, gid, size_px);
}
std::array<std::size_t, 2> Access::atlas_size() const { return impl.atlas.size; }
TextureId Access::atlas_id() const { return impl.atlas_id; }
std::optional<TextureId> Access::color_atlas_id() const { return impl.color_id; }
void Access::upload() { impl.upload(); }
std::uint64_t Access::generation() const { return impl.generation; }

RowMetrics row_metrics(const Fonts& fonts, const FontId& font, const std::vector<FontVariation>& vars, float ppp) {
  Access a(const_cast<Fonts&>(fonts));
  RowMetrics m;
  const float size = font.size;
  const auto& names = a.family_faces(font.family);
  FaceInstance* first = nullptr;
  for (const auto& n : names) {
    first = a.instance(n, vars);
    if (first != nullptr) break;
  }
  if (first == nullptr) {
    m.ascent = size * 0.8F;
    m.descent = size * 0.2F;
  } else {
    const float s = size * first->tweak.scale;
    m.ascent = first->ascent * s;
    m.descent = first->descent * s;
    m.line_gap = first->line_gap * s;
  }
  const float h = m.ascent + m.descent + m.line_gap;
  m.row_height = std::ceil(h * ppp - 0.01F) / ppp;
  return m;
}

}  // namespace text_detail

std::shared_ptr<const Galley> Fonts::layout(const LayoutJob& job, float pixels_per_point) {
  std::lock_guard lock(impl_->mutex);
  impl_->begin_layouts();
  text_detail::Access access(*this);
  const auto height = impl_->atlas.size[1];
  auto g = text_detail::layout_galley(*this, access, job, pixels_per_point);
  // The atlas grew under this layout: its texture coordinates were made for the old height.
  if (impl_->atlas.size[1] != height) g = text_detail::layout_galley(*this, access, job, pixels_per_point);
  impl_->upload();
  return g;
}

bool Fonts::layout_some(text_detail::GalleyBuilder& builder, std::chrono::steady_clock::time_point until) {
  std::lock_guard lock(impl_->mutex);
  impl_->begin_layouts();
  text_detail::Access access(*this);
  if (builder.generation != impl_->generation) {
    builder.restart();
    builder.generation = impl_->generation;
  }
  bool whole = builder.run(*this, access, until);
  if (builder.generation != impl_->generation) {
    // The atlas grew or let rows go under this piece: the rows' texture coordinates no longer hold.
    builder.restart();
    builder.generation = impl_->generation;
    whole = false;
  }
  impl_->upload();
  return whole;
}

}  // namespace gui
