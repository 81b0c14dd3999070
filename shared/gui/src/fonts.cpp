#include "gui/fonts.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MULTIPLE_MASTERS_H
#include <hb.h>
#include <fontconfig/fontconfig.h>
#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>
#include <set>

#include <tovrin_atomic/io.hpp>
#include <tovrin_glyph_work/cost.hpp>
#include <tovrin_log/log.hpp>
#include <tovrin_machine_faces/faces.hpp>
#include <tovrin_utf8/decode.hpp>

#include "gui/context.hpp"
#include "gui/text.hpp"
#include "font_atlas.hpp"
#include "font_checks.hpp"
#include "font_faces.hpp"
#include "font_raster.hpp"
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

// Faces let go of free many small blocks among others that stay: the pages they leave empty go back
// to the system now, where the allocator would keep them (a list scrolled past thousands of faces
// kept a hundred megabytes so).
void give_back_freed_pages() {
#if defined(__GLIBC__)
  (void)::malloc_trim(0);
#endif
}

// Variable-face instances are cheap, but a slider dragged across an axis makes thousands: those
// unused for this many passes that laid text out go, and their estimated bytes stay under the
// budget, least recently used first.
constexpr std::uint64_t INSTANCE_MAX_AGE = 60;
constexpr std::size_t INSTANCE_BUDGET = std::size_t{4} << 20;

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

namespace {

// A face of the machine with its whole file's data, as the toolkit names it: "Family Style".
std::optional<SystemFace> system_face(const std::optional<tovrin_machine_faces::Face>& face) {
  if (!face) return std::nullopt;
  auto data = FontData::from_file(face->file, face->index);
  if (!data) return std::nullopt;
  const std::string family = face->family.empty() ? face->file : face->family;
  const std::string style = face->style.empty() ? "Regular" : face->style;
  return SystemFace{family + " " + style, face->file, std::move(*data)};
}

}  // namespace

std::optional<SystemFace> system_font_for(char32_t c, std::string_view language) {
  const char32_t wanted[] = {c};
  for (const auto& face : tovrin_machine_faces::faces({.characters = wanted, .language = language})) {
    if (auto found = system_face(face)) return found;
  }
  return std::nullopt;
}

namespace {

// The face fontconfig picks for a pattern such as "sans-serif" or "emoji" in `config`.
std::optional<SystemFace> matched_face(FcConfig* config, const char* name) {
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(name));
  std::optional<tovrin_machine_faces::Face> found;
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
      found = tovrin_machine_faces::Face{reinterpret_cast<const char*>(file),
                                         static_cast<std::uint32_t>(std::max(index, 0)),
                                         family != nullptr ? reinterpret_cast<const char*>(family) : "",
                                         style != nullptr ? reinterpret_cast<const char*>(style) : ""};
    }
    if (match != nullptr) FcPatternDestroy(match);
    FcPatternDestroy(pattern);
  }
  return system_face(found);
}

// The default faces, each pattern's face as `match` finds it.
template <class Match>
FontDefinitions definitions_of(const Match& match) {
  FontDefinitions d;
  auto add = [&](const char* pattern, FontFamily family) {
    auto face = match(pattern);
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
  return d;
}

}  // namespace

FontDefinitions default_font_definitions() {
  // From the machine's one set of faces: every font folder fontconfig has no cache of is read once
  // for the process, whoever asks first, the font catalog's service among them.
  static const FontDefinitions DEFAULTS =
      definitions_of([](const char* pattern) { return system_face(tovrin_machine_faces::matched(pattern)); });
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
  FontDefinitions d = definitions_of([&](const char* pattern) { return matched_face(config, pattern); });
  FcConfigDestroy(config);
  return d;
}

std::optional<FontInsert> SystemFontProvider::font_for_missing(const FontFamily& family, std::u32string_view text) {
  if (text.empty()) return std::nullopt;
  auto face = system_font_for(text.front());
  if (!face) return std::nullopt;
  // Whatever file fontconfig answers with, the user's own among them.
  face->data.untrusted = true;
  return FontInsert{face->name, std::move(face->data), {{family, FontPriority::Lowest}}};
}

