// The prompt: its dialog, its body of texts, and the answer it reads from the dialog's outcome.

#include "tovrin_ui_panels/dialog/prompt.hpp"

#include <unicode/uchar.h>

#include <tovrin_utf8/decode.hpp>

#include <tovrin_ui_contract/widget.hpp>

#include <tovrin_ui_widgets/display/icon.hpp>
#include <tovrin_ui_widgets/display/text.hpp>
#include <tovrin_ui_widgets/layout_components/layout_components.hpp>
#include <tovrin_ui_widgets/notices/notice.hpp>

#include "tovrin_ui_panels/sections/section.hpp"

namespace tovrin_ui_panels::dialog::prompt {

using namespace tovrin_ui_contract::widget;

namespace prompt_local {

namespace contract = tovrin_ui_contract::contract;
using tovrin_ui_widgets::display::text::Text;
using tovrin_ui_widgets::layout_components::Row;
using tovrin_ui_widgets::layout_components::Stack;

// With several buttons of the role the earliest index wins; no match gives nullopt, never an
// out-of-range index.
std::optional<std::size_t> first_of(const std::vector<FooterButton>& buttons, FooterRole role) {
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    if (buttons[i].role == role) return i;
  }
  return std::nullopt;
}

// Strips Unicode white space from both ends and keeps it inside the text. The result is a view
// into the bytes behind `s`, which must outlive it. For " a b " start stops at 1, end moves to 2
// after the a and to 4 after the b, giving "a b"; a text of nothing but white space gives an empty
// view.
std::string_view trimmed(std::string_view s) {
  const auto space_at = [&](std::size_t at) -> std::size_t {
    const auto d = tovrin_utf8::decode(s, at);
    // Zero covers both a character that is not white space and bytes that fail to decode, so
    // malformed UTF-8 counts as text and is not trimmed.
    return d.ok && u_isUWhiteSpace(static_cast<UChar32>(d.value)) ? d.length : 0;
  };
  std::size_t start = 0;
  while (start < s.size()) {
    const std::size_t n = space_at(start);
    if (n == 0) break;
    start += n;
  }
  std::size_t end = start;
  for (std::size_t at = start; at < s.size();) {
    const std::size_t n = space_at(at);
    if (n == 0) {
      const auto d = tovrin_utf8::decode(s, at);
      // A decoded length of 0 still moves on by one byte; without that the loop would never end.
      at += d.length == 0 ? 1 : d.length;
      end = at;
    } else {
      at += n;
    }
  }
  return s.substr(start, end - start);
}

void show_text(gui::Ui& ui, const Label& label, bool note) {
  std::optional<Text> slot{Text{label}};
  if (note) *slot = std::move(*slot).shade(tovrin_ui_widgets::display::text::TextShade::Muted);
  (void)show_leaf_in_flow(slot, ui);
}

void body(gui::Ui& ui, const Prompt& p) {
  (void)Stack().show(ui, [&](gui::Ui& in, contract::BodyCx&) {
    if (p.icon) {
      (void)Row().show(in, [&](gui::Ui& row, contract::BodyCx&) {
        namespace icon = tovrin_ui_contract::primitives::icon;
        std::optional<tovrin_ui_widgets::display::icon::Icon> slot(
            tovrin_ui_widgets::display::icon::Icon(IconSpec{.source = IconSource{IconSource::Named{*p.icon}}}));
        (void)show_leaf_in_flow(slot, row);
        show_text(row, p.message, false);
      });
    } else {
      show_text(in, p.message, false);
    }
    const Extras& x = p.extras;
    if (x.notice) {
      // The notice is built from resolved text, so its label is looked up in the environment of
      // the stack that shows it.
      const auto env = Env::of(in);
      tovrin_ui_widgets::notices::notice::Notice n(x.notice_tone, env.text_of(*x.notice));
      std::optional<tovrin_ui_widgets::notices::notice::Notice> slot(std::move(n));
      (void)show_leaf_in_flow(slot, in);
    }
    for (const Label& l : x.lines) show_text(in, l, false);
    if (x.note) show_text(in, *x.note, true);
    for (const Label& l : x.tail_lines) show_text(in, l, false);
    if (x.details) {
      sections::section::Section s(x.details->first);
      (void)std::move(s)
          .collapsing(false)
          .with_kind(sections::title_row::TitleKind::Strong)
          .show(in, [&](gui::Ui& sb, contract::BodyCx&) { show_text(sb, x.details->second, false); });
    }
    // The caller's own content closes the stack, below the details; an empty callback is skipped.
    if (x.content) x.content(in);
  });
}

}  // namespace prompt_local
using namespace prompt_local;

