#include "gui/text.hpp"
#include "gui/text_key.hpp"

#include <unicode/ubidi.h>
#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <functional>
#include <map>
#include <mutex>
#include <span>
#include <string_view>
#include <tuple>

#include "gui/context.hpp"
#include "gui/input_state.hpp"
#include "gui/plugin.hpp"
#include "gui/style.hpp"
#include "gui/work.hpp"
#include "text_internal.hpp"

namespace gui {

// Room a layout needs only while it runs: recycled, so laying out new text costs no heap call for it
// once warm.
template <class T>
using Scratch = std::vector<T, detail::Recycling<T>>;

LayoutJob LayoutJob::simple(std::string text, FontId font, Color32 color, float wrap_width) {
  LayoutJob job;
  // The text given is the job's text: taken, not copied.
  job.text = std::move(text);
  job.sections.push_back({0.0F, 0, job.text.size(), TextFormat{.font_id = std::move(font), .color = color}});
  job.wrap.max_width = wrap_width;
  return job;
}

LayoutJob LayoutJob::single_line(std::string text, FontId font, Color32 color) {
  LayoutJob job = simple(std::move(text), std::move(font), color, std::numeric_limits<float>::infinity());
  job.break_on_newline = false;
  return job;
}

void LayoutJob::append(std::string_view more, float leading_space, TextFormat format) {
  const std::size_t begin = text.size();
  text.append(more);
  sections.push_back({leading_space, begin, text.size(), std::move(format)});
}

namespace text_detail {
namespace {

struct ShapedGlyph {
  FaceInstance* face = nullptr;
  std::uint32_t gid = 0;
  float x_off = 0.0F;  // pixels
  float y_off = 0.0F;
  float advance = 0.0F;
  float size_px = 0.0F;
};

struct Cluster {
  std::size_t byte_begin = 0;
  std::size_t char_begin = 0;
  std::size_t char_count = 0;
  float lead = 0.0F;     // pixels before it (a section's leading space)
  float advance = 0.0F;  // pixels, letter spacing included
  std::size_t section = 0;
  bool rtl = false;
  std::uint8_t level = 0;  // bidi embedding level; odd is right to left
  bool break_before = false;
  bool is_space = false;
  bool overflow = false;
  // Its glyphs in the builder's store, in visual order: one store for all clusters, where a list of
  // its own for each would take the heap once a character.
  std::size_t glyph_begin = 0;
  std::size_t glyph_count = 0;
};

// One HarfBuzz buffer for each thread's layouts, reset before each run: a buffer of its own for
// each run would be made and freed once a paragraph.
hb_buffer_t* shaping_buffer() {
  struct Held {
    hb_buffer_t* buf = hb_buffer_create();
    ~Held() { hb_buffer_destroy(buf); }
  };
  thread_local Held held;
  hb_buffer_reset(held.buf);
  return held.buf;
}

bool is_mark_like(char32_t c) {
  const auto t = u_charType(static_cast<UChar32>(c));
  return t == U_NON_SPACING_MARK || t == U_ENCLOSING_MARK || t == U_COMBINING_SPACING_MARK || c == 0x200D ||
         (c >= 0xFE00 && c <= 0xFE0F);
}

bool is_rtl(char32_t c) {
  const auto d = u_charDirection(static_cast<UChar32>(c));
  return d == U_RIGHT_TO_LEFT || d == U_RIGHT_TO_LEFT_ARABIC;
}
bool is_strong(char32_t c) {
  const auto d = u_charDirection(static_cast<UChar32>(c));
  return d == U_RIGHT_TO_LEFT || d == U_RIGHT_TO_LEFT_ARABIC || d == U_LEFT_TO_RIGHT;
}

// Marks the byte offsets in [from, to] where a line may break, by the Unicode line-breaking rules
// applied to the whole text, so that a paragraph laid out on its own breaks as it does in one pass
// over the text. Opening the line iterator loads its rules, so each thread keeps one.
void mark_break_opportunities(std::string_view text, std::size_t from, std::size_t to, Scratch<bool>& ok) {
  struct Iterator {
    UBreakIterator* bi = nullptr;
    Iterator() {
      UErrorCode err = U_ZERO_ERROR;
      bi = ubrk_open(UBRK_LINE, "", nullptr, 0, &err);
      if (U_FAILURE(err)) bi = nullptr;
    }
    ~Iterator() {
      if (bi != nullptr) ubrk_close(bi);
    }
  };
  thread_local Iterator it;
  if (it.bi == nullptr) {
    std::fill(ok.begin() + static_cast<std::ptrdiff_t>(from), ok.begin() + static_cast<std::ptrdiff_t>(to) + 1, true);
    return;  // without rules, any boundary will do
  }
  UErrorCode err = U_ZERO_ERROR;
  UText* ut = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &err);
  if (U_SUCCESS(err)) {
    ubrk_setUText(it.bi, ut, &err);
    int32_t p = from == 0 ? ubrk_first(it.bi) : ubrk_following(it.bi, static_cast<int32_t>(from - 1));
    for (; U_SUCCESS(err) && p != UBRK_DONE && static_cast<std::size_t>(p) <= to; p = ubrk_next(it.bi)) {
      if (p >= 0) ok[static_cast<std::size_t>(p)] = true;
    }
  }
  if (ut != nullptr) utext_close(ut);
}

// The bidi embedding level of each character of a paragraph, by the Unicode bidi algorithm (neutrals
// take their surroundings' direction, numbers and brackets theirs). Each thread keeps one ICU
// object, whose room its paragraphs reuse.
Scratch<std::uint8_t> bidi_levels(std::span<const char32_t> chars, bool rtl_paragraph, bool paragraph_given) {
  Scratch<std::uint8_t> levels(chars.size(), rtl_paragraph ? 1 : 0);
  bool any_rtl = rtl_paragraph;
  for (char32_t c : chars) {
    const auto d = u_charDirection(static_cast<UChar32>(c));
    // Right-to-left text, or explicit embeddings, which raise levels even in left-to-right text.
    any_rtl = any_rtl || d == U_RIGHT_TO_LEFT || d == U_RIGHT_TO_LEFT_ARABIC || d == U_RIGHT_TO_LEFT_EMBEDDING ||
              d == U_RIGHT_TO_LEFT_OVERRIDE || d == U_RIGHT_TO_LEFT_ISOLATE || d == U_ARABIC_NUMBER ||
              d == U_LEFT_TO_RIGHT_EMBEDDING || d == U_LEFT_TO_RIGHT_OVERRIDE || d == U_LEFT_TO_RIGHT_ISOLATE ||
              d == U_FIRST_STRONG_ISOLATE;
  }
  if (!any_rtl || chars.empty()) return levels;  // all left to right: level 0 throughout
  struct Para {
    UBiDi* bidi = ubidi_open();
    ~Para() {
      if (bidi != nullptr) ubidi_close(bidi);
    }
  };
  thread_local Para para;
  thread_local std::vector<UChar> units;
  thread_local std::vector<std::size_t> unit_char;
  units.clear();
  unit_char.clear();
  for (std::size_t i = 0; i < chars.size(); ++i) {
    const auto c = static_cast<UChar32>(chars[i]);
    if (c > 0xFFFF) {
      units.push_back(static_cast<UChar>(0xD7C0 + (c >> 10)));
      units.push_back(static_cast<UChar>(0xDC00 | (c & 0x3FF)));
      unit_char.push_back(i);
      unit_char.push_back(i);
    } else {
      units.push_back(static_cast<UChar>(c));
      unit_char.push_back(i);
    }
  }
  UErrorCode err = U_ZERO_ERROR;
  if (para.bidi == nullptr) return levels;
  const UBiDiLevel base = paragraph_given ? (rtl_paragraph ? 1 : 0) : (rtl_paragraph ? UBIDI_DEFAULT_RTL : UBIDI_DEFAULT_LTR);
  ubidi_setPara(para.bidi, units.data(), static_cast<int32_t>(units.size()), base, nullptr, &err);
  const UBiDiLevel* got = U_SUCCESS(err) ? ubidi_getLevels(para.bidi, &err) : nullptr;
  if (got == nullptr || U_FAILURE(err)) return levels;
  for (std::size_t u = units.size(); u-- > 0;) levels[unit_char[u]] = got[u];
  return levels;
}

struct Builder {
  // The fonts and their access of the call laying the current piece out.
  Fonts* fonts = nullptr;
  Access* a = nullptr;
  const LayoutJob& job;
  float ppp;
  Scratch<char32_t> chars;
  Scratch<std::size_t> offsets;  // byte offset of each character, then the text's length
  Scratch<std::size_t> char_section;
  Scratch<TextFormat> formats;  // per section (a default one when the job has none)
  Scratch<RowMetrics> metrics;  // per section
  Scratch<float> line_heights;  // per section, points
  Scratch<ShapedGlyph> glyphs;  // of the clusters not placed yet
  // The faces of characters below 128, per section, found once per call: most text is ASCII, and
  // finding a character's face among the family's costs more than shaping it. Forgotten between
  // calls, which may trim instances.
  struct AsciiFaces {
    std::array<FaceInstance*, 128> face{};
    std::array<bool, 128> known{};
  };
  Scratch<AsciiFaces> ascii;

