#pragma once
// The title row's texts as its measure, parts and paint steps lay them out.

#include <limits>
#include <string>
#include <string_view>

#include <gui/shape.hpp>

#include <tovrin_ui_contract/widget.hpp>

#include "tovrin_ui_panels/sections/title_row.hpp"

namespace tovrin_ui_panels::sections::title_row::text_of {

using namespace tovrin_ui_contract::widget;

namespace text = tovrin_ui_contract::primitives::text;

inline constexpr std::string_view NOTE_PREFIX = "\u00B7 ";

// The texts of one step; they borrow the row, the label and the storage.
struct Texts {
  std::string_view title{};
  std::string_view note{};
  std::string_view detail{};
};

struct Storage {
  std::string title{};
  std::shared_ptr<const std::string> note{};
  std::shared_ptr<const std::string> detail{};
};

inline Texts texts(const TitleRow& row, const Env& env, std::string_view label, Storage& storage) {
  Texts out;
  out.title = label;
  if (row.kind == TitleKind::Caps) {
    storage.title = upper_cased(label);
    out.title = storage.title;
  }
  if (row.note) out.note = env.view_of(*row.note, storage.note);
  if (row.detail) out.detail = env.view_of(*row.detail, storage.detail);
  return out;
}

// The title in its look's role, cut to one line with "…" when `cut`.
inline TextRun title_run(std::string_view title, const TitleRowStyle& s, bool cut) {
  TextRun run;
  run.spans.push_back(Span::of_static(title));
  run.role = s.title.role;
  run.overflow = cut ? overflow::TRUNCATE_END : overflow::SINGLE_LINE;
  return run;
}

// "· " and the note, muted, in the body role.
inline TextRun note_run(std::string_view note) {
  TextRun run;
  Span dot = Span::of_static(NOTE_PREFIX);
  Span body = Span::of_static(note);
  dot.muted = true;
  body.muted = true;
  run.spans.push_back(dot);
  run.spans.push_back(body);
  run.role = TextRole::Body;
  run.overflow = overflow::TRUNCATE_END;
  return run;
}

inline TextRun detail_run(std::string_view detail, const TitleRowStyle& s) {
  TextRun run;
  run.spans.push_back(Span::of_static(detail));
  run.role = s.detail.role;
  run.overflow = overflow::SINGLE_LINE;
  return run;
}

inline TextRun x_run(const TitleRowStyle& s) {
  TextRun run;
  run.spans.push_back(Span::of_static("x"));
  run.role = s.title.role;
  return run;
}

inline float height(const TextLayout& l) { return l.laid_out ? l.laid_out->rect.height() : 0.0F; }

}  // namespace tovrin_ui_panels::sections::title_row::text_of
