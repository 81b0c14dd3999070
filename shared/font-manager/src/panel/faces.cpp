/*
 * Turns a font face or an in-memory subset into a family to draw with, and lays out and paints
 * one-line samples in it. A request builds a registry key and asks for its state; an unknown key
 * queues a job that loads and checks the bytes, and later frames find the face ready or failed. A
 * sample's size fixes its baseline, and the line is laid out again smaller while its ink leaves
 * the box. The kept variants hold the family and two lines in a SampleMemo, so a face must be
 * resolved through the memo before a line is asked of it.
 */
#include "panel/faces.hpp"

#include <gui/context.hpp>
#include <gui/painter.hpp>
#include <gui/shape.hpp>
#include <gui/work.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include <fmt/format.h>

#include <tovrin_font_catalog/catalog.hpp>
#include <tovrin_i18n/scripts.hpp>
#include <tovrin_ui_contract/primitives/content/doc_text.hpp>
#include <tovrin_utf8/decode.hpp>

namespace tovrin_font_manager::panel::faces {

namespace document = tovrin_ui_contract::fonts::document;
namespace content = tovrin_ui_contract::primitives::content;

namespace faces_detail {
namespace {

// Ill-formed bytes become U+FFFD, one per maximal part.
void append_text(std::string& out, std::string_view bytes) {
  for (std::size_t at = 0; at < bytes.size();) {
    const auto d = tovrin_utf8::decode(bytes, at);
    if (d.ok) out.append(bytes.substr(at, d.length));
    else out.append("\uFFFD");
    // Good and bad parts both advance by the decoder's length, so the loop ends only because that
    // length is at least one.
    at += d.length;
  }
}

// The shortest text that reads back as the same float, fixed point: 700, 87.5.
void append_value(std::string& out, float value) {
  // Fixed notation of the longest floats, the very small ones with some 45 decimals, still fits in
  // 64 characters.
  std::array<char, 64> buf{};
  const auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::fixed);
  if (ec == std::errc{}) out.append(buf.data(), end);
}

std::uint32_t tag_word(const std::array<char, 4>& tag) {
  std::uint32_t w = 0;
  // The first character lands in the highest byte: "wght" becomes 0x77676874. The cast keeps a
  // character above 0x7F from being sign-extended over the bytes already placed.
  for (char c : tag) w = w << 8 | static_cast<unsigned char>(c);
  return w;
}

std::optional<std::uint32_t> be32(std::span<const std::uint8_t> d, std::uint64_t at) {
  // Callers pass 64-bit positions built from 32-bit file values, so adding 4 cannot wrap and a
  // position past the end gives none instead of a read.
  if (at + 4 > d.size()) return std::nullopt;
  return std::uint32_t{d[at]} << 24 | std::uint32_t{d[at + 1]} << 16 | std::uint32_t{d[at + 2]} << 8 | d[at + 3];
}

// FreeType opens a face whose tables run past the end of its data, as a file cut short has them;
// formats other than plain and collected OpenType are left to FreeType.
bool tables_inside(std::span<const std::uint8_t> d, std::uint32_t index) {
  const auto signature = be32(d, 0);
  if (!signature) return false;
  std::uint64_t font = 0;
  if (*signature == 0x74746366U) {  // "ttcf"
    const auto count = be32(d, 8);
    if (!count || index >= *count) return false;
    // The collection's offset list starts at byte 12 with four bytes per face, so face 2 has its
    // offset at byte 20.
    const auto offset = be32(d, 12 + 4 * std::uint64_t{index});
    if (!offset) return false;
    font = *offset;
  } else if (*signature != 0x00010000U && *signature != 0x4F54544FU && *signature != 0x74727565U &&
             *signature != 0x74797031U) {  // 1.0, "OTTO", "true", "typ1"
    return true;
  }
  const auto tables = be32(d, font + 4);
  if (!tables) return false;
  // The count is the upper half of the word: 0x000C0080 means 12 tables. Their 16-byte records
  // start 12 bytes into the font, so record 1 is at font + 28, with its offset at font + 36 and
  // its length at font + 40.
  const std::uint64_t count = *tables >> 16;
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::uint64_t record = font + 12 + 16 * i;
    const auto offset = be32(d, record + 8);
    const auto length = be32(d, record + 12);
    // Offsets count from the start of the whole data, in a collection too. The sum is made in 64
    // bits because two 32-bit values could wrap and look small; a table that ends exactly at the
    // end of the data passes.
    if (!offset || !length || std::uint64_t{*offset} + *length > d.size()) return false;
  }
  return true;
}

bool parses(const FaceBytes& face) {
  // The table check comes first, so data cut short is refused before it is opened as a font.
  return face.bytes && tables_inside(face.bytes->span(), face.index) &&
         document::DocumentFaces::opens(face.bytes->span(), face.index);
}

bool cancelled(const gui::work::Cancel& cancel) { return cancel && cancel->load(); }

std::shared_ptr<const gui::FontBytes> share(const Bytes& bytes) {
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes->data());
  // The span points into the string's own buffer, so the string's shared pointer goes along as the
  // owner.
  return gui::FontBytes::shared(bytes, std::span(data, bytes->size()));
}