// ---- Faces ----

namespace text_detail {

FaceInstance::~FaceInstance() {
  if (hb != nullptr) hb_font_destroy(hb);
  if (own_ft && ft != nullptr) {
    std::lock_guard lock(*library);
    FT_Done_Face(ft);
  }
}

}  // namespace text_detail

using text_detail::FaceInstance;

struct Fonts::Impl final : font_checks::Faces {
  mutable std::mutex mutex;
  std::shared_ptr<SharedTextures> textures;
  FT_Library ft = nullptr;
  // FreeType makes and does the faces of one library one at a time, and the checks make faces.
  // Taken after `mutex` where both are held.
  std::mutex library;
  // Untrusted faces are measured there, on a queue of the executor the fonts were given. Its ready
  // generation is the answers' count: text laid out while a check waited is laid out again once it
  // moved on, the rest stays as it is.
  std::unique_ptr<font_checks::Checks> checks;
  std::uint64_t next_face_id = 1;
  // Counts what layouts found still being checked (a face, an instance, a glyph): a layout that
  // saw it change drew something by the faces after it, or not at all yet.
  std::uint64_t waits = 0;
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

  using Loaded = font_faces::Face;
  std::map<std::string, Loaded> loaded;
  std::size_t instance_bytes = 0;
  // Untrusted faces the providers' reload let go of, as their checks left them, with the pass they
  // went in: a reload that serves the same face again takes it back at once, not checked again.
  // Those not taken back by the end of the next pass go, with the bytes they hold.
  std::vector<std::pair<std::map<std::string, Loaded>::node_type, std::uint64_t>> spares;

  // Missing characters: recorded by layouts, answered by providers once each.
  std::vector<std::pair<FontFamily, char32_t>> missing;
  std::set<std::pair<FontFamily, char32_t>> asked;

  // The glyph atlas and what rasterising a glyph keeps from one to the next.
  font_atlas::Atlas atlas{nullptr, generation};
  font_raster::Scratch scratch;

  ~Impl() {
    // The checks first: the one running reads the faces below.
    checks.reset();
    drop_spares();
    for (auto& [name, l] : loaded) drop_face(l);
    loaded.clear();
    if (ft != nullptr) FT_Done_FreeType(ft);
  }

  static std::size_t estimated_bytes(const FaceInstance& inst) {
    // The shaper's font with its caches and coordinates, the two lookup entries, the instance; a
    // rasteriser of its own with its per-glyph tables.
    const std::size_t own =
        inst.own_ft && inst.ft != nullptr ? 16384 + 16 * static_cast<std::size_t>(inst.ft->num_glyphs) : 0;
    return 2048 + sizeof(FaceInstance) + inst.coords.size() * sizeof(FT_Fixed) * 4 + own;
  }

  FT_Face new_face(const FontData& data) override {
    if (!data.bytes) return nullptr;
    // An untrusted face is measured from its own tables before FreeType opens it: one whose open
    // alone would cost FreeType seconds is never opened.
    if (data.untrusted && !tovrin_glyph_work::cost::opens_within(
                              {reinterpret_cast<const char*>(data.bytes->data()), data.bytes->size()}, data.index))
      return nullptr;
    FT_Face face = nullptr;
    std::lock_guard lock(library);
    if (FT_New_Memory_Face(ft, data.bytes->data(), static_cast<FT_Long>(data.bytes->size()),
                           static_cast<FT_Long>(data.index), &face) != 0) {
      return nullptr;
    }
    return face;
  }

  void done_face(FT_Face face) override {
    if (face == nullptr) return;
    std::lock_guard lock(library);
    FT_Done_Face(face);
  }