  bool paragraph_rtl(std::size_t c0, std::size_t c1) const {
    if (job.right_to_left) return *job.right_to_left;
    for (std::size_t i = c0; i < c1; ++i) {
      if (is_strong(chars[i])) return is_rtl(chars[i]);
    }
    return false;
  }

  std::size_t char_at_byte(std::size_t b) const {
    return static_cast<std::size_t>(std::lower_bound(offsets.begin(), offsets.end(), b) - offsets.begin());
  }

  void prepare() {
    decode_utf8_into(job.text, chars, &offsets);
    if (job.sections.empty()) formats.push_back(TextFormat{});
    for (const auto& s : job.sections) formats.push_back(s.format);
    char_section.assign(chars.size(), 0);
    // Each character takes the first section that holds its byte, else the last one that begins at
    // or before it. Sections are appended in order, so one walk serves, however many there are.
    std::size_t s = 0;
    for (std::size_t i = 0; i < chars.size(); ++i) {
      const std::size_t b = offsets[i];
      while (s + 1 < job.sections.size() && job.sections[s + 1].byte_begin <= b &&
             !(job.sections[s].byte_begin <= b && b < job.sections[s].byte_end)) {
        ++s;
      }
      char_section[i] = job.sections.empty() || job.sections[s].byte_begin > b ? 0 : s;
    }
    for (const auto& f : formats) {
      metrics.push_back(row_metrics(*fonts, f.font_id, f.variations, ppp));
      line_heights.push_back(f.line_height.value_or(metrics.back().row_height));
    }
  }

  float size_px(const TextFormat& f, const FaceInstance* face) const {
    return f.font_id.size * ppp * (face != nullptr ? face->tweak.scale : 1.0F);
  }

  // The face that draws a character of a section.
  FaceInstance* face_of(std::size_t section, char32_t c) {
    const auto& fmt = formats[section];
    AsciiFaces* known = c < 128 && section < ascii.size() ? &ascii[section] : nullptr;
    if (known != nullptr && known->known[c]) return known->face[c];
    const Drawing drawing = a->instance_for(fmt.font_id.family, c, fmt.variations);
    FaceInstance* f = drawing.face;
    // A face still being checked draws nothing for the character meanwhile; no face that covers
    // it, and the first that can draw stands in.
    if (f == nullptr && !drawing.waiting) {
      if (!u_isspace(static_cast<UChar32>(c)) && u_isprint(static_cast<UChar32>(c))) a->note_missing(fmt.font_id.family, c);
      for (const auto& n : a->family_faces(fmt.font_id.family)) {
        if ((f = a->instance(n, fmt.variations)) != nullptr) break;
      }
    }
    if (known != nullptr) {
      known->face[c] = f;
      known->known[c] = true;
    }
    return f;
  }

  // Shapes characters [c0, c1) of one paragraph into clusters in logical order.
  void shape(std::size_t c0, std::size_t c1, const Scratch<bool>& breaks, Scratch<Cluster>& out) {
    const Scratch<std::uint8_t> dir =
        bidi_levels(std::span(chars).subspan(c0, c1 - c0), paragraph_rtl(c0, c1), job.right_to_left.has_value());
    Scratch<FaceInstance*> face(c1 - c0, nullptr);
    FaceInstance* prev = nullptr;
    for (std::size_t i = c0; i < c1; ++i) {
      const char32_t c = chars[i];
      FaceInstance* f = nullptr;
      if (prev != nullptr && is_mark_like(c) && i > c0 && char_section[i] == char_section[i - 1]) {
        f = prev;
      } else {
        f = face_of(char_section[i], c);
      }
      face[i - c0] = f;
      prev = f;
    }
    std::size_t run = c0;
    while (run < c1) {
      std::size_t end = run + 1;
      while (end < c1 && face[end - c0] == face[run - c0] && dir[end - c0] == dir[run - c0] &&
             char_section[end] == char_section[run]) {
        ++end;
      }
      shape_run(run, end, face[run - c0], dir[run - c0], breaks, out);
      run = end;
    }
  }

