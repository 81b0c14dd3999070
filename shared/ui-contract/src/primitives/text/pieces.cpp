/*
 * Finds where text may be cut and shifts laid-out rows for alignment. Offsets are bytes into UTF-8
 * text, while counts are characters; char_positions links the two, and cut_pieces uses its result
 * to turn a number of kept characters into byte ranges around an ellipsis. path_name locates the
 * last component of a path so that it can be cut on its own. aligned_rows and line_baseline work
 * on finished layouts instead of on text.
 */
#include "primitives/text/pieces.hpp"

#include <gui/context.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <tovrin_utf8/decode.hpp>
#include <tovrin_utf8/text.hpp>

namespace tovrin_ui_contract::primitives::text {

namespace {

// A character starts at every byte that does not continue the one before.
bool pieces_starts_char(unsigned char b) { return tovrin_utf8::starts_char(b); }

// The character at `at`; U+FFFD for ill-formed bytes.
char32_t pieces_decode_at(std::string_view text, std::size_t at) { return tovrin_utf8::decode(text, at).value; }

// The code points with the Unicode White_Space property, no-break spaces included.
bool pieces_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
         c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Halves move away from zero: 2.5 gives 3 and -2.5 gives -3.
double pieces_round_half_away(double v) { return v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5); }

}  // namespace

// The closing end makes the result one longer than the number of characters: "aé" gives 0, 1, 3.
// An empty range gives just its end.
std::vector<std::size_t> char_positions(std::string_view text, std::size_t start, std::size_t end) {
  end = std::min(end, text.size());
  std::vector<std::size_t> out;
  for (std::size_t i = start; i < end; ++i) {
    if (pieces_starts_char(static_cast<unsigned char>(text[i]))) out.push_back(i);
  }
  out.push_back(end);
  return out;
}

std::size_t byte_of_char(std::string_view text, std::size_t index) {
  std::size_t seen = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!pieces_starts_char(static_cast<unsigned char>(text[i]))) continue;
    if (seen == index) return i;
    ++seen;
  }
  return text.size();
}

std::size_t char_count(std::string_view text) {
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char b) { return pieces_starts_char(static_cast<unsigned char>(b)); }));
}

// For the middle mode a quarter of n, rounded down, goes to the tail: n = 10 keeps 8 characters in
// front and 2 behind. The start mode keeps only a tail, and other kinds only a head.
Cut cut_pieces(std::string_view whole, std::span<const std::size_t> positions, std::size_t start, std::size_t end,
               Overflow kind, std::size_t n) {
  Cut out;
  const std::size_t count = positions.size();
  if (count == 0) {
    out.push_back(CutPiece::mark());
    return out;
  }
  std::size_t head = n;
  std::size_t tail = 0;
  if (kind == overflow::TRUNCATE_MIDDLE) {
    tail = n / 4;
    head = n - tail;
  } else if (kind == overflow::TRUNCATE_START) {
    head = 0;
    tail = n;
  }
  // Positions hold one entry more than there are characters, so count - 1 is the index of the
  // range's end and both lookups stay in bounds.
  head = std::min(head, count - 1);
  tail = std::min(tail, count - 1);
  std::size_t head_end = positions[head];
  // A head that does not end on a character boundary counts as empty.
  if (head_end > whole.size() || head_end < start ||
      (head_end < whole.size() && !pieces_starts_char(static_cast<unsigned char>(whole[head_end])))) {
    head_end = start;
  }
  // Trailing white space of the head goes, so no gap stands before the ellipsis.
  while (head_end > start) {
    // The boundary search runs on the text from start onwards, so offsets are made relative for
    // the call and absolute again after it. Keeping 6 characters of "hello world" thus ends the
    // head at 5, before the space.
    const std::size_t prev = start + tovrin_utf8::boundary_at_or_before(whole.substr(start), head_end - 1 - start);
    if (!pieces_white_space(pieces_decode_at(whole, prev))) break;
    head_end = prev;
  }
  if (head_end > start) out.push_back(CutPiece::range(start, head_end));
  out.push_back(CutPiece::mark());
  // A tail of 0 looks up the last position, which is the end of the range, so no tail piece is
  // added.
  const std::size_t tail_start = positions[count - tail - 1];
  if (tail_start < end) out.push_back(CutPiece::range(tail_start, end));
  return out;
}