  Loaded* same(const std::string& name, std::uint64_t id) override {
    const auto it = loaded.find(name);
    return it == loaded.end() || it->second.id != id ? nullptr : &it->second;
  }

  void drop_face(Loaded& l) {
    std::set<std::uint64_t> serials;
    for (auto& [v, inst] : l.instances) {
      serials.insert(inst->serial);
      instance_bytes -= std::min(instance_bytes, estimated_bytes(*inst));
    }
    atlas.forget(serials);
    l.by_request.clear();
    l.instances.clear();
    l.asked.clear();
    l.past.clear();
    if (l.hb_face != nullptr) hb_face_destroy(l.hb_face);
    l.hb_face = nullptr;
    if (l.axes != nullptr) FT_Done_MM_Var(ft, l.axes);
    l.axes = nullptr;
    done_face(l.raster);
    l.raster = nullptr;
    l.work.reset();
    done_face(l.coverage);
    l.coverage = nullptr;
  }

  // The first layout of a pass: no galley being made holds an instance yet, and those the last
  // passes made were used or not.
  void begin_layouts() {
    if (laid_out_in == pass) return;
    laid_out_in = pass;
    ++layout_passes;
    atlas.layouts = layout_passes;
    trim_instances();
  }

  // Lets go of instances no pass used for a while, and of the least recently used ones while their
  // bytes are over the budget. Never of those the current pass used: layouts hold them.
  // The spares let go of before the pass `before`.
  void drop_spares(std::uint64_t before = std::numeric_limits<std::uint64_t>::max()) {
    const std::size_t held = spares.size();
    std::erase_if(spares, [&](auto& spare) {
      if (spare.second >= before) return false;
      drop_face(spare.first.mapped());
      return true;
    });
    if (spares.size() != held) give_back_freed_pages();
  }

  // A spare for the face's data (the same bytes, index, variations and tweak), taken back under
  // `name`; none when there is none.
  std::map<std::string, Loaded>::iterator take_spare(const std::string& name,
                                                     const std::shared_ptr<const FontData>& data) {
    const auto it =
        std::find_if(spares.begin(), spares.end(), [&](const auto& s) { return *s.first.mapped().data == *data; });
    if (it == spares.end()) return loaded.end();
    auto node = std::move(it->first);
    spares.erase(it);
    node.key() = name;
    node.mapped().data = data;
    return loaded.insert(std::move(node)).position;
  }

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
    atlas.forget(serials);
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
    if (it == loaded.end() && d->second->untrusted) it = take_spare(name, d->second);
    if (it == loaded.end()) {
      Loaded l;
      l.id = next_face_id++;
      l.data = d->second;
      l.check = l.data->untrusted ? Loaded::Check::Unasked : Loaded::Check::InPlace;
      l.coverage = new_face(*l.data);
      if (l.coverage == nullptr) {
        FONTS_LOG.warn("font \"{}\" cannot be read; its characters fall back to other faces", name);
        l.failed = true;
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
      found = make_instance(name, l, extra);
      if (found != nullptr) l->by_request.emplace(extra, found);
    }
    if (found != nullptr) found->last_used = layout_passes;
    return found;
  }

  // What every instance of the face shares, made with the first one; false until it can be. An
  // untrusted face's rasteriser and measure come from its checks.
  bool share_tables(const std::string& name, Loaded* l) {
    if (l->hb_face != nullptr) return true;
    switch (l->check) {
      case Loaded::Check::Unasked: checks->ask_face(name, *l); [[fallthrough]];
      case Loaded::Check::Asked: ++waits; return false;
      case Loaded::Check::Refused: return false;
      case Loaded::Check::Ready: break;
      case Loaded::Check::InPlace:
        if (l->raster == nullptr && (l->raster = new_face(*l->data)) == nullptr) return false;
        l->work = std::make_shared<font_raster::FaceWork>(*l->data->bytes, l->data->index);
        if (!l->work->hinted()) font_checks::warn_unhinted(name);
        break;
    }
    const auto& bytes = *l->data->bytes;
    if (FT_HAS_MULTIPLE_MASTERS(l->coverage) && FT_Get_MM_Var(l->coverage, &l->axes) != 0) l->axes = nullptr;
    hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(bytes.data()), static_cast<unsigned>(bytes.size()),
                                     HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    l->hb_face = hb_face_create(blob, l->data->index);
    hb_blob_destroy(blob);
    return true;
  }

