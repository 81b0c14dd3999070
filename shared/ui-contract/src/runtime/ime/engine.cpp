#include "runtime/ime/engine.hpp"

#include <gui/context.hpp>

#include <absl/container/flat_hash_map.h>

#include <algorithm>
#include <utility>
#include <variant>

#include "tovrin_ui_contract/runtime/toolkit/memory.hpp"
#include "tovrin_ui_contract/runtime/toolkit/pass.hpp"

namespace tovrin_ui_contract::runtime::ime {

namespace {

using tovrin_behavior::intent::SharedText;

// Acknowledgements kept to recognise a host repeating one; older ones are forgotten.
constexpr std::size_t KEPT_ACKNOWLEDGEMENTS = 16;

bool ime_swallowed_key(gui::Key k) {
  return k == gui::Key::Escape || k == gui::Key::Backspace || k == gui::Key::Enter || k == gui::Key::Space ||
         k == gui::Key::Delete;
}

struct Engines {
  absl::flat_hash_map<std::uint64_t, Engine> by_viewport{};
};

template <class F>
decltype(auto) with_engine(const gui::Context& ctx, gui::ViewportId viewport, F&& f) {
  return toolkit::memory::Service<Engines>::run(ctx, [&](Engines& all) noexcept -> decltype(auto) {
    return f(all.by_viewport[viewport.value()]);
  });
}

template <class F>
decltype(auto) with_current(const gui::Context& ctx, F&& f) {
  return with_engine(ctx, toolkit::pass::current_viewport(ctx), std::forward<F>(f));
}

}  // namespace

std::size_t chars_before(std::string_view text, std::size_t offset) {
  const std::size_t end = std::min(offset, text.size());
  std::size_t chars = 0;
  for (std::size_t at = 0; at < end; ++at) {
    if ((static_cast<unsigned char>(text[at]) & 0xC0U) != 0x80U) ++chars;
  }
  // An offset inside a character does not count that character.
  if (end < text.size() && end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0U) == 0x80U) --chars;
  return chars;
}

bool Engine::seen(const Words& w) const { return std::find(acknowledged.begin(), acknowledged.end(), w) != acknowledged.end(); }

void Engine::end_composition(gui::Id target) {
  composing = false;
  ended = true;
  preedit.clear();
  reset_target = target;
  discard_marked = true;
}

void Engine::set_owner(gui::Id next) {
  if (owner != gui::Id{}) {
    if (owner == next) return;
    if (composing) {
      leaving = std::pair{owner, std::exchange(preedit, {})};
      ended = true;
      reset_target = owner;
      discard_marked = true;
    }
  } else if (next == gui::Id{}) {
    return;
  }
  composing = false;
  placed.clear();
  owner = next;
}

void Engine::filter(std::vector<gui::Event>& events) {
  if (takes_events()) {
    // With no owner and a reset pending, only the events up to its acknowledgement are taken from.
    std::size_t limit = events.size();
    if (owner == gui::Id{} && pending_reset) {
      for (std::size_t at = 0; at < events.size(); ++at) {
        const auto* a = std::get_if<gui::event::ImeResetDone>(&events[at]);
        if (a != nullptr && Words{a->id.context, a->id.serial} == *pending_reset) {
          limit = at + 1;
          break;
        }
      }
    }
    const bool keys_too = commit_grace != 0 || composing;
    std::size_t kept = 0;
    std::size_t order = 0;
    for (std::size_t at = 0; at < events.size(); ++at) {
      gui::Event& e = events[at];
      bool drop = false;
      if (at < limit) {
        if (auto raw = toolkit::ime::raw_of(e)) {
          if (!(raw->confirms() && seen(raw->words))) {
            drop = true;
            if (raw->kind != Raw::Kind::Empty) raw_events.emplace_back(std::move(*raw), order);
          }
        } else if (const auto* k = std::get_if<gui::event::Key>(&e); keys_too && k != nullptr && k->pressed) {
          drop = ime_swallowed_key(k->key);
        }
      }
      if (drop) continue;
      if (kept != at) events[kept] = std::move(e);
      ++kept;
      ++order;
    }
    events.resize(kept);
  }
  if (commit_grace > 0) --commit_grace;
  if (owner != gui::Id{}) return;
  for (const gui::Event& e : events) {
    if (const auto* p = std::get_if<gui::event::ImePreedit>(&e)) {
      unowned_focus.composing = !p->text.empty();
    } else if (std::holds_alternative<gui::event::ImeCommit>(e)) {
      unowned_focus.composing = false;
    } else if (const auto* b = std::get_if<gui::event::PointerButton>(&e); b != nullptr && b->pressed) {
      if (unowned_focus.composing) {
        unowned_focus.composing = false;
        end_composition(unowned_focus.widget);
      }
    }
  }
}