// Picks the button a dismissal stands for. The requested role is tried first, and if no button has
// it the search falls back to Cancel, Alternate, then Help. These answers may be used without a
// look at `enabled`. A list of nothing but Secondary buttons gives an empty candidate.
Candidate dismissal_button(const std::vector<FooterButton>& buttons, std::optional<FooterRole> dismiss_role) {
  if (dismiss_role) {
    if (const auto i = first_of(buttons, *dismiss_role)) return {i, true};
  }
  for (const FooterRole r : {FooterRole::Cancel, FooterRole::Alternate, FooterRole::Help}) {
    if (const auto i = first_of(buttons, r)) return {i, true};
  }
  // A confirming button stands in for a dismissal just while it is enabled: a lone disabled
  // Primary gives {0, false}, which choice_of turns into no choice.
  for (const FooterRole r : {FooterRole::Primary, FooterRole::Destructive}) {
    if (const auto i = first_of(buttons, r)) return {i, buttons[*i].enabled};
  }
  return {};
}

// The first Primary settles the answer even when disabled; Destructive is looked at when there is
// no Primary.
Candidate primary_button(const std::vector<FooterButton>& buttons) {
  for (const FooterRole r : {FooterRole::Primary, FooterRole::Destructive}) {
    if (const auto i = first_of(buttons, r)) return {i, buttons[*i].enabled};
  }
  return {};
}

// A pressed button outranks the close reason. Without a press, IntentTaken answers with the
// primary candidate and the other reasons with the dismissal; a prompt still open answers nothing.
std::optional<std::size_t> choice_of(std::optional<std::size_t> pressed, std::optional<CloseReason> closed,
                                     const Candidate& dismissal, const Candidate& primary) {
  if (pressed) return pressed;
  if (!closed) return std::nullopt;
  const Candidate& c = *closed == CloseReason::IntentTaken ? primary : dismissal;
  return c.may ? c.index : std::nullopt;
}

// Joins message and notice into one description. Without a notice the message comes back
// untrimmed; with one, both are trimmed and an empty side drops out. "Delete it?" and "No undo"
// give "Delete it? No undo", while "Saved" and "Done" give "Saved. Done".
std::string spoken(std::string_view message, std::optional<std::string_view> notice) {
  if (!notice) return std::string(message);
  const std::string_view m = trimmed(message);
  const std::string_view n = trimmed(*notice);
  if (n.empty()) return std::string(m);
  if (m.empty()) return std::string(n);
  // Both texts are non-empty here, so back() is valid. Comparing one byte is enough, since ASCII
  // values never occur inside a multi-byte UTF-8 sequence.
  const char last = m.back();
  const std::string_view join = last == '.' || last == '!' || last == '?' ? " " : ". ";
  std::string out(m);
  out += join;
  out += n;
  return out;
}

PromptOutput Prompt::show(gui::Ui& ui) && {
  // Both candidates are worked out before the buttons move into the dialog. They hold plain
  // positions, so they stay usable afterwards.
  const Candidate dismissal = dismissal_button(buttons, dismiss_role);
  const Candidate primary = primary_button(buttons);
  modal::Dialog d(title);
  d.buttons = std::move(buttons);
  d = std::move(d).route_enter().initial_focus(primary.may ? modal::Initial::FirstPreferred : modal::Initial::None);
  d.routes_enter = primary.may;
  d = std::move(d).route_enter();
  if (alert) {
    const auto env = Env::of(ui);
    const std::string m = env.text_of(message);
    std::optional<std::string> n;
    if (extras.notice) n = env.text_of(*extras.notice);
    d = std::move(d).description(Label::shared(std::make_shared<const std::string>(spoken(m, n))));
    d.alert = true;
  }
  if (opened) d = std::move(d).opened(*opened);
  // The body reads the icon, message and extras from this prompt while the dialog shows; `buttons`
  // has been moved from by now and must not be read there.
  const Prompt& self = *this;
  const modal::DialogOutput out = std::move(d).show(ui, [&](gui::Ui& in, contract::BodyCx&) { body(in, self); });
  return {choice_of(out.pressed, out.closed, dismissal, primary), out.toolkit, out.closed};
}

}  // namespace tovrin_ui_panels::dialog::prompt