  // Design coordinates on every axis: the default where no variation is applied, else the value
  // clamped to the axis.
  static std::vector<FT_Fixed> coords_of(const FT_MM_Var& mm, const std::vector<FontVariation>& applied) {
    std::vector<FT_Fixed> coords(mm.num_axis);
    for (FT_UInt a = 0; a < mm.num_axis; ++a) {
      coords[a] = mm.axis[a].def;
      for (const auto& v : applied) {
        if (mm.axis[a].tag == hb_tag(v.tag)) {
          const double clamped =
              std::clamp(static_cast<double>(v.value), mm.axis[a].minimum / 65536.0, mm.axis[a].maximum / 65536.0);
          coords[a] = static_cast<FT_Fixed>(std::lround(clamped * 65536.0));
        }
      }
    }
    return coords;
  }

  FaceInstance* make_instance(const std::string& name, Loaded* l, const std::vector<FontVariation>& extra) {
    if (!share_tables(name, l)) return nullptr;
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
    if (!applied.empty() && l->check != Loaded::Check::InPlace) {
      // Measured, and given a rasteriser first loaded at these coordinates, by its checks.
      if (l->past.contains(applied)) {
        applied.clear();
      } else if (auto found = l->instances.find(applied); found != l->instances.end()) {
        return found->second.get();
      } else {
        if (l->asked.insert(applied).second) checks->ask_instance(name, *l, applied, coords_of(*mm, applied));
        ++waits;
        return nullptr;
      }
    } else if (!applied.empty() && !l->work->allows_instance(coords_of(*mm, applied))) {
      // An instance at which glyph loads would cost seconds is drawn from the default outlines.
      font_checks::warn_default_outlines(name);
      applied.clear();
    }
    if (auto found = l->instances.find(applied); found != l->instances.end()) return found->second.get();
    return add_instance(*l, std::move(applied), nullptr);
  }

  // `own`: a rasteriser of its own, set to the instance's coordinates; else the face's.
  FaceInstance* add_instance(Loaded& l, std::vector<FontVariation> applied, FT_Face own) override {
    auto inst = std::make_unique<FaceInstance>();
    inst->data = l.data;
    inst->tweak = l.data->tweak;
    inst->serial = next_serial++;
    inst->work = l.work;
    if (l.axes != nullptr) inst->coords = coords_of(*l.axes, applied);
    if (own != nullptr) {
      inst->ft = own;
      inst->own_ft = true;
      inst->library = &library;
      inst->ft_coords = &inst->coords;
    } else {
      inst->ft = l.raster;
      inst->ft_coords = &l.raster_coords;
    }
    inst->hb = hb_font_create(l.hb_face);
    inst->upem = std::max(1U, hb_face_get_upem(l.hb_face));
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
    l.instances.emplace(std::move(applied), std::move(inst));
    return raw;
  }

  void ask_family(const FontFamily& family) {
    if (!families_asked.insert(family).second) return;
    for (const auto& p : providers) {
      for (auto& insert : p->fonts_for_family(family)) add(std::move(insert), true, &family);
    }
  }