void Engine::place(gui::Id next_owner) {
  set_owner(next_owner);
  for (auto& [raw, order] : std::exchange(raw_events, {})) {
    if (raw.confirms()) {
      if (pending_reset && raw.words == *pending_reset) {
        if (raw.kind == Raw::Kind::Acknowledged) ended = false;
        pending_reset.reset();
      }
      if (raw.kind == Raw::Kind::Acknowledged && !seen(raw.words)) {
        if (acknowledged.size() == KEPT_ACKNOWLEDGEMENTS) acknowledged.erase(acknowledged.begin());
        acknowledged.push_back(raw.words);
      }
      continue;
    }
    if (owner == gui::Id{} || ended) continue;
    switch (raw.kind) {
      case Raw::Kind::Preedit:
      case Raw::Kind::PreeditRange: {
        composing = !raw.text.empty();
        preedit = raw.text;
        std::optional<std::pair<std::size_t, std::size_t>> caret{};
        if (raw.kind == Raw::Kind::PreeditRange) caret = std::pair{chars_before(raw.text, raw.start), chars_before(raw.text, raw.end)};
        placed.emplace_back(EditorInput{EditorInput::Preedit{SharedText(std::move(raw.text)), caret}}, order);
        break;
      }
      case Raw::Kind::Commit: {
        const bool was_composing = composing;
        composing = false;
        preedit.clear();
        if (raw.text.empty() && !was_composing) break;
        commit_grace = 1;
        placed.emplace_back(EditorInput{EditorInput::CompositionEnd{}}, order);
        placed.emplace_back(EditorInput{EditorInput::Commit{SharedText(std::move(raw.text))}}, order);
        break;
      }
      case Raw::Kind::Selection:
      case Raw::Kind::SelectionFlagged:
        placed.emplace_back(EditorInput{EditorInput::SelectionChange{raw.start, raw.end, raw.kind == Raw::Kind::SelectionFlagged}},
                            order);
        break;
      default:
        break;
    }
  }
}

std::vector<std::pair<EditorInput, std::size_t>> Engine::take_placed(gui::Id editor, bool discard) {
  if (editor == gui::Id{} || editor != owner) return {};
  touched = true;
  if (!discard) return std::exchange(placed, {});
  placed.clear();
  preedit.clear();
  if (composing) end_composition(owner);
  return {};
}