// Registered families are named by their registry key.
std::optional<gui::FontFamily> ask(const gui::Context& ctx, const std::string& registry_key, Job (*make)(const void*),
                                   const void* what) {
  switch (document::DocumentFaces::known(ctx, registry_key)) {
    case document::FaceState::Ready: return document::DocumentFaces::ready(ctx, registry_key);
    case document::FaceState::Failed: return std::nullopt;
    case document::FaceState::Pending: break;
    // The job is made only for an unknown key, so a face already pending, ready or failed costs no
    // copies. `what` points at the caller's locals: make must copy what the job needs before this
    // call returns.
    case document::FaceState::Unknown: document::DocumentFaces::submit(ctx, registry_key, make(what)); break;
  }
  tovrin_ui_contract::widget::repaint_soon(ctx);
  return std::nullopt;
}

// The registry key of this frame's ask, built in place so that asking again costs nothing.
std::string& scratch_key() {
  // One string serves the whole thread, so the next request overwrites it. Whatever has to outlive
  // the request must copy it, as ask_kept does into the memo.
  thread_local std::string key;
  return key;
}

const gui::FontFamily* ask_kept(const gui::Context& ctx, const std::string& registry_key, Job (*make)(const void*),
                                const void* what, SampleMemo& memo) {
  switch (document::DocumentFaces::known(ctx, registry_key)) {
    case document::FaceState::Ready:
      // The family is fetched again when the memo holds none or was last used for another face.
      if (!memo.family || memo.registry_key != registry_key) {
        memo.family = document::DocumentFaces::ready(ctx, registry_key);
        memo.registry_key = registry_key;
        // A kept line is not compared by family, so lines laid out in the previous face have to be
        // dropped here or they would be returned for the new one.
        for (auto& line : memo.lines) line.valid = false;
      }
      return memo.family ? &*memo.family : nullptr;
    // A failed face asks for no repaint, since waiting would not change the answer; pending and
    // newly queued ones do.
    case document::FaceState::Failed: return nullptr;
    case document::FaceState::Pending: break;
    case document::FaceState::Unknown: document::DocumentFaces::submit(ctx, registry_key, make(what)); break;
  }
  tovrin_ui_contract::widget::repaint_soon(ctx);
  return nullptr;
}

void append_key(std::string& out, Owner owner, const FaceInfo& face) {
  out.append("face:");
  out.append(owner_name(owner));
  out.push_back(':');
  std::array<char, 24> digits{};
  auto number = [&](std::uint64_t n) {
    const auto [end, ec] = std::to_chars(digits.data(), digits.data() + digits.size(), n);
    out.append(digits.data(), end);
  };
  // The first identity present wins, from file path down to family name. A face at weight 700 in a
  // file gives a key like "face:Installed:/fonts/A.ttf#0 wght=700".
  if (face.path) append_text(out, face.path->native());
  else if (face.memory_id) number(*face.memory_id);
  else if (face.full_name) append_text(out, *face.full_name);
  else if (face.postscript_name) append_text(out, *face.postscript_name);
  else append_text(out, face.family);
  out.push_back('#');
  number(face.index);
  // Coordinates are part of the key because the loaded bytes carry them as variations: two
  // instances of one file are two registered families.
  for (const auto& [tag, value] : face.coords) {
    out.push_back(' ');
    append_text(out, std::string_view(tag.data(), tag.size()));
    out.push_back('=');
    append_value(out, value);
  }
}

struct ShownAsk {
  const SharedCatalog* catalog;
  const FaceInfo* face;
};