  void shape_run(std::size_t c0, std::size_t c1, FaceInstance* face, std::uint8_t level, const Scratch<bool>& breaks,
                 Scratch<Cluster>& out) {
    const bool rtl = (level & 1U) != 0;
    const std::size_t section = char_section[c0];
    const auto& fmt = formats[section];
    const std::size_t first = out.size();
    auto new_cluster = [&](std::size_t byte) {
      Cluster c;
      c.byte_begin = byte;
      c.char_begin = char_at_byte(byte);
      c.section = section;
      c.rtl = rtl;
      c.level = level;
      c.glyph_begin = glyphs.size();
      out.push_back(c);
    };
    if (face == nullptr) {
      // No face at all for the family: the characters take room for cursors but draw nothing.
      for (std::size_t i = c0; i < c1; ++i) new_cluster(offsets[i]);
    } else {
      hb_buffer_t* buf = shaping_buffer();
      hb_buffer_add_utf8(buf, job.text.data(), static_cast<int>(job.text.size()), static_cast<unsigned>(offsets[c0]),
                         static_cast<int>(offsets[c1] - offsets[c0]));
      hb_buffer_set_direction(buf, rtl ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
      hb_buffer_set_cluster_level(buf, HB_BUFFER_CLUSTER_LEVEL_MONOTONE_CHARACTERS);
      hb_buffer_guess_segment_properties(buf);
      Scratch<hb_feature_t> feats;
      for (const auto& f : fmt.features) {
        feats.push_back({HB_TAG(f.tag[0], f.tag[1], f.tag[2], f.tag[3]), f.value, HB_FEATURE_GLOBAL_START,
                         HB_FEATURE_GLOBAL_END});
      }
      hb_shape(face->hb, buf, feats.data(), static_cast<unsigned>(feats.size()));
      unsigned n = 0;
      const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
      const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &n);
      const float px = size_px(fmt, face);
      const float scale = px / static_cast<float>(face->upem);
      for (unsigned k = 0; k < n; ++k) {
        const unsigned g = rtl ? n - 1 - k : k;
        ShapedGlyph sg{face, info[g].codepoint, static_cast<float>(pos[g].x_offset) * scale,
                       static_cast<float>(pos[g].y_offset) * scale, static_cast<float>(pos[g].x_advance) * scale, px};
        if (out.size() == first || out.back().byte_begin != info[g].cluster) new_cluster(info[g].cluster);
        glyphs.push_back(sg);
        ++out.back().glyph_count;
        out.back().advance += sg.advance;
      }
      // Glyphs came in logical order; within a right-to-left cluster they stand in visual order.
      if (rtl) {
        for (std::size_t k = first; k < out.size(); ++k) {
          const auto from = glyphs.begin() + static_cast<std::ptrdiff_t>(out[k].glyph_begin);
          std::reverse(from, from + static_cast<std::ptrdiff_t>(out[k].glyph_count));
        }
      }
    }
    for (std::size_t k = first; k < out.size(); ++k) {
      auto& c = out[k];
      const std::size_t end_char = k + 1 < out.size() ? out[k + 1].char_begin : c1;
      c.char_count = end_char - c.char_begin;
      c.advance += fmt.extra_letter_spacing * ppp * static_cast<float>(c.char_count);
      c.is_space = c.char_count > 0 && u_isspace(static_cast<UChar32>(chars[c.char_begin]));
      c.break_before = job.wrap.break_anywhere || breaks[c.byte_begin];
      if (c.char_begin < chars.size() && (c.char_begin == 0 || char_section[c.char_begin - 1] != c.section) &&
          section < job.sections.size() && offsets[c.char_begin] == job.sections[section].byte_begin) {
        c.lead = job.sections[section].leading_space * ppp;
      }
    }
  }

  std::optional<Cluster> overflow_cluster(std::size_t section, std::size_t at_char) {
    const auto& fmt = formats[section];
    const char32_t oc = *job.wrap.overflow_character;
    FaceInstance* face = a->instance_for(fmt.font_id.family, oc, fmt.variations).face;
    // A cut text always shows its mark: drawn in the interface's face where the text's own has
    // none (a sample of a face without "…"), not left out, which would cut the row bare.
    if (face == nullptr) face = a->instance_for(FontFamily::proportional(), oc, fmt.variations).face;
    if (face == nullptr) return std::nullopt;
    hb_buffer_t* buf = shaping_buffer();
    const auto u = static_cast<hb_codepoint_t>(oc);
    hb_buffer_add_utf32(buf, &u, 1, 0, 1);
    hb_buffer_guess_segment_properties(buf);
    hb_shape(face->hb, buf, nullptr, 0);
    unsigned n = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &n);
    Cluster c;
    c.section = section;
    c.char_begin = at_char;
    c.overflow = true;
    c.glyph_begin = glyphs.size();
    const float px = size_px(fmt, face);
    const float scale = px / static_cast<float>(face->upem);
    for (unsigned k = 0; k < n; ++k) {
      glyphs.push_back({face, info[k].codepoint, static_cast<float>(pos[k].x_offset) * scale,
                        static_cast<float>(pos[k].y_offset) * scale, static_cast<float>(pos[k].x_advance) * scale, px});
      ++c.glyph_count;
      c.advance += glyphs.back().advance;
    }
    return c;
  }
};

struct RowPlan {
  Scratch<Cluster> clusters;
  std::size_t char_begin = 0;
  std::size_t char_end = 0;
  std::size_t empty_section = 0;  // the format of an empty row
  bool ends_with_newline = false;
  bool rtl_base = false;
  bool wrapped = false;  // ends where its paragraph wraps, not where the paragraph ends
};

float width_of(const Scratch<Cluster>& cs, bool trim_spaces) {
  std::size_t n = cs.size();
  if (trim_spaces) {
    while (n > 0 && cs[n - 1].is_space) --n;
  }
  float w = 0.0F;
  for (std::size_t i = 0; i < n; ++i) w += cs[i].lead + cs[i].advance;
  return w;
}

}  // namespace

struct GalleyBuilder::State {
  State(std::shared_ptr<const LayoutJob> j, float p)
      : job(std::move(j)), ppp(p), b{nullptr, nullptr, *job, ppp, {}, {}, {}, {}, {}, {}, {}, {}} {}

  std::shared_ptr<const LayoutJob> job;
  float ppp;
  Builder b;
  bool prepared = false;
  bool done = false;
  bool elided = false;
  Scratch<bool> breaks;
  std::size_t p0 = 0;  // the first character of the next paragraph
  // Rows are placed as their paragraph ends when nothing later can move them: no row cap that may
  // cut the last one, and a known frame width. Otherwise they wait for the end of the text.
  bool places_early = false;
  Scratch<RowPlan> rows;  // laid out, not yet placed
  std::shared_ptr<Galley> galley;
  float y = 0.0F;
  Rect bounds = Rect::nothing();