EndPass Engine::end_pass(std::optional<gui::Id> toolkit_focused, std::optional<Words> host_context) {
  if (!touched) {
    placed.clear();
    if (!caret || caret->editor != owner) set_owner(gui::Id{});
  }
  touched = false;
  if (owner == gui::Id{}) {
    if (toolkit_focused && *toolkit_focused != gui::Id{}) {
      if (unowned_focus.widget != *toolkit_focused) unowned_focus = UnownedFocus{*toolkit_focused, 0, false};
    }
  } else {
    unowned_focus = UnownedFocus{};
  }
  if (host_context && !seen(*host_context) && owner != gui::Id{}) {
    if (composing) {
      end_composition(owner);
    } else {
      reset_target = owner;
    }
  } else if (ended && !pending_reset && reset_target == gui::Id{}) {
    reset_target = unowned_focus.widget != gui::Id{} ? unowned_focus.widget : owner;
  }
  EndPass out;
  out.caret = std::exchange(caret, std::nullopt);
  std::optional<gui::ImeContext> now{};
  if (owner != gui::Id{}) {
    gui::ImeContext c{owner, false, out.caret && out.caret->editor == owner && out.caret->flag};
    if (history && history->editor == owner) c.secret = history->first;
    now = c;
  }
  out.context_update = context.observe(now);
  history = History{owner, now, now ? now->secret : false, now ? now->multiline : false};
  if (owner != gui::Id{}) out.owner = owner;
  if (reset_target != gui::Id{}) out.reset_target = std::exchange(reset_target, gui::Id{});
  out.word = host_context;
  HostIme host;
  host.owner = owner;
  if (out.caret && out.caret->editor == owner) {
    host.caret = out.caret->caret;
    host.input = out.caret->input;
  }
  host.reset_target = out.reset_target.value_or(gui::Id{});
  host.discard = discard_marked;
  out.host = host;
  return out;
}

bool takes_events(const gui::Context& ctx, gui::ViewportId viewport) {
  return with_engine(ctx, viewport, [](Engine& e) noexcept { return e.takes_events(); });
}

void filter_events(const gui::Context& ctx, gui::ViewportId viewport, std::vector<gui::Event>& events) {
  with_engine(ctx, viewport, [&](Engine& e) noexcept { e.filter(events); });
}

void input_hook(const gui::Context& ctx, std::vector<gui::Event>& events) {
  with_current(ctx, [&](Engine& e) noexcept { e.filter(events); });
}

void begin(const gui::Context& ctx, gui::Id owner) {
  with_current(ctx, [&](Engine& e) noexcept { e.place(owner); });
}

std::vector<std::pair<EditorInput, std::size_t>> take_placed(const gui::Context& ctx, gui::Id editor, bool discard) {
  return with_current(ctx, [&](Engine& e) noexcept { return e.take_placed(editor, discard); });
}

std::optional<std::string> take_leaving(const gui::Context& ctx, gui::Id editor) {
  return with_current(ctx, [&](Engine& e) noexcept -> std::optional<std::string> {
    if (!e.leaving || e.leaving->first != editor) return std::nullopt;
    return std::exchange(e.leaving, std::nullopt)->second;
  });
}

bool composing(const gui::Context& ctx, gui::Id editor) {
  return with_current(ctx, [&](Engine& e) noexcept { return editor != gui::Id{} && e.owner == editor && e.composing; });
}

std::pair<bool, bool> editor_history(const gui::Context& ctx, gui::Id editor) {
  return with_current(ctx, [&](Engine& e) noexcept {
    if (!e.history || e.history->editor != editor) return std::pair{false, false};
    return std::pair{e.history->first, e.history->second};
  });
}

void note_caret(const gui::Context& ctx, gui::Id editor, gui::Rect caret, gui::Rect input, bool flag) {
  with_current(ctx, [&](Engine& e) noexcept { e.caret = CaretRecord{editor, caret, input, flag}; });
}

bool take_discard(const gui::Context& ctx) {
  return with_current(ctx, [](Engine& e) noexcept { return std::exchange(e.discard_marked, false); });
}

bool take_engine_discard(const gui::Context& ctx, gui::ViewportId viewport) {
  return with_engine(ctx, viewport, [](Engine& e) noexcept { return std::exchange(e.discard_marked, false); });
}

EndPass end_pass(const gui::Context& ctx, std::optional<gui::Id> toolkit_focused, std::optional<Words> host_context) {
  return with_current(ctx, [&](Engine& e) noexcept { return e.end_pass(toolkit_focused, host_context); });
}

void note_reset(const gui::Context& ctx, Words sent) {
  with_current(ctx, [&](Engine& e) noexcept { e.pending_reset = sent; });
}

Engine engine_of(const gui::Context& ctx) {
  return with_current(ctx, [](Engine& e) noexcept { return e; });
}

}  // namespace tovrin_ui_contract::runtime::ime