content::DocText one_row(std::string_view text, content::FontRef family, gui::Color32 ink,
                         Variations variations, std::optional<float> width, float size) {
  content::DocText doc;
  doc.single_row = true;
  // Without a width the line is not wrapped, and the 0 stored below is only a filler.
  doc.wrap = width.has_value();
  doc.width = width.value_or(0.0F);
  content::DocRun run;
  run.family = std::move(family);
  run.text = std::string(text);
  run.variations.assign(variations.begin(), variations.end());
  run.size = size;
  run.colour = ink;
  doc.runs.push_back(std::move(run));
  return doc;
}

bool finite_box(const gui::Rect& r) {
  // The strict comparisons also refuse an empty box, so a sample without ink, such as spaces,
  // counts as fitting.
  return std::isfinite(r.min.x) && std::isfinite(r.max.x) && std::isfinite(r.min.y) && std::isfinite(r.max.y) &&
         r.max.x > r.min.x && r.max.y > r.min.y;
}

float snapped(float v, float ppp) { return std::round(v * ppp) / ppp; }

// Where a layout's top stands below the box's top, in whole pixels: the glyphs, placed on whole
// pixels within their layout, stay on them, so what the ink covers is known to the pixel.
float layout_top(const TextLayout& layout, float box_baseline, float ppp) {
  // Both baselines are snapped before subtracting, so the difference is whole pixels: a box
  // baseline of 17 and a layout baseline of 14.6 at one pixel per point give 17 - 15 = 2.
  return snapped(box_baseline, ppp) - snapped(layout.baseline, ppp);
}

// The factor that brings the ink inside the box around the baseline, a pixel clear of the box's
// first and last rows of pixels (a box placed on a fraction of a pixel shares those with its
// neighbours); 1 when it fits. The room on each side is whole pixels, and so is the ink, which
// scales with the size: the factor keeps it inside without a margin of its own.
float fit_scale(const TextLayout& layout, float box_baseline, float height, float ppp) {
  if (!layout.laid_out) return 1.0F;
  const gui::Rect ink = layout.laid_out->mesh_bounds;
  if (!finite_box(ink)) return 1.0F;
  const float px = 1.0F / ppp;
  const float top = layout_top(layout, box_baseline, ppp);
  const float first = px;
  // The small addend keeps a product such as 23.9999 from losing a row. A 24-pixel box gives 23,
  // so ink may cover rows 1 to 22.
  const float last = (std::floor(height * ppp + 0.01F) - 1.0F) * px;
  if (top + ink.min.y >= first && top + ink.max.y <= last) return 1.0F;
  // Shrinking about the baseline: the room on each side of it against the ink there.
  const float baseline = snapped(box_baseline, ppp);
  const float pen = snapped(layout.baseline, ppp);
  const auto side = [&](float room, float inked) {
    if (!(inked > 0.0F) || inked <= room) return 1.0F;
    // No room at all gives 0, which sample_line takes as a reason to stop and keep the size.
    return std::max(room, 0.0F) / inked;
  };
  // The tighter side decides. With the baseline at 17, first at 1, the layout's baseline at 15 and
  // ink from -3, the room above is 16 against 18 of ink, a factor of about 0.89.
  return std::min(side(baseline - first, pen - ink.min.y), side(last - baseline, ink.max.y - pen));
}

}  // namespace
}  // namespace faces_detail

std::string_view owner_name(Owner owner) { return owner == Owner::Installed ? "Installed" : "Preview"; }

std::string key(Owner owner, const FaceInfo& face) {
  std::string out;
  faces_detail::append_key(out, owner, face);
  return out;
}

std::string subset_key(std::string_view name) { return fmt::format("subset:{}", name); }

std::optional<FaceBytes> load(Catalog& catalog, const FaceInfo& face) {
  auto loaded = catalog.load(face);
  if (!loaded || !loaded->first || loaded->first->empty()) return std::nullopt;
  FaceBytes out;
  // Catalog tags are four characters while the registry's variations take one 32-bit word, hence
  // the conversion.
  for (const auto& [tag, value] : face.coords) out.variations.emplace_back(faces_detail::tag_word(tag), value);
  out.bytes = faces_detail::share(loaded->first);
  out.index = loaded->second;
  return out;
}

Job load_job(SharedCatalog catalog, FaceInfo face) {
  // The job runs later on another lane, so it owns the face and a share of the catalog.
  // Cancellation is looked at once, before the load; a load already begun runs to its end.
  return [catalog = std::move(catalog), face = std::move(face)](const gui::work::Cancel& cancel) -> document::Result {
    if (faces_detail::cancelled(cancel) || !catalog) return std::nullopt;
    auto bytes = load(*catalog, face);
    if (!bytes || !faces_detail::parses(*bytes)) return std::nullopt;
    return bytes;
  };
}