  void prepare() {
    const LayoutJob& job = *this->job;
    b.prepare();
    breaks.assign(job.text.size() + 1, false);
    places_early = job.wrap.max_rows == std::numeric_limits<std::size_t>::max() &&
                   (std::isfinite(job.wrap.max_width) || job.halign == Align::Min);
    galley = std::allocate_shared<Galley>(detail::Recycling<Galley>{});
    galley->mesh_bounds = Rect::nothing();
    prepared = true;
  }

  // Shapes and wraps the next paragraph into `rows`.
  void paragraph() {
    const LayoutJob& job = *this->job;
    const float max_w = job.wrap.max_width * ppp;
    const std::size_t max_rows = std::max<std::size_t>(job.wrap.max_rows, 1);
    const std::size_t n = b.chars.size();
    std::size_t p1 = p0;
    while (p1 < n && !(job.break_on_newline && b.chars[p1] == U'\n')) ++p1;
    mark_break_opportunities(job.text, b.offsets[p0], b.offsets[p1], breaks);
    Scratch<Cluster> cs;
    b.shape(p0, p1, breaks, cs);
    const std::size_t para_section = p0 < n ? b.char_section[p0] : (n > 0 ? b.char_section[n - 1] : 0);
    const bool para_rtl = b.paragraph_rtl(p0, p1);
    // Greedy wrapping at the last opportunity that fits; a word wider than the row breaks anywhere.
    std::size_t start = 0;
    constexpr std::size_t NO_BREAK = std::numeric_limits<std::size_t>::max();
    std::size_t last_break = NO_BREAK;
    float x = 0.0F;
    auto emit = [&](std::size_t from, std::size_t to, bool wrapped) {
      RowPlan r;
      r.clusters.assign(cs.begin() + static_cast<std::ptrdiff_t>(from), cs.begin() + static_cast<std::ptrdiff_t>(to));
      r.char_begin = from < cs.size() ? cs[from].char_begin : p1;
      r.char_end = to < cs.size() ? cs[to].char_begin : p1;
      r.empty_section = para_section;
      r.rtl_base = para_rtl;
      r.wrapped = wrapped;
      rows.push_back(std::move(r));
    };
    for (std::size_t i = 0; i < cs.size(); ++i) {
      const auto& c = cs[i];
      if (i > start && c.break_before) last_break = i;
      if (i > start && x + c.lead + c.advance > max_w && !c.is_space) {
        const std::size_t brk = last_break == NO_BREAK ? i : last_break;
        emit(start, brk, true);
        start = brk;
        last_break = NO_BREAK;
        x = 0.0F;
        for (std::size_t k = brk; k < i; ++k) x += cs[k].lead + cs[k].advance;
      }
      x += c.lead + c.advance;
    }
    emit(start, cs.size(), false);
    const bool more = p1 < n;
    if (more) rows.back().ends_with_newline = true;
    // Rows placed already count towards the cap.
    const std::size_t made = galley->rows.size() + rows.size();
    if (made > max_rows) {
      rows.resize(rows.size() - (made - max_rows));
      rows.back().ends_with_newline = false;
      rows.back().wrapped = false;
      elided = true;
      done = true;
      return;
    }
    if (!more) {
      done = true;
      return;
    }
    if (made == max_rows) {
      elided = true;  // text continues past the last row allowed
      rows.back().ends_with_newline = false;
      done = true;
      return;
    }
    p0 = p1 + 1;
  }

  // Cuts the last row for the overflow mark of an elided text.
  void mark_overflow() {
    const LayoutJob& job = *this->job;
    const float max_w = job.wrap.max_width * ppp;
    auto& last = rows.back();
    const std::size_t section = !last.clusters.empty() ? last.clusters.back().section : last.empty_section;
    if (auto oc = b.overflow_cluster(section, last.char_end)) {
      while (!last.clusters.empty() && (last.clusters.back().is_space || width_of(last.clusters, false) + oc->advance > max_w)) {
        last.clusters.pop_back();
      }
      last.char_end = last.clusters.empty() ? last.char_begin : last.clusters.back().char_begin + last.clusters.back().char_count;
      oc->char_begin = last.char_end;
      oc->level = last.rtl_base ? 1 : 0;
      oc->rtl = last.rtl_base;
      last.clusters.push_back(std::move(*oc));
    }
  }

