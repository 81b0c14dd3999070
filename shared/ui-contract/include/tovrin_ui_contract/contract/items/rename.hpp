#pragma once
// The inline rename: its start, the editor shown over the row under rename and what its answers
// raise, the walk to the next item with Tab, and the clean-up after the rows. The collection never
// changes an item's text: the caller applies the committed text. Included by engine_impl.hpp.

#include <gui/context.hpp>
#include <gui/ui.hpp>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <tovrin_behavior/value.hpp>

#include "tovrin_ui_contract/contract/items/engine.hpp"
#include "tovrin_ui_contract/contract/items/hooks.hpp"
#include "tovrin_ui_contract/contract/items/request.hpp"
#include "tovrin_ui_contract/runtime/edit.hpp"
#include "tovrin_ui_contract/runtime/focus.hpp"
#include "tovrin_ui_contract/runtime/journal.hpp"
#include "tovrin_ui_contract/runtime/measuring_runs.hpp"
#include "tovrin_ui_contract/runtime/toolkit/repaint.hpp"

namespace tovrin_ui_contract::contract::items::rename {

using collection::props::CollectionProps;

template <class K, class E>
std::string item_text(const ItemsRecord<K, E>& r, std::size_t index) {
  if (index >= r.source().len()) return {};
  const auto t = r.source().text(index);
  return t ? std::string(t->view()) : std::string();
}

template <class K, class E>
void raise(ItemsRecord<K, E>& r, tovrin_behavior::value::EditEvent<collection::events::Rename<K>> edit) {
  r.raise(typename ItemsRecord<K, E>::Event::RenameEdit{std::move(edit)});
}

template <class K, class E>
bool permitted(const CollectionProps& p, const K& key) {
  return !p.rename_permission || !*p.rename_permission || (*p.rename_permission)(item_word(key));
}

// Starts the rename of the item at `index`; true when its start text differs from the item's text.
template <class K, class E>
bool begin_rename(ItemsRecord<K, E>& r, const CollectionProps& p, const gui::Context& ctx, std::string_view label,
                  std::size_t index) {
  using Edit = tovrin_behavior::value::EditEvent<collection::events::Rename<K>>;
  const K key = r.source().key(index);
  const auto own = r.source().text(index);
  std::string start = own ? std::string(own->view()) : std::string();
  bool changed = false;
  if (p.rename_text && *p.rename_text) {
    if (auto asked = (*p.rename_text)(item_word(key))) {
      changed = !own || own->view() != *asked;
      start = std::move(*asked);
    }
  }
  const auto gesture = runtime::edit::next_gesture_id(ctx);
  raise(r, Edit{typename Edit::Begin{gesture, collection::events::Rename<K>{key, start},
                                     {std::make_shared<const std::string>(label)}}});
  Renaming<K> next;
  next.active = true;
  next.key = key;
  next.text = std::move(start);
  next.gesture = gesture;
  next.text_changed = changed;
  r.renaming = std::move(next);
  return changed;
}

// A new gesture on the item under rename with `text` to edit; no `Begin`.
template <class K, class E>
void continue_rename(ItemsRecord<K, E>& r, const gui::Context& ctx, std::string text) {
  r.renaming.text = std::move(text);
  r.renaming.focus_asked = false;
  r.renaming.text_changed = false;
  r.renaming.gesture = runtime::edit::next_gesture_id(ctx);
  r.refocus = false;
}

// Hands the rename to the next (or previous) item that may be renamed, through a request the next
// pass takes; without one the focus goes back to the collection.
template <class K, class E>
void tab_walk(ItemsRecord<K, E>& r, const CollectionProps& p, const gui::Context& ctx, gui::Id id, std::size_t index,
              bool forward) {
  const auto& s = r.source();
  std::optional<std::size_t> found;
  if (forward) {
    for (std::size_t i = index + 1; i < s.len() && !found; ++i) {
      if (!s.section_stop(i) && permitted<K, E>(p, s.key(i))) found = i;
    }
  } else {
    for (std::size_t i = std::min(index, s.len()); i-- > 0 && !found;) {
      if (!s.section_stop(i) && permitted<K, E>(p, s.key(i))) found = i;
    }
  }
  if (!found) {
    r.refocus = true;
    return;
  }
  r.refocus = false;
  if (runtime::measure::active(ctx)) return;
  request::ask_only_rename<K>(ctx, id, s.key(*found));
  tovrin_ui_contract::runtime::journal::note_input(ctx, runtime::inputs::Kind::Rename);
  tovrin_ui_contract::runtime::journal::note_unsettled(ctx);
  runtime::toolkit::repaint::request(ctx);
}

// Shows the editor over the label of the row under rename and settles what it answered.
template <class K, class E>
void rename_row(ItemsRecord<K, E>& r, const CollectionProps& p, CollectionOps<K, E>& ops, gui::Ui& ui,
                const gui::Context& ctx, gui::Id id, bool rtl, std::size_t index, const K& key, gui::Rect label) {
  using Edit = tovrin_behavior::value::EditEvent<collection::events::Rename<K>>;
  using collection::events::Rename;
  std::string text = std::exchange(r.renaming.text, std::string());
  const std::string current = item_text(r, index);
  auto out = ops.rename_editor(ui, id.with(std::string_view("rename")), label, text, current);
  r.renaming.text = std::move(text);
  if (!out) return;
  hooks::RenameFlags flags{r.renaming.focus_asked, false};
  const auto [outcome, escaped] = hooks::rename_input(ctx, {out->id, out->events}, rtl ? 1 : 0, flags);
  r.renaming.focus_asked = flags.focus_requested;
  // A submitting field gives its focus up in the same pass: Enter came from the focused editor.
  if (outcome) r.refocus = flags.still_focused || out->submitted;
  const auto stop = runtime::focus::focused_stop(ctx);
  const bool focused = stop && stop->id == out->id;
  const bool measuring = runtime::measure::active(ctx);
  const bool had = r.renaming.had_focus;
  if (focused && !ui.is_sizing_pass() && !measuring) r.renaming.had_focus = true;
  const Rename<K> was{key, current};
  const auto gesture = r.renaming.gesture;
  const auto commit = [&](std::string to) {
    raise(r, Edit{typename Edit::Commit{gesture, Rename<K>{key, std::move(to)}, was}});
  };
  const auto cancel = [&](tovrin_behavior::value::CancelReason reason) {
    raise(r, Edit{typename Edit::Cancel{gesture, reason, typename Edit::BackTo{was}}});
    r.rename_ended = true;
  };
  if (outcome) {
    if (const auto* c = std::get_if<hooks::RenameEvent::Cancel>(&outcome->kind)) {
      cancel(c->reason);
    } else if (const auto* c = std::get_if<hooks::RenameEvent::Commit>(&outcome->kind)) {
      const std::string to = *c->value;
      commit(to);
      if (out->submitted && out->stay) {
        continue_rename(r, ctx, to);
      } else {
        r.rename_ended = true;
      }
    }
  } else if (!out->events.empty()) {
    // The editor is still editing.
  } else if (escaped) {
    cancel(tovrin_behavior::value::CancelReason::Escaped);
    r.refocus = true;
  } else if (out->submitted) {
    if (r.renaming.text_changed) commit(r.renaming.text);
    if (out->stay) {
      continue_rename(r, ctx, r.renaming.text);
    } else {
      r.rename_ended = true;
      r.refocus = true;
    }
  } else if (out->tab) {
    // Text typed before Tab is kept: the editor would commit it only once it lost the focus,
    // and the rename ends before that.
    if (r.renaming.text_changed || r.renaming.text != current) {
      commit(r.renaming.text);
      r.rename_ended = true;
    } else {
      cancel(tovrin_behavior::value::CancelReason::Lost);
    }
  } else if (!measuring && had && !focused) {
    cancel(tovrin_behavior::value::CancelReason::Lost);
  }
  if (r.rename_ended && out->tab) tab_walk(r, p, ctx, id, index, *out->tab);
}

// After the rows: an item under rename that left the source ends the rename; an ended rename is
// cleared, and the focus goes back to the collection when asked.
template <class K, class E>
void after_rows(ItemsRecord<K, E>& r, const gui::Context& ctx, gui::Id id, bool sizing) {
  using Edit = tovrin_behavior::value::EditEvent<collection::events::Rename<K>>;
  if (r.renaming.active && !r.rename_ended && !sizing && !runtime::measure::active(ctx) && !r.index_of(r.renaming.key)) {
    const collection::events::Rename<K> typed{r.renaming.key, r.renaming.text};
    raise(r, Edit{typename Edit::Cancel{r.renaming.gesture, tovrin_behavior::value::CancelReason::Gone, typename Edit::BackTo{typed}}});
    r.rename_ended = true;
  }
  if (r.rename_ended) {
    r.renaming = {};
    if (r.refocus) runtime::focus::request_now(ctx, runtime::focus::policy::bare(id));
  }
  r.refocus = false;
  r.rename_ended = false;
}

}  // namespace tovrin_ui_contract::contract::items::rename