Job subset_job(Bytes bytes) {
  return [bytes = std::move(bytes)](const gui::work::Cancel& cancel) -> document::Result {
    if (faces_detail::cancelled(cancel) || !bytes || bytes->empty()) return std::nullopt;
    FaceBytes face;
    face.bytes = faces_detail::share(bytes);
    if (!faces_detail::parses(face)) return std::nullopt;
    return face;
  };
}

std::optional<gui::FontFamily> shown(const gui::Context& ctx, Owner owner, const SharedCatalog& catalog,
                                     const FaceInfo& face) {
  // Only a known length can refuse a face here; one without a recorded length is queued whatever
  // its size.
  if (face.file_len && *face.file_len > MAX_FACE_FILE) return std::nullopt;
  const faces_detail::ShownAsk what{&catalog, &face};
  // This prefix is added to a key that already starts with "face:". shown_kept builds the same
  // doubled prefix, and the two must stay equal or one face would be registered twice.
  return faces_detail::ask(ctx, "face:" + key(owner, face), [](const void* p) {
    const auto& a = *static_cast<const faces_detail::ShownAsk*>(p);
    return load_job(*a.catalog, *a.face);
  }, &what);
}

const gui::FontFamily* shown_kept(const gui::Context& ctx, Owner owner, const SharedCatalog& catalog,
                                  const FaceInfo& face, SampleMemo& memo) {
  if (face.file_len && *face.file_len > MAX_FACE_FILE) return nullptr;
  std::string& key = faces_detail::scratch_key();
  key.assign("face:");
  faces_detail::append_key(key, owner, face);
  const faces_detail::ShownAsk what{&catalog, &face};
  return faces_detail::ask_kept(ctx, key, [](const void* p) {
    const auto& a = *static_cast<const faces_detail::ShownAsk*>(p);
    return load_job(*a.catalog, *a.face);
  }, &what, memo);
}

const gui::FontFamily* subset_kept(const gui::Context& ctx, std::string_view name, const Bytes& bytes,
                                   SampleMemo& memo) {
  std::string& key = faces_detail::scratch_key();
  // Must spell the same key as subset() does through subset_key, so that both reach one registered
  // family.
  key.assign("face:subset:");
  key.append(name);
  return faces_detail::ask_kept(ctx, key, [](const void* p) {
    return subset_job(*static_cast<const Bytes*>(p));
  }, &bytes, memo);
}

std::optional<gui::FontFamily> subset(const gui::Context& ctx, std::string_view name, const Bytes& bytes) {
  return faces_detail::ask(ctx, "face:" + subset_key(name), [](const void* p) {
    return subset_job(*static_cast<const Bytes*>(p));
  }, &bytes);
}

SampleRow sample_row(float size, float pixels_per_point) {
  const float ppp = pixels_per_point > 0.0F ? pixels_per_point : 1.0F;
  const float em = std::max(size, 0.0F) * ppp;
  // Whole pixels: a product a hair above a whole number is that number.
  const auto whole = [](float v) { return std::ceil(v - 0.001F); };
  const float above = whole(0.9F * em) + 2.0F;
  const float below = whole(0.3F * em) + 2.0F;
  // At size 16 and one pixel per point, 14.4 and 4.8 become 15 + 2 and 5 + 2: a row 24 high with
  // its baseline at 17.
  return {(above + below) / ppp, above / ppp};
}