  // A provider's face never displaces data installed under the same name by the owner of the fonts.
  // `asked`: the family whose first use asked the providers. Nothing laid out before drew with it:
  // a face that joins it alone, under a name no other face had, leaves every other layout as it is.
  void add(FontInsert insert, bool provided = false, const FontFamily* asked = nullptr) {
    const auto existing = defs.font_data.find(insert.name);
    const bool owned = existing != defs.font_data.end() && !provided_data.contains(insert.name);
    bool others = asked == nullptr || (existing != defs.font_data.end() && !(provided && owned));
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
      others = others || family != *asked;
    }
    if (others) ++generation;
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
        // Extracted, the face stays where it is: its instances keep pointing at it. A check still
        // running for it finds it gone and is asked again once it is taken back.
        if (l->second.check == Loaded::Check::Ready) {
          l->second.asked.clear();
          spares.emplace_back(loaded.extract(l), pass);
          continue;
        }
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
  const std::string* covering(const FontFamily& family, char32_t c) {
    for (const auto& name : family_faces(family)) {
      if (covers(name, c)) return &name;
    }
    return nullptr;
  }
  std::optional<std::string> face_for(const FontFamily& family, char32_t c) {
    if (const std::string* name = covering(family, c)) return *name;
    return std::nullopt;
  }

  // The instance that draws `c`: of the first face in the family's list that covers it and can
  // draw now. A face whose check has not been answered yet is passed over, and tells so.
  text_detail::Drawing instance_for(const FontFamily& family, char32_t c, const std::vector<FontVariation>& vars) {
    text_detail::Drawing out;
    for (const auto& name : family_faces(family)) {
      if (!covers(name, c)) continue;
      const std::uint64_t before = waits;
      if ((out.face = instance(name, vars)) != nullptr) return out;
      out.waiting = out.waiting || waits != before;
    }
    return out;
  }

  void note_missing(const FontFamily& family, char32_t c) {
    if (asked.insert({family, c}).second) missing.emplace_back(family, c);
  }

  std::optional<AtlasGlyph> glyph(FaceInstance* inst, std::uint32_t gid, float size_px) {
    const font_atlas::GlyphKey key{inst->serial, gid, static_cast<std::int32_t>(std::lround(size_px * 64.0F))};
    if (auto found = atlas.find(key)) return found;
    // Running out of memory on one glyph leaves that glyph out, not the program.
    try {
      bool waiting = false;
      auto made = font_raster::rasterise(*inst, key, atlas, scratch, waiting);
      scratch.release_large();
      // Glyphs of an untrusted face it had no verdict for are measured by its checks.
      if (waiting) ++waits;
      if (inst->work && inst->work->has_asked()) checks->ask_glyphs(*inst);
      return made;
    } catch (const std::bad_alloc&) {
      scratch.raster.clear();
      scratch.release_large();
      try {
        FONTS_LOG.warn("glyph {} at {} px is left out: no memory to draw it", key.gid, static_cast<float>(key.size_64) / 64.0F);
      } catch (const std::bad_alloc&) {
      }
      return std::nullopt;
    }
  }
};

Fonts::Fonts(std::shared_ptr<SharedTextures> textures, std::size_t max_texture_side,
             std::shared_ptr<work::Executor> executor)
    : impl_(std::make_unique<Impl>()) {
  impl_->textures = std::move(textures);
  impl_->checks = std::make_unique<font_checks::Checks>(*impl_, impl_->mutex, std::move(executor));
  if (FT_Init_FreeType(&impl_->ft) != 0) tovrin_log::fatal("gui::fonts", "FreeType cannot start");
  auto& atlas = impl_->atlas;
  atlas.textures = impl_->textures;
  atlas.width = 0;  // laid out by the side below
  atlas.set_max_side(max_texture_side);
  atlas.atlas_resized = false;
  atlas.stats = {};
  atlas.make_texture();
}

Fonts::~Fonts() {
  if (!impl_->textures) return;
  impl_->atlas.free_textures();
}

void Fonts::set_definitions(FontDefinitions definitions) {
  std::lock_guard lock(impl_->mutex);
  impl_->defs = std::move(definitions);
  impl_->provided_data.clear();
  impl_->provided_in.clear();
  impl_->drop_spares();
  for (auto& [name, l] : impl_->loaded) impl_->drop_face(l);
  impl_->loaded.clear();
  impl_->families_asked.clear();
  impl_->asked.clear();
  impl_->missing.clear();
  impl_->atlas.reset();
}