  void place(RowPlan& r, float frame_w) {
    const LayoutJob& job = *this->job;
    Access& access = *b.a;
    const auto atlas = access.atlas_size();
    const TextureId atlas_id = access.atlas_id();
    GalleyRow row;
    row.visuals.texture = atlas_id;
    row.char_begin = r.char_begin;
    row.char_end = r.char_end;
    row.ends_with_newline = r.ends_with_newline;
    float row_h = r.clusters.empty() ? b.line_heights[r.empty_section] : 0.0F;
    for (const auto& c : r.clusters) row_h = std::max(row_h, b.line_heights[c.section]);
    if (galley->rows.empty()) row_h = std::max(row_h, job.first_row_min_height);
    // Spaces where a row wraps take no room; spaces the text ends a line with do.
    const bool wrapped = r.wrapped;
    const float w = width_of(r.clusters, wrapped) / ppp;
    float x0 = 0.0F;
    if (job.halign == Align::Center) x0 = (frame_w - w) * 0.5F;
    else if (job.halign == Align::Max) x0 = frame_w - w;
    x0 = std::round(x0 * ppp) / ppp;
    row.rect = {{x0, y}, {x0 + w, y + row_h}};
    // Visual order by the levels: spaces that end the row take the paragraph's level, then from the
    // highest level down to the lowest odd one, every stretch at that level or above is reversed.
    Scratch<std::uint8_t> level(r.clusters.size());
    for (std::size_t i = 0; i < level.size(); ++i) level[i] = r.clusters[i].level;
    for (std::size_t i = level.size(); i > 0 && r.clusters[i - 1].is_space; --i) level[i - 1] = r.rtl_base ? 1 : 0;
    Scratch<std::size_t> order(r.clusters.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    const std::uint8_t highest = level.empty() ? 0 : *std::max_element(level.begin(), level.end());
    std::uint8_t lowest_odd = 255;
    for (auto l : level) {
      if ((l & 1U) != 0) lowest_odd = std::min(lowest_odd, l);
    }
    for (int at = highest; at >= lowest_odd && at > 0; --at) {
      for (std::size_t i = 0; i < order.size();) {
        if (level[order[i]] < at) {
          ++i;
          continue;
        }
        std::size_t j = i;
        while (j < order.size() && level[order[j]] >= at) ++j;
        std::reverse(order.begin() + static_cast<std::ptrdiff_t>(i), order.begin() + static_cast<std::ptrdiff_t>(j));
        i = j;
      }
    }

    // Bottom-aligned sections share one baseline: as far above the row's bottom as the deepest
    // of them needs.
    float below = 0.0F;
    for (const auto& c : r.clusters) {
      const auto& m = b.metrics[c.section];
      const float lh = b.line_heights[c.section];
      if (b.formats[c.section].valign == Align::Max) below = std::max(below, (lh + m.descent - m.ascent) * 0.5F);
    }
    float pen = x0 * ppp;
    // Spaces where a row wraps take no room: they stand past the row's end. Those that come
    // first in visual order (a right-to-left paragraph's left end) would push the row over.
    if (wrapped && r.rtl_base) {
      std::size_t first_space = r.clusters.size();
      while (first_space > 0 && r.clusters[first_space - 1].is_space) --first_space;
      for (std::size_t oi : order) {
        if (oi < first_space) break;
        pen -= r.clusters[oi].lead + r.clusters[oi].advance;
      }
    }
    std::vector<PlacedGlyph> placed;
    {
      std::size_t glyph_total = 0;
      std::size_t char_total = 0;
      for (const auto& c : r.clusters) {
        glyph_total += c.glyph_count;
        char_total += c.overflow ? 1 : c.char_count;
      }
      // A quad a glyph: one allocation a row instead of one at each doubling.
      row.visuals.vertices.reserve(4 * glyph_total);
      row.visuals.indices.reserve(6 * glyph_total);
      placed.reserve(char_total);
    }
    for (std::size_t oi : order) {
      const auto& c = r.clusters[oi];
      const auto& fmt = b.formats[c.section];
      const auto& m = b.metrics[c.section];
      const float lh = b.line_heights[c.section];
      float box_top = y;
      if (fmt.valign == Align::Max) box_top = y + row_h - lh;
      else if (fmt.valign == Align::Center) box_top = y + (row_h - lh) * 0.5F;
      const float baseline = fmt.valign == Align::Max ? y + row_h - below
                                                      : box_top + (lh - (m.ascent + m.descent)) * 0.5F + m.ascent;
      pen += c.lead;
      const float cx = pen / ppp;
      const float cw = c.advance / ppp;
      if (fmt.background.a > 0) row.visuals.add_colored_rect({{cx, box_top}, {cx + cw, box_top + lh}}, fmt.background);
      float gx = pen;
      for (std::size_t gi = c.glyph_begin; gi < c.glyph_begin + c.glyph_count; ++gi) {
        const ShapedGlyph& g = b.glyphs[gi];
        float tweak_y = 0.0F;
        if (g.face != nullptr) {
          tweak_y = (g.face->tweak.y_offset_factor * fmt.font_id.size + g.face->tweak.y_offset) * ppp;
          if (!g.face->tweak.on_baseline) tweak_y += (g.face->ascent * g.size_px / ppp - m.ascent) * ppp;
        }
        if (auto ag = access.glyph(g.face, g.gid, g.size_px); ag && ag->size[0] > 0) {
          const float left = (std::round(gx + g.x_off) + static_cast<float>(ag->left)) / ppp;
          const float top = (std::round(baseline * ppp - g.y_off + tweak_y) - static_cast<float>(ag->top)) / ppp;
          const float gw = static_cast<float>(ag->size[0]) / ppp;
          const float gh = static_cast<float>(ag->size[1]) / ppp;
          const Rect uv{{static_cast<float>(ag->min[0]) / static_cast<float>(atlas[0]),
                         static_cast<float>(ag->min[1]) / static_cast<float>(atlas[1])},
                        {static_cast<float>(ag->min[0] + ag->size[0]) / static_cast<float>(atlas[0]),
                         static_cast<float>(ag->min[1] + ag->size[1]) / static_cast<float>(atlas[1])}};
          const Rect quad{{left, top}, {left + gw, top + gh}};
          const auto add_quad = [&](Mesh& mesh) {
            if (fmt.italics) {
              // Slanted by a fifth of the height above the baseline.
              const auto base = static_cast<std::uint32_t>(mesh.vertices.size());
              const float s_top = (baseline - top) * 0.2F;
              const float s_bot = (baseline - quad.max.y) * 0.2F;
              mesh.vertices.push_back({{quad.min.x + s_top, quad.min.y}, uv.min, fmt.color});
              mesh.vertices.push_back({{quad.max.x + s_top, quad.min.y}, {uv.max.x, uv.min.y}, fmt.color});
              mesh.vertices.push_back({{quad.min.x + s_bot, quad.max.y}, {uv.min.x, uv.max.y}, fmt.color});
              mesh.vertices.push_back({{quad.max.x + s_bot, quad.max.y}, uv.max, fmt.color});
              mesh.add_triangle(base, base + 1, base + 2);
              mesh.add_triangle(base + 2, base + 1, base + 3);
            } else {
              mesh.add_rect_with_uv(quad, uv, fmt.color);
            }
          };
          if (ag->coverage) add_quad(row.visuals);
          if (ag->color) {
            if (const auto color_atlas = access.color_atlas_id()) {
              row.colored.texture = *color_atlas;
              add_quad(row.colored);
            }
          }
          bounds.min = {std::min(bounds.min.x, quad.min.x), std::min(bounds.min.y, quad.min.y)};
          bounds.max = {std::max(bounds.max.x, quad.max.x), std::max(bounds.max.y, quad.max.y)};
        }
        gx += g.advance;
      }
      if (!fmt.underline.is_empty()) {
        const float uy = baseline + m.descent * 0.5F;
        row.visuals.add_colored_rect({{cx, uy - fmt.underline.width * 0.5F}, {cx + cw, uy + fmt.underline.width * 0.5F}},
                                     fmt.underline.color);
      }
      if (!fmt.strikethrough.is_empty()) {
        const float sy = baseline - m.ascent * 0.3F;
        row.visuals.add_colored_rect(
            {{cx, sy - fmt.strikethrough.width * 0.5F}, {cx + cw, sy + fmt.strikethrough.width * 0.5F}},
            fmt.strikethrough.color);
      }
      // Characters of a cluster share its width evenly; the overflow mark stands after the kept text.
      const std::size_t count = c.overflow ? 1 : c.char_count;
      for (std::size_t k = 0; k < count; ++k) {
        const float share = cw / static_cast<float>(count);
        const std::size_t ci = c.char_begin + k;
        placed.push_back({c.overflow ? *job.wrap.overflow_character : b.chars[ci], {cx + share * static_cast<float>(k), baseline},
                          share, ci, c.level});
      }
      pen += c.advance;
    }
    const auto by_index = [](const PlacedGlyph& l, const PlacedGlyph& rr) { return l.char_index < rr.char_index; };
    // Left-to-right rows come in order already.
    if (!std::is_sorted(placed.begin(), placed.end(), by_index)) std::stable_sort(placed.begin(), placed.end(), by_index);
    row.glyphs = std::move(placed);
    galley->rect = galley->rows.empty() ? row.rect
                                        : Rect{{std::min(galley->rect.min.x, row.rect.min.x), 0.0F},
                                               {std::max(galley->rect.max.x, row.rect.max.x), row.rect.max.y}};
    y += row_h;
    galley->rows.push_back(std::move(row));
  }

  // Places the rows waiting; `frame_w` is the width the alignment measures from.
  void place_waiting(float frame_w) {
    for (auto& r : rows) place(r, frame_w);
    rows.clear();
    b.glyphs.clear();  // no cluster waits for them any more
  }
};

GalleyBuilder::GalleyBuilder(std::shared_ptr<const LayoutJob> job, float ppp)
    : state_(std::make_unique<State>(std::move(job), ppp)) {}
GalleyBuilder::~GalleyBuilder() = default;

bool GalleyBuilder::run(Fonts& fonts, Access& access, std::optional<std::chrono::steady_clock::time_point> until) {
  State& s = *state_;
  s.b.fonts = &fonts;
  s.b.a = &access;
  // However this call ends, whether its rows found a face still being checked.
  struct Watch {
    GalleyBuilder& builder;
    const Access& access;
    std::uint64_t before = access.waits();
    ~Watch() { builder.waited = builder.waited || access.waits() != before; }
  } watch{*this, access};
  if (!s.prepared) answered = access.answers();
  if (!s.prepared) s.prepare();
  s.b.ascii.assign(s.b.formats.size(), {});
  while (!s.done) {
    s.paragraph();
    if (s.places_early) s.place_waiting(s.job->wrap.max_width);
    // Rows waiting hold the faces of this call: only placed rows may wait for a later one.
    if (!s.done && s.places_early && until && std::chrono::steady_clock::now() >= *until) return false;
  }
  if (!s.rows.empty()) {
    const LayoutJob& job = *s.job;
    if (s.elided && job.wrap.overflow_character) s.mark_overflow();
    float widest = 0.0F;
    for (const auto& r : s.rows) widest = std::max(widest, width_of(r.clusters, true) / s.ppp);
    s.place_waiting(std::isfinite(job.wrap.max_width) ? job.wrap.max_width : widest);
  }
  return true;
}

void GalleyBuilder::restart() {
  waited = false;
  auto job = std::move(state_->job);
  const float ppp = state_->ppp;
  state_ = std::make_unique<State>(std::move(job), ppp);
}

bool GalleyBuilder::whole() const { return state_->done; }
const LayoutJob& GalleyBuilder::job() const { return *state_->job; }

std::shared_ptr<const Galley> GalleyBuilder::so_far() const {
  const State& s = *state_;
  auto g = std::make_shared<Galley>();
  if (!s.prepared || s.galley->rows.empty()) return g;
  g->rows = s.galley->rows;
  g->rows.back().ends_with_newline = false;
  g->num_chars = g->rows.back().char_end;
  g->text = s.job->text.substr(0, s.b.offsets[g->num_chars]);
  g->rect = s.galley->rect;
  g->mesh_bounds = s.bounds;
  return g;
}

std::shared_ptr<const Galley> GalleyBuilder::finish() {
  State& s = *state_;
  const LayoutJob& job = *s.job;
  auto galley = std::move(s.galley);
  galley->text = job.text;
  galley->job = std::move(s.job);
  galley->num_chars = s.b.chars.size();
  galley->elided = s.elided;
  galley->mesh_bounds = s.bounds;
  galley->waiting = waited;
  galley->answered = answered;
  if (job.round_output_to_gui) {
    galley->rect.max = {galley->rect.min.x + std::ceil(galley->rect.width() - 0.001F),
                        galley->rect.min.y + std::ceil(galley->rect.height() - 0.001F)};
  }
  return galley;
}

std::shared_ptr<const Galley> layout_galley(Fonts& fonts, Access& access, const LayoutJob& job, float ppp) {
  GalleyBuilder builder(std::allocate_shared<const LayoutJob>(detail::Recycling<LayoutJob>{}, job), ppp);
  (void)builder.run(fonts, access, std::nullopt);
  return builder.finish();
}

}  // namespace text_detail