SampleLine sample_line(std::string_view text, const gui::FontFamily& family, gui::Color32 ink, Variations variations,
                       std::optional<float> width, float height, float size, float pixels_per_point, LayOut lay_out) {
  const float ppp = pixels_per_point > 0.0F ? pixels_per_point : 1.0F;
  SampleLine line;
  // The size's own row sets the baseline, so specimens of every face at one size share it; a box of
  // another height holds that row centred.
  const SampleRow row = sample_row(size, ppp);
  const float rows = std::floor(height * ppp + 0.01F);
  // Rounding down keeps the shift in whole pixels. A 30-pixel box around a 24-pixel row moves the
  // baseline from 17 to 20; a 20-pixel box gives -2, and the baseline rises to 15.
  const float shift = std::floor((rows - std::round(row.height * ppp)) * 0.5F);
  line.baseline = (std::round(row.baseline * ppp) + shift) / ppp;

  const content::FontRef face = content::FontRef::of(family);
  line.size = size;
  for (int n = 1;; ++n) {
    line.layout = lay_out(faces_detail::one_row(text, face, ink, variations, width, line.size));
    line.top = faces_detail::layout_top(line.layout, line.baseline, ppp);
    // The last permitted layout is taken without measuring it again, so the loop ends even if its
    // ink still reaches past the limits; paint_line clips what does.
    if (n == MAX_SAMPLE_LAYOUTS) break;
    const float scale = faces_detail::fit_scale(line.layout, line.baseline, height, ppp);
    // Stops on 1, when the ink fits, on 0, when there is no room to shrink into, and on a NaN,
    // which fails both comparisons.
    if (!(scale > 0.0F && scale < 1.0F)) break;
    // Another layout follows because the ink at the new size may not shrink by exactly this
    // factor. The baseline stays put; only the size changes.
    line.size *= scale;
  }
  return line;
}

const SampleLine& sample_line_kept(const gui::Context& ctx, SampleMemo& memo, std::string_view text, gui::Color32 ink,
                                   Variations variations, std::optional<float> width, float height, float size,
                                   LayOut lay_out) {
  const std::uint64_t fonts = document::DocumentFaces::fonts_generation(ctx);
  const float ppp = ctx.pixels_per_point();
  const std::uint64_t use = ++memo.uses;
  for (auto& kept : memo.lines) {
    const auto& laid = kept.line.layout.laid_out;
    // A line is reused only if all inputs match exactly and its layout is not outdated. The ink
    // colour counts too, since it is laid into the text run.
    if (kept.valid && kept.fonts == fonts && !(laid && document::DocumentFaces::outdated(ctx, *laid)) &&
        kept.pixels_per_point == ppp && kept.width == width && kept.height == height && kept.size == size &&
        kept.ink == ink && kept.text == text && std::ranges::equal(kept.variations, variations)) {
      kept.used = use;
      return kept.line;
    }
  }
  // The less recently used slot gives way, so the widths used for measuring and painting do not
  // push each other out each frame.
  auto& slot = memo.lines[0].used <= memo.lines[1].used ? memo.lines[0] : memo.lines[1];
  // The memo must already hold a family, so call this only after shown_kept or subset_kept
  // returned one. The returned reference points into the memo and lasts until its slot is laid out
  // again.
  slot.line = sample_line(text, *memo.family, ink, variations, width, height, size, ppp, lay_out);
  slot.text.assign(text);
  slot.variations.assign(variations.begin(), variations.end());
  slot.width = width;
  slot.height = height;
  slot.size = size;
  slot.pixels_per_point = ppp;
  slot.fonts = fonts;
  slot.ink = ink;
  slot.used = use;
  slot.valid = true;
  return slot.line;
}

void paint_sample(const gui::Painter& painter, gui::Rect rect, std::string_view text, const gui::FontFamily& family,
                  gui::Color32 ink, Variations variations, float size, LayOut lay_out) {
  paint_line(painter, rect, text,
             sample_line(text, family, ink, variations, rect.width(), rect.height(), size, painter.pixels_per_point(),
                         lay_out),
             ink);
}

void paint_line(const gui::Painter& painter, gui::Rect rect, std::string_view text, const SampleLine& line,
                gui::Color32 ink) {
  if (!line.layout.laid_out || line.layout.laid_out->text.empty()) return;
  // Direction is read from the text passed in, so it should be the text the line was laid out
  // from, or the line may be aligned to the wrong edge.
  const bool rtl = tovrin_i18n::scripts::base_direction(text) == tovrin_i18n::scripts::Direction::Rtl;
  const float x = rtl ? rect.max.x - line.layout.width() : rect.min.x;
  // From the pixel row the box starts on, as the fit counted.
  const float ppp = painter.pixels_per_point() > 0.0F ? painter.pixels_per_point() : 1.0F;
  // line.top is already whole pixels, so snapping the box's top keeps the sum on the grid: 10.4 at
  // one pixel per point becomes 10, and a top of 2 draws at 12.
  const float y = faces_detail::snapped(rect.min.y, ppp) + line.top;
  painter.with_clip_rect(rect).galley({x, y}, line.layout.laid_out, ink);
}

}  // namespace tovrin_font_manager::panel::faces