void Fonts::set_alpha_from_coverage(AlphaFromCoverage curve) {
  std::lock_guard lock(impl_->mutex);
  impl_->atlas.set_curve(curve);
}

AlphaFromCoverage Fonts::alpha_from_coverage() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->atlas.curve;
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
  // Asked every frame for the characters painted: the face's name is not copied.
  return impl_->covering(family, c) != nullptr;
}

bool Fonts::has_glyphs(const FontFamily& family, std::string_view text) const {
  std::lock_guard lock(impl_->mutex);
  for (char32_t c : text_detail::decode_utf8(text)) {
    if (c == U'\n' || c == U'\r') continue;
    if (impl_->covering(family, c) == nullptr) return false;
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

std::uint64_t Fonts::checks_answered() const { return impl_->checks->answered(); }

bool Fonts::outdated(const Galley& galley) const { return galley.waiting && galley.answered != checks_answered(); }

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
      if (impl_->covering(family, c) != nullptr) continue;  // an earlier answer covered it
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
  impl_->atlas.set_max_side(side);
}

void Fonts::begin_pass() {
  std::lock_guard lock(impl_->mutex);
  ++impl_->pass;
  impl_->drop_spares(impl_->pass - 1);
  impl_->atlas.pass = impl_->pass;
}

AtlasStats Fonts::atlas_stats() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->atlas.stats;
}

std::size_t Fonts::instance_count() const {
  std::lock_guard lock(impl_->mutex);
  std::size_t n = 0;
  for (const auto& [name, l] : impl_->loaded) n += l.instances.size();
  return n;
}

std::size_t Fonts::checks_waiting() const { return impl_->checks->waiting(); }

bool Fonts::wait_for_checks(std::chrono::milliseconds limit) const {
  std::unique_lock lock(impl_->mutex);
  return impl_->checks->wait(lock, limit);
}

TextureId Fonts::atlas_texture() const { return impl_->atlas.id; }

std::optional<TextureId> Fonts::color_atlas_texture() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->atlas.color_id;
}

std::array<std::size_t, 2> Fonts::atlas_size() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->atlas.image.size;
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
Drawing Access::instance_for(const FontFamily& family, char32_t c, const std::vector<FontVariation>& vars) {
  return impl.instance_for(family, c, vars);
}
const std::vector<std::string>& Access::family_faces(const FontFamily& family) { return impl.family_faces(family); }
FaceInstance* Access::instance(const std::string& name, const std::vector<FontVariation>& vars) {
  return impl.instance(name, vars);
}
void Access::note_missing(const FontFamily& family, char32_t c) { impl.note_missing(family, c); }
std::optional<AtlasGlyph> Access::glyph(FaceInstance* face, std::uint32_t gid, float size_px) {
  return impl.glyph(face, gid, size_px);
}
std::array<std::size_t, 2> Access::atlas_size() const { return impl.atlas.image.size; }
TextureId Access::atlas_id() const { return impl.atlas.id; }
std::optional<TextureId> Access::color_atlas_id() const { return impl.atlas.color_id; }
void Access::upload() { impl.atlas.upload(); }
std::uint64_t Access::generation() const { return impl.generation; }
std::uint64_t Access::waits() const { return impl.waits; }
std::uint64_t Access::answers() const { return impl.checks->answered(); }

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
  const auto height = impl_->atlas.image.size[1];
  auto g = text_detail::layout_galley(*this, access, job, pixels_per_point);
  // The atlas grew under this layout: its texture coordinates were made for the old height.
  if (impl_->atlas.image.size[1] != height) g = text_detail::layout_galley(*this, access, job, pixels_per_point);
  impl_->atlas.upload();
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
  impl_->atlas.upload();
  return whole;
}

}  // namespace gui