bool operator==(const Galley& a, const Galley& b) {
  const bool same_job = a.job == b.job || (a.job && b.job && *a.job == *b.job);
  return same_job && a.text == b.text && a.rect == b.rect && a.mesh_bounds == b.mesh_bounds && a.rows == b.rows &&
         a.elided == b.elided && a.num_chars == b.num_chars;
}

// ---- Cursors ----

std::size_t char_count(const Galley& galley) { return galley.num_chars; }

namespace {
float cursor_x(const GalleyRow& row, std::size_t index) {
  for (const auto& g : row.glyphs) {
    if (g.char_index >= index) return g.pos.x;
  }
  if (row.glyphs.empty()) return row.rect.min.x;
  const auto& last = row.glyphs.back();
  return last.pos.x + last.advance;
}
}  // namespace

Rect pos_from_cursor(const Galley& galley, CCursor cursor) {
  if (galley.rows.empty()) return {};
  for (std::size_t r = 0; r < galley.rows.size(); ++r) {
    const auto& row = galley.rows[r];
    const bool last = r + 1 == galley.rows.size();
    const bool wraps_here = !last && !row.ends_with_newline && galley.rows[r + 1].char_begin == cursor.index;
    if (cursor.index < row.char_begin) continue;
    if (cursor.index < row.char_end || (cursor.index == row.char_end && !(wraps_here && cursor.prefer_next_row)) || last) {
      if (cursor.index > row.char_end && !last) continue;
      const float x = cursor_x(row, std::min(cursor.index, row.char_end));
      return {{x, row.rect.min.y}, {x, row.rect.max.y}};
    }
  }
  const auto& row = galley.rows.back();
  const float x = cursor_x(row, row.char_end);
  return {{x, row.rect.min.y}, {x, row.rect.max.y}};
}