// Trailing separators do not belong to the name: "a/b/" gives the name [2, 3) with dir_end 1. Text
// made only of separators gives an empty name and no directory.
PathSplit path_name(std::string_view text) {
  PathSplit out;
  std::size_t name_end = text.size();
  while (name_end > 0 && (text[name_end - 1] == '/' || text[name_end - 1] == '\\')) --name_end;
  out.name_end = name_end;
  if (name_end == 0) return out;
  const std::size_t d = text.find_last_of("/\\", name_end - 1);
  if (d != std::string_view::npos) {
    out.name_start = d + 1;
    out.has_dir = true;
    out.dir_end = d;
  }
  return out;
}

std::shared_ptr<const gui::Galley> aligned_rows(std::shared_ptr<const gui::Galley> laid_out, Align align,
                                                bool rtl, float pixels_per_point) {
  float factor = 0.0F;
  if (align == Align::Centre) factor = 0.5F;
  else if (align == Align::Start) factor = rtl ? 1.0F : 0.0F;
  else factor = rtl ? 0.0F : 1.0F;
  // Rows needing no shift come back as the same shared object, without a copy; so does a null or
  // empty layout.
  if (factor == 0.0F || !laid_out || laid_out->rows.empty()) return laid_out;
  const float w = laid_out->rect.width();
  const bool any_narrower = std::any_of(laid_out->rows.begin(), laid_out->rows.end(),
                                        [&](const gui::GalleyRow& row) { return row.rect.width() < w; });
  if (!any_narrower) return laid_out;
  // Other holders of the laid-out text keep their rows.
  auto copy = std::make_shared<gui::Galley>(*laid_out);
  const double ppp = pixels_per_point;
  // Starts as the empty rectangle, so the first non-empty mesh sets the bounds.
  gui::Rect bounds = gui::Rect::nothing();
  for (auto& row : copy->rows) {
    const double slack = std::max(static_cast<double>(w) - static_cast<double>(row.rect.width()), 0.0);
    // Snaps in physical pixels and converts back: a slack of 25 centred at 2 pixels per point is
    // 12.5 points, exactly 25 pixels.
    const auto x = static_cast<float>(pieces_round_half_away(slack * factor * ppp) / ppp);
    // The target is an absolute x, so the move is the difference from where the row stands now.
    // The rectangle, both meshes and the glyphs must all shift by it to stay in step.
    const float dx = x - row.rect.min.x;
    row.rect.min.x += dx;
    row.rect.max.x += dx;
    row.visuals.translate({dx, 0.0F});
    row.colored.translate({dx, 0.0F});
    for (auto& glyph : row.glyphs) glyph.pos.x += dx;
    for (const gui::Mesh* mesh : {&row.visuals, &row.colored}) {
      if (mesh->vertices.empty()) continue;
      const auto b = mesh->bounds();
      bounds = {{std::min(bounds.min.x, b.min.x), std::min(bounds.min.y, b.min.y)},
                {std::max(bounds.max.x, b.max.x), std::max(bounds.max.y, b.max.y)}};
    }
  }
  // What the moved rows cover, their backgrounds and lines included.
  copy->mesh_bounds = bounds;
  return copy;
}

// Lays out a single "x" in the role's style to get its height and baseline. With height 16,
// baseline 12 and y = 100, the result is 100 - 8 + 12 = 104.
float line_baseline(const gui::Context& ctx, const RunLook& look, TextRole role, float y) {
  TextRun run;
  run.spans.push_back(Span::of_static("x"));
  run = TextRun::with_role(std::move(run), role);
  const auto laid = run.layout(ctx, look, std::numeric_limits<float>::infinity());
  const float h = laid.laid_out ? laid.laid_out->rect.height() : 0.0F;
  return y - h / 2.0F + laid.baseline;
}

}  // namespace tovrin_ui_contract::primitives::text