CCursor cursor_from_pos(const Galley& galley, Vec2 pos) {
  if (galley.rows.empty()) return {};
  std::size_t r = 0;
  while (r + 1 < galley.rows.size() && pos.y >= galley.rows[r].rect.max.y) ++r;
  const auto& row = galley.rows[r];
  std::size_t index = row.char_end;
  for (const auto& g : row.glyphs) {
    if (g.char_index >= row.char_end) break;  // the overflow mark
    if (pos.x < g.pos.x + g.advance * 0.5F) {
      index = g.char_index;
      break;
    }
  }
  // After the last character of a wrapped row the cursor stays on that row; before the first
  // character of a continued row it belongs to that row.
  const bool continued = r > 0 && !galley.rows[r - 1].ends_with_newline;
  return {index, continued && index == row.char_begin};
}

// ---- The per-pass cache ----

namespace {

// What the cache looks a layout up by: a job, or a job whose text stands apart under a content key.
struct Lookup {
  const LayoutJob& job;
  std::string_view text;
  std::uint64_t key = 0;

  static Lookup of(const LayoutJob& job) { return {job, job.text, 0}; }
  // Everything of two jobs but their texts.
  static bool same_but_text(const LayoutJob& a, const LayoutJob& b) {
    return a.sections == b.sections && a.wrap == b.wrap && a.break_on_newline == b.break_on_newline &&
           a.halign == b.halign && a.first_row_min_height == b.first_row_min_height &&
           a.round_output_to_gui == b.round_output_to_gui && a.right_to_left == b.right_to_left;
  }
  // Whether `laid`, a job laid out under `laid_key`, is this one: a keyed text by its key and length,
  // never by its bytes.
  bool matches(const LayoutJob& laid, std::uint64_t laid_key) const {
    if (key == 0) return laid == job;
    return laid_key == key && laid.text.size() == text.size() && same_but_text(laid, job);
  }
  // The job with its text, to lay out.
  std::shared_ptr<const LayoutJob> whole() const {
    if (key == 0) return std::make_shared<const LayoutJob>(job);
    auto out = std::make_shared<LayoutJob>(job);
    out->text.assign(text);
    return out;
  }
};

std::uint64_t hash_job(const Lookup& l) {
  const LayoutJob& job = l.job;
  std::uint64_t h = 1469598103934665603ULL;
  auto mix = [&](const void* p, std::size_t n) {
    const auto* bytes = static_cast<const unsigned char*>(p);
    for (std::size_t i = 0; i < n; ++i) h = (h ^ bytes[i]) * 1099511628211ULL;
  };
  if (l.key != 0) {
    // A keyed text is found by its key and length alone.
    const std::size_t n = l.text.size();
    mix(&l.key, sizeof l.key);
    mix(&n, sizeof n);
  } else {
    // The text through the library's string hash, a word at a time: a long text is hashed at every
    // lookup, and a byte at a time that is most of a steady pass's cost for it.
    const std::size_t text_hash = std::hash<std::string_view>{}(job.text);
    mix(&text_hash, sizeof text_hash);
  }
  for (const auto& s : job.sections) {
    mix(&s.byte_begin, sizeof s.byte_begin);
    mix(&s.byte_end, sizeof s.byte_end);
    mix(&s.format.font_id.size, sizeof(float));
    mix(s.format.font_id.family.name.data(), s.format.font_id.family.name.size());
    mix(&s.format.color, sizeof(Color32));
  }
  mix(&job.wrap.max_width, sizeof(float));
  mix(&job.wrap.max_rows, sizeof(std::size_t));
  return h;
}

class FontsPlugin final : public Plugin {
 public:
  // Untrusted faces are checked on the context's executor, which wakes the window with each answer.
  explicit FontsPlugin(const Context& ctx)
      : fonts_(std::make_shared<Fonts>(ctx.tex_manager(), 8192, work::executor(ctx))) {}
  std::string_view debug_name() const override { return "gui::fonts"; }

  // Usually made mid-pass by the first text, after the begin-pass step would have run.
  void setup(const Context& ctx) override {
    fonts_->set_max_texture_side(ctx.input([](const InputState& in) { return in.raw.max_texture_side; }));
    fonts_->set_alpha_from_coverage(style(ctx)->visuals.text_alpha_from_coverage);
  }

  void on_begin_pass(const Context& ctx) override {
    // Before anything is laid out, so that no galley of this pass points at glyphs of the old curve
    // or an atlas of another size.
    fonts_->set_max_texture_side(ctx.input([](const InputState& in) { return in.raw.max_texture_side; }));
    fonts_->set_alpha_from_coverage(style(ctx)->visuals.text_alpha_from_coverage);
    fonts_->begin_pass();
    // Characters missing from every face in the last pass get their faces now, so that they
    // show in this pass.
    if (fonts_->resolve_missing()) ctx.request_repaint();
    const auto viewport = ctx.viewport_id();
    const auto pass = ctx.cumulative_pass_nr_for(viewport);
    std::lock_guard lock(mutex_);
    for (auto it = cache_.begin(); it != cache_.end();) {
      auto& [key, entries] = *it;
      if (std::get<0>(key) == viewport) {
        std::erase_if(entries, [&](const Entry& e) { return e.last_pass + 1 < pass; });
      }
      it = entries.empty() ? cache_.erase(it) : std::next(it);
    }
    for (auto it = pending_.begin(); it != pending_.end();) {
      auto& [key, list] = *it;
      if (std::get<0>(key) == viewport) {
        std::erase_if(list, [&](const std::shared_ptr<Pending>& p) { return p->last_pass + 1 < pass; });
      }
      it = list.empty() ? pending_.erase(it) : std::next(it);
    }
  }

  void on_end_pass(const Context& ctx) override {
    // The style changed during the pass: the next pass rasterises under the new curve.
    if (fonts_->alpha_from_coverage() != style(ctx)->visuals.text_alpha_from_coverage) ctx.request_repaint();
  }

  std::shared_ptr<const Galley> layout(const Context& ctx, const LayoutJob& job) {
    const auto viewport = ctx.viewport_id();
    const auto pass = ctx.cumulative_pass_nr_for(viewport);
    const float ppp = ctx.pixels_per_point();
    const Lookup lookup = Lookup::of(job);
    const Key key{viewport, std::bit_cast<std::uint32_t>(ppp), hash_job(lookup)};
    {
      std::lock_guard lock(mutex_);
      if (auto galley = cached(key, lookup, pass)) return galley;
    }
    const auto atlas = atlas_now();
    const std::uint64_t generation = fonts_->generation();
    auto galley = fonts_->layout(job, ppp);
    after_layout(ctx, atlas);
    std::lock_guard lock(mutex_);
    keep(key, galley, 0, pass, generation);
    return galley;
  }

  PiecewiseLayout layout_in_pieces(const Context& ctx, const Lookup& lookup, std::chrono::microseconds budget) {
    const auto until = std::chrono::steady_clock::now() + budget;
    const auto viewport = ctx.viewport_id();
    const auto pass = ctx.cumulative_pass_nr_for(viewport);
    const float ppp = ctx.pixels_per_point();
    const Key key{viewport, std::bit_cast<std::uint32_t>(ppp), hash_job(lookup)};
    std::shared_ptr<Pending> pending;
    {
      std::lock_guard lock(mutex_);
      if (auto galley = cached(key, lookup, pass)) return {galley, true};
      auto& list = pending_[key];
      for (const auto& p : list) {
        if (lookup.matches(p->builder.job(), p->key)) pending = p;
      }
      if (!pending) {
        pending = std::make_shared<Pending>(lookup.whole(), lookup.key, ppp);
        list.push_back(pending);
      }
      pending->last_pass = pass;
      // One piece a pass, however often the pass asks.
      if (pending->stepped == pass && pending->shown) return {pending->shown, false};
      pending->stepped = pass;
    }
    const auto atlas = atlas_now();
    const bool whole = fonts_->layout_some(pending->builder, until);
    after_layout(ctx, atlas);
    std::lock_guard lock(mutex_);
    if (whole) {
      const std::uint64_t generation = pending->builder.generation;
      auto galley = pending->builder.finish();
      forget(key, pending);
      keep(key, galley, pending->key, pass, generation);
      return {galley, true};
    }
    if (!pending->shown || pending->shown->rows.empty()) pending->shown = pending->builder.so_far();
    ctx.request_repaint();
    return {pending->shown, false};
  }

  const std::shared_ptr<Fonts>& fonts() const { return fonts_; }

 private:
  using Key = std::tuple<ViewportId, std::uint32_t, std::uint64_t>;
  struct Entry {
    std::shared_ptr<const Galley> galley;  // keeps the job it was laid out from
    std::uint64_t content_key = 0;         // the key its text was laid out under; 0: none
    std::uint64_t last_pass = 0;
  };
  // A text laid out a piece a pass, with the rows of its first piece to show meanwhile.
  struct Pending {
    Pending(std::shared_ptr<const LayoutJob> job, std::uint64_t content_key, float ppp)
        : builder(std::move(job), ppp), key(content_key) {}
    text_detail::GalleyBuilder builder;
    std::uint64_t key = 0;
    std::shared_ptr<const Galley> shown;
    std::uint64_t last_pass = 0;
    std::optional<std::uint64_t> stepped;
  };
  struct AtlasNow {
    AtlasStats stats;
    std::size_t height = 0;
  };

  // Under the lock. What a pass laid out already, once the fonts' generation is checked.
  std::shared_ptr<const Galley> cached(const Key& key, const Lookup& lookup, std::uint64_t pass) {
    sync_generation();
    if (auto it = cache_.find(key); it != cache_.end()) {
      for (auto& e : it->second) {
        // One that waited for a check is laid out again once one was answered; the others stay.
        if (fonts_->outdated(*e.galley)) continue;
        if (lookup.matches(*e.galley->job, e.content_key)) {
          e.last_pass = pass;
          return e.galley;
        }
      }
    }
    return nullptr;
  }
  // One the fonts changed under since it was laid out serves its pass and is not kept.
  void keep(const Key& key, std::shared_ptr<const Galley> galley, std::uint64_t content_key, std::uint64_t pass,
            std::uint64_t laid_out_at) {
    sync_generation();
    if (laid_out_at != generation_) return;
    cache_[key].push_back({std::move(galley), content_key, pass});
  }
  void forget(const Key& key, const std::shared_ptr<Pending>& pending) {
    if (auto it = pending_.find(key); it != pending_.end()) {
      std::erase(it->second, pending);
      if (it->second.empty()) pending_.erase(it);
    }
  }
  // Galleys made under another generation of the fonts point at glyphs that may be gone.
  void sync_generation() {
    const auto now = fonts_->generation();
    if (now == generation_) return;
    cache_.clear();
    pending_.clear();
    generation_ = now;
  }

  AtlasNow atlas_now() const { return {fonts_->atlas_stats(), fonts_->atlas_size()[1]}; }
  void after_layout(const Context& ctx, const AtlasNow& before) const {
    const auto after = fonts_->atlas_stats();
    if (fonts_->atlas_size()[1] != before.height || after.clears != before.stats.clears ||
        after.evicted_bands != before.stats.evicted_bands) {
      // Glyphs laid out earlier in this pass point into an atlas of the old height, or at rows
      // that now hold other glyphs.
      ctx.request_discard("font atlas changed");
    }
    if (fonts_->has_missing()) ctx.request_repaint();
  }

  std::shared_ptr<Fonts> fonts_;
  std::mutex mutex_;
  std::uint64_t generation_ = 0;
  // Layouts come and go as a list scrolls: their entries' room is recycled.
  std::map<Key, Scratch<Entry>, std::less<>, detail::Recycling<std::pair<const Key, Scratch<Entry>>>> cache_;
  std::map<Key, std::vector<std::shared_ptr<Pending>>> pending_;
};

std::shared_ptr<FontsPlugin> plugin_of(const Context& ctx) {
  if (auto p = ctx.plugin<FontsPlugin>()) return p;
  ctx.add_plugin(std::make_shared<FontsPlugin>(ctx));
  return ctx.plugin<FontsPlugin>();
}

}  // namespace

std::shared_ptr<Fonts> fonts(const Context& ctx) { return plugin_of(ctx)->fonts(); }
void set_fonts(const Context& ctx, FontDefinitions definitions) { fonts(ctx)->set_definitions(std::move(definitions)); }
void add_font(const Context& ctx, FontInsert insert) { fonts(ctx)->add_font(std::move(insert)); }
void set_font_providers(const Context& ctx, std::vector<std::shared_ptr<FontProvider>> providers) {
  fonts(ctx)->set_providers(std::move(providers));
}

std::shared_ptr<const Galley> layout(const Context& ctx, const LayoutJob& job) { return plugin_of(ctx)->layout(ctx, job); }
PiecewiseLayout layout_in_pieces(const Context& ctx, const LayoutJob& job, std::chrono::microseconds budget) {
  return plugin_of(ctx)->layout_in_pieces(ctx, Lookup::of(job), budget);
}

std::uint64_t new_text_key() {
  static std::atomic<std::uint64_t> last{0};
  return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

PiecewiseLayout layout_in_pieces_keyed(const Context& ctx, const LayoutJob& job, std::string_view text,
                                       std::uint64_t key, std::chrono::microseconds budget) {
  if (key == 0) {
    LayoutJob whole = job;
    whole.text.assign(text);
    return layout_in_pieces(ctx, whole, budget);
  }
  return plugin_of(ctx)->layout_in_pieces(ctx, Lookup{job, text, key}, budget);
}

}  // namespace gui
