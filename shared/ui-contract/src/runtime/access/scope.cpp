/*
 * Gathers the nodes of a pass in a stack of scopes and turns them into labels, descriptions,
 * findings and focus when a scope finishes. begin pushes a scope, enter opens a group in the top
 * one, register_node or leave closes that group, and finish pops the scope. A labelled scope links
 * its text to the controls it gathered, while an unlabelled one folds merged facts into its first
 * node. Facts that later calls ask for by id, such as the reset, message and label name, stay in
 * temporary memory under keys derived from the scope's id.
 */
#include "tovrin_ui_contract/runtime/access/scope.hpp"

#include <concepts>

#include <absl/container/inlined_vector.h>

#include <algorithm>
#include <utility>
#include <variant>

#include "tovrin_ui_contract/runtime/focus.hpp"
#include "tovrin_ui_contract/runtime/memory/registry.hpp"
#include "tovrin_ui_contract/runtime/toolkit/access.hpp"
#include "tovrin_ui_contract/runtime/toolkit/memory.hpp"

namespace tovrin_ui_contract::runtime::access::scope {

namespace {

namespace tk = toolkit::access;

// The kinds kept in temporary memory under a scope's child keys; distinct types keep them apart.
struct LabelNameEntry {
  std::string text;
};
struct MessageEntry {
  env::label::Message message;
  tovrin_theme::variant::Tone tone = tovrin_theme::variant::Tone::Neutral;
};
// The entry's presence carries the answer: scrubs() tests whether one exists.
struct ScrubEntry {
  bool on = true;
};

gui::Id label_name_key(gui::Id id) { return id.with("access.scope.label_name"); }
gui::Id reset_key(gui::Id id) { return id.with("access.scope.reset"); }
gui::Id message_key(gui::Id id) { return id.with("access.scope.message"); }
gui::Id scrub_key(gui::Id id) { return id.with("access.scope.scrub"); }
gui::Id control_min_key(gui::Id id) { return id.with("access.scope.control_min"); }

template <class F>
decltype(auto) with_stack(const gui::Context& ctx, F&& f) {
  return pass_state::with<Stack>(ctx, std::forward<F>(f));
}

// Finds the innermost scope with a label, passing over unlabelled ones: with labelled A below
// unlabelled B, a fact registered inside B reaches A. The pointer goes stale as soon as the scope
// vector grows or shrinks, so use it within the same borrow.
Scope* label_scope(Stack& s) {
  for (auto it = s.scopes.rbegin(); it != s.scopes.rend(); ++it) {
    if (it->label) return &*it;
  }
  return nullptr;
}

// The id alone is not enough: an unlabelled scope with the same id is passed over.
Scope* labelled_with_id(Stack& s, gui::Id id) {
  for (auto it = s.scopes.rbegin(); it != s.scopes.rend(); ++it) {
    if (it->id == id && it->label) return &*it;
  }
  return nullptr;
}

template <class T>
void keep_entry(const gui::Context& ctx, gui::Id key, gui::Id owner, T value) {
  // Only these two functions write the slot; an equal value there stays, so a steady pass boxes none.
  bool kept = false;
  // A type without == skips this comparison and is written on each call.
  if constexpr (std::equality_comparable<T>) {
    kept = toolkit::memory::locked(ctx, [&](const gui::IdTypeMap& memory) {
      const T* held = memory.peek<T>(key);
      return held != nullptr && *held == value;
    });
  }
  if (!kept) toolkit::memory::put<T>(ctx, key, std::move(value));
  // Adoption runs even when the value was kept, so the entry is tied to its owner again in this
  // pass.
  memory::adopt<T>(ctx, key, owner);
}

template <class T>
void drop_entry(const gui::Context& ctx, gui::Id key) {
  // The taken box lives until this function returns, so the value's destructor runs after
  // take_boxed has finished with the memory.
  auto gone = toolkit::memory::take_boxed(ctx, toolkit::memory::key_of<T>(key));
}

// Moves the findings out while leaving the optionals set, so a list must be handed over once.
void hand_findings(const gui::Context& ctx, std::vector<ScopeNode>& nodes) {
  for (auto& n : nodes) {
    if (n.finding) inspect::finding(ctx, std::move(*n.finding));
  }
}

// Writes the merged facts onto the first node, which stands for the whole scope. With nothing to
// merge, or no node to merge into, the nodes stay as they are and just their findings are passed
// on.
void finish_folding(const gui::Context& ctx, Scope& s, std::optional<Merged>& merged) {
  if (!merged || s.nodes.empty()) {
    hand_findings(ctx, s.nodes);
    return;
  }
  const ScopeNode& first = s.nodes.front();
  tk::MergeFacts facts;
  if (!merged->name.empty()) {
    // The node's own name leads: "Save" merged with "Ctrl+S" becomes "Save, Ctrl+S". When the
    // merged name is empty, facts.name stays unset.
    facts.name = first.name && !first.name->empty() ? *first.name + ", " + merged->name : merged->name;
  }
  if (merged->description) {
    facts.description = first.description && !first.description->empty()
                            ? *first.description + ". " + *merged->description
                            : *merged->description;
  }
  facts.disabled = !merged->enabled;
  // The states word is read bit by bit: a value of 5 has bits 0 and 2 set, which gives selected
  // and mixed but not checked.
  facts.selected = (merged->states & (1U << 0)) != 0;
  facts.mixed = (merged->states & (1U << 2)) != 0;
  facts.checked = (merged->states & (1U << 1)) != 0;
  facts.invalid = (merged->states & (1U << 5)) != 0;
  facts.busy = (merged->states & (1U << 7)) != 0;
  tk::merge_into(ctx, first.node, facts);
  // A merged name drops the first node's finding; without one the finding still holds. Findings of
  // the later nodes are not reported on this path.
  if (merged->name.empty() && first.finding) inspect::finding(ctx, *first.finding);
}

// A patch whose text the scope lends it while it is written: a copy per patch would cost every
// long label an allocation each pass.
struct LentPatch {
  LabelPatch patch;
  std::string* text = nullptr;
};

// Points at the `text` member of whichever patch is held, or is null for a kind without one. The
// pointer is valid only while the patch keeps that alternative.
std::string* patch_text(LabelPatch& p) {
  return std::visit(
      [](auto& q) -> std::string* {
        if constexpr (requires { q.text; }) {
          return &q.text;
        } else {
          return nullptr;
        }
      },
      p);
}

void write_lent(const gui::Context& ctx, LentPatch& p) {
  std::string* into = p.text != nullptr ? patch_text(p.patch) : nullptr;
  // The swap puts the scope's text into the patch without copying, and the lender holds the
  // patch's empty string during the write.
  if (into != nullptr) std::swap(*into, *p.text);
  tk::patch::write_label_patch(ctx, p.patch);
  // Swapping back is essential, since several patches can borrow the same text: the label's own
  // patch uses label.text first and the control's name uses it next. Without it the second would
  // be written empty, and finish would have no buffer to recycle.
  if (into != nullptr) std::swap(*into, *p.text);
}

// Sorts the gathered nodes, builds the patches that tie label and controls together, writes them,
// and then settles findings, focus, alignment and the remembered facts. How many attached nodes
// remain decides whether the label goes to a control or to the scope itself.
void finish_label(const gui::Context& ctx, Scope& s) {
  FieldLabel& label = *s.label;
  // A field has a control or two: both lists stay on the stack.
  absl::InlinedVector<ScopeNode, 2> kept;
  for (auto& n : s.nodes) {
    // A detached node passes on its finding but does not count as a control, so one attached and
    // one detached node still take the single-control path.
    if (n.detached) {
      if (n.finding) inspect::finding(ctx, std::move(*n.finding));
    } else {
      kept.push_back(std::move(n));
    }
  }

  absl::InlinedVector<LentPatch, 4> patches;
  // Other nodes can refer to the label's node only when it has text and may be linked. Otherwise
  // the text itself is written onto the control.
  const bool linked = !label.text.empty() && label.linkable;
  if (linked) {
    // With no kept nodes all_of yields true, so a label without controls is written with the
    // disabled flag set.
    const bool all_disabled = std::all_of(kept.begin(), kept.end(), [](const ScopeNode& n) { return n.disabled; });
    patches.push_back({tk::patch::LabelText{all_disabled, label.label_node, {}}, &label.text});
  }
  std::optional<gui::Id> named_target;
  // None or several controls: the label names the scope's own node, because no single control can
  // take it.
  if (kept.size() != 1) {
    if (linked) patches.push_back({tk::patch::LabelledBy{s.id, label.label_node}, nullptr});
  } else if (!label.text.empty()) {
    const ScopeNode& n = kept.front();
    // A sole control takes the label as its name. If the label is descriptive or the control keeps
    // its own name, the label becomes a description instead, by link where possible and as plain
    // text otherwise.
    if (!label.descriptive && !n.keeps_own_name) {
      patches.push_back({tk::patch::NameFromLabel{linked ? label.label_node : gui::Id{}, n.node, {}}, &label.text});
      named_target = n.node;
    } else if (linked) {
      patches.push_back({tk::patch::DescribedBy{n.node, label.label_node}, nullptr});
    } else {
      patches.push_back({tk::patch::Description{n.node, {}}, &label.text});
    }
  }
  if (label.description) {
    // The extra description follows the same split: it goes to the sole control if there is one,
    // else to the scope's node.
    patches.push_back({tk::patch::Description{kept.size() == 1 ? kept.front().node : s.id, {}}, &*label.description});
  }

  if (named_target) {
    // The name is copied only when it changed: a steady pass keeps the one held.
    const gui::Id key = label_name_key(s.id);
    // LabelNameEntry has no ==, so keep_entry would write it on every call. Comparing the held
    // text with label.text here avoids building a copy just to find them equal.
    const bool same = toolkit::memory::locked(ctx, [&](const gui::IdTypeMap& memory) {
      const LabelNameEntry* held = memory.peek<LabelNameEntry>(key);
      return held != nullptr && held->text == label.text;
    });
    if (same) {
      memory::adopt<LabelNameEntry>(ctx, key, s.owner);
    } else {
      keep_entry(ctx, key, s.owner, LabelNameEntry{label.text});
    }
  } else {
    // Removes a name from an earlier pass, or has_label_name would keep answering yes after the
    // label stopped naming a control.
    drop_entry<LabelNameEntry>(ctx, label_name_key(s.id));
  }

  // Patches go out in the order they were added, so the label's own text is written before the
  // patches that refer to its node.
  for (auto& p : patches) {
    write_lent(ctx, p);
    if (const auto* from = std::get_if<tk::patch::NameFromLabel>(&p.patch);
        from != nullptr && from->labelled_by != gui::Id{} && inspect::records_nodes(ctx)) {
      inspect::labelled(ctx, from->target, from->labelled_by);
    }
  }

  for (auto& n : kept) {
    // The control just named by the label loses its finding, while the other kept nodes still
    // report theirs.
    if (n.finding && !(named_target && *named_target == n.node)) inspect::finding(ctx, std::move(*n.finding));
  }

  // Looks for exactly one place focus could go. With two focusable controls the request would be
  // ambiguous, so nothing is asked for, and a disabled candidate is refused as well.
  const ScopeNode* candidate = nullptr;
  std::size_t candidates = 0;
  for (const auto& n : kept) {
    if (n.focusable || n.focus) {
      candidate = &n;
      ++candidates;
    }
  }
  if (candidates == 1 && label.focus_on_press && !candidate->disabled) {
    (void)focus::request(ctx, candidate->focus ? *candidate->focus : focus::policy::bare(candidate->node));
  }

  // Stored relative to the top of the controls, so the value survives a move of the field: a
  // baseline at 34 with controls starting at 20 is recorded as 14. The middle of the first line
  // stands in when no baseline was recorded.
  if (s.baseline) {
    layout_memory::record(ctx, baseline_key(s.id), gui::Vec2{0.0F, *s.baseline - s.controls_top});
  } else if (s.first_line_middle) {
    layout_memory::record(ctx, middle_key(s.id), gui::Vec2{0.0F, *s.first_line_middle - s.controls_top});
  }

  if (s.reset) {
    keep_entry(ctx, reset_key(s.id), s.owner, *s.reset);
  } else {
    // Dropping is as important as keeping: a fact registered in an earlier pass but not in this
    // one must not be read back.
    drop_entry<ResetFact>(ctx, reset_key(s.id));
  }

  if (s.message) {
    keep_entry(ctx, message_key(s.id), s.owner, MessageEntry{s.message->message, s.message->tone});
    // The message text is lent to a description on the scope's node. The remembered entry holds
    // just the message and its tone.
    LentPatch described{tk::patch::Description{s.id, {}}, &s.message->text};
    write_lent(ctx, described);
  } else {
    drop_entry<MessageEntry>(ctx, message_key(s.id));
  }

  if (s.scrub) {
    keep_entry(ctx, scrub_key(s.id), s.owner, ScrubEntry{});
  } else {
    drop_entry<ScrubEntry>(ctx, scrub_key(s.id));
  }
}

}  // namespace

// Pushes a scope that becomes the top for enter, register_node and leave. The owner is what the
// remembered entries are adopted by. finish with the same id has to follow while this scope is on
// top again.
void begin(const gui::Context& ctx, gui::Id id, gui::Id owner, std::optional<FieldLabel> label) {
  with_stack(ctx, [&](Stack& s) noexcept {
    Scope scope;
    scope.id = id;
    scope.owner = owner;
    scope.label = std::move(label);
    s.scopes.push_back(std::move(scope));
  });
}

void enter(const gui::Context& ctx, gui::Id id) {
  // The stack is asked first, so the focus stops are not counted when no scope is open.
  const bool open = with_stack(ctx, [](Stack& s) noexcept { return !s.scopes.empty(); });
  if (!open) return;
  const std::size_t stops = focus::stop_count(ctx);
  with_stack(ctx, [&](Stack& s) noexcept {
    // The stop count marks where the group begins: register_node later looks for the first focus
    // stop added after it. The emptiness test is repeated because this is a separate borrow.
    if (!s.scopes.empty()) s.scopes.back().opens.push_back(Open{.nodes = {}, .id = id, .stops_before = stops});
  });
}

std::vector<inspect::Finding> register_node(const gui::Context& ctx, ScopeNode node) {
  // The open that the node closes, looked up first: the focus query runs outside the borrow.
  const std::optional<std::size_t> stops_before = with_stack(ctx, [&](Stack& s) noexcept -> std::optional<std::size_t> {
    // Without a scope there is nothing to close, and the node's finding goes straight back to the
    // caller below.
    if (s.scopes.empty()) return std::nullopt;
    const auto& opens = s.scopes.back().opens;
    for (auto it = opens.rbegin(); it != opens.rend(); ++it) {
      if (it->id == node.node) return it->stops_before;
    }
    return std::nullopt;
  });
  // A node that closes a group takes the group's first inner stop as its focus, so a wrapper can
  // pass focus to what it contains.
  if (stops_before) node.focus = focus::first_stop_inside(ctx, node.node, *stops_before);
  return with_stack(ctx, [&](Stack& s) noexcept {
    std::vector<inspect::Finding> out;
    if (s.scopes.empty()) {
      if (node.finding) out.push_back(std::move(*node.finding));
      return out;
    }
    Scope& top = s.scopes.back();
    if (stops_before) {
      // Searches from the innermost group outward. With groups A, B, C open and a node for B, k
      // stops at 2 and becomes index 1. B and C are removed, their gathered nodes give way to the
      // closing node, and that node is filed in A.
      std::size_t k = top.opens.size();
      while (k > 0 && top.opens[k - 1].id != node.node) --k;
      if (k > 0) {
        --k;
        for (std::size_t i = k; i < top.opens.size(); ++i) {
          for (auto& gathered : top.opens[i].nodes) {
            // The gathered nodes go away with their groups, so their findings are returned for the
            // caller to deal with.
            if (gathered.finding) out.push_back(std::move(*gathered.finding));
          }
        }
        top.opens.erase(top.opens.begin() + static_cast<std::ptrdiff_t>(k), top.opens.end());
      }
    }
    // Filed in the innermost group still open, or directly in the scope if there is none. Only
    // nodes directly in the scope reach the label or the folding.
    if (top.opens.empty()) {
      top.nodes.push_back(std::move(node));
    } else {
      top.opens.back().nodes.push_back(std::move(node));
    }
    return out;
  });
}

// Closes a group that no node closed, handing its nodes outward rather than discarding them. If
// register_node already closed it and no other open group has the id, the search finds nothing and
// the call does nothing.
void leave(const gui::Context& ctx, gui::Id id) {
  with_stack(ctx, [&](Stack& s) noexcept {
    if (s.scopes.empty()) return;
    Scope& top = s.scopes.back();
    std::size_t k = top.opens.size();
    while (k > 0 && top.opens[k - 1].id != id) --k;
    if (k == 0) return;
    --k;
    // Collected in a separate list because the erase destroys the groups. Leaving B in A{1}, B{2},
    // C{3} gives A{1, 2, 3}, with the order kept.
    std::vector<ScopeNode> hoisted;
    for (std::size_t i = k; i < top.opens.size(); ++i) {
      for (auto& n : top.opens[i].nodes) hoisted.push_back(std::move(n));
    }
    top.opens.erase(top.opens.begin() + static_cast<std::ptrdiff_t>(k), top.opens.end());
    // Chosen after the erase, since back() would otherwise name a group being removed.
    auto& into = top.opens.empty() ? top.nodes : top.opens.back().nodes;
    for (auto& n : hoisted) into.push_back(std::move(n));
  });
}

std::optional<Scope> take(const gui::Context& ctx, gui::Id id) {
  return with_stack(ctx, [&](Stack& s) noexcept -> std::optional<Scope> {
    // Only the top scope can be taken. A mismatched id leaves the stack untouched, so an inner
    // scope left open keeps the outer one from finishing.
    if (s.scopes.empty() || s.scopes.back().id != id) return std::nullopt;
    Scope out = std::move(s.scopes.back());
    s.scopes.pop_back();
    return out;
  });
}

// Pops the scope first, so the writing below works on an owned value and runs outside the stack's
// borrow. `merged` matters only to a scope without a label.
void finish(const gui::Context& ctx, gui::Id id, std::optional<Merged> merged) {
  std::optional<Scope> popped = take(ctx, id);
  if (!popped) return;
  Scope& s = *popped;
  if (inspect::records_nodes(ctx)) {
    // Nodes in groups that were never closed play no part in the label or folding. Their findings
    // are passed on only while nodes are being recorded.
    for (auto& open : s.opens) hand_findings(ctx, open.nodes);
  }
  s.opens.clear();
  if (!s.label) {
    finish_folding(ctx, s, merged);
    return;
  }
  finish_label(ctx, s);
  // Only texts that needed the heap are worth keeping.
  constexpr std::size_t MOST_SPARE = 256;
  // An empty string's capacity is the room a string has inline; anything larger means a heap
  // buffer worth reusing. This relies on the lent text having been swapped back.
  if (s.label->text.capacity() > std::string().capacity()) {
    with_stack(ctx, [&](Stack& st) noexcept {
      if (st.spare_texts.size() < MOST_SPARE) st.spare_texts.push_back(std::move(s.label->text));
    });
  }
}

// Hands out an empty string that may still own an earlier label's buffer, because clear keeps the
// capacity. A text built in it and passed to begin as the label returns to the pool in finish.
std::string spare_text(const gui::Context& ctx) {
  return with_stack(ctx, [](Stack& s) noexcept {
    std::string out;
    if (!s.spare_texts.empty()) {
      out = std::move(s.spare_texts.back());
      s.spare_texts.pop_back();
      out.clear();
    }
    return out;
  });
}

std::optional<FieldLabel> field_label(const gui::Context& ctx) {
  return with_stack(ctx, [](Stack& s) noexcept -> std::optional<FieldLabel> {
    if (Scope* l = label_scope(s)) return l->label;
    return std::nullopt;
  });
}

bool in_label(const gui::Context& ctx) {
  return with_stack(ctx, [](Stack& s) noexcept { return label_scope(s) != nullptr; });
}

// The first message registered for a field wins. The result tells whether the label shows
// messages, not whether this one was kept, and it is false outside any labelled scope.
bool register_message(const gui::Context& ctx, env::label::Message message, tovrin_theme::variant::Tone tone,
                      std::string text) {
  return with_stack(ctx, [&](Stack& s) noexcept {
    Scope* l = label_scope(s);
    if (l == nullptr) return false;
    if (!l->message) l->message = MessageFact{std::move(message), tone, std::move(text)};
    return l->label->shows_message;
  });
}

// The first reset wins here too, and without a labelled scope the call has no effect.
void register_reset(const gui::Context& ctx, std::optional<std::string> text, gui::Id id, bool flag) {
  with_stack(ctx, [&](Stack& s) noexcept {
    Scope* l = label_scope(s);
    if (l != nullptr && !l->reset) l->reset = ResetFact{std::move(text), id, flag};
  });
}

void register_scrub(const gui::Context& ctx) {
  with_stack(ctx, [](Stack& s) noexcept {
    if (Scope* l = label_scope(s)) l->scrub = true;
  });
}

// Goes to the top scope whether labelled or not, while claim() looks at the innermost labelled
// one. A later offer replaces one not yet taken.
void offer_claim(const gui::Context& ctx, gui::Rect rect) {
  with_stack(ctx, [&](Stack& s) noexcept {
    if (!s.scopes.empty()) s.scopes.back().claim = rect;
  });
}

std::optional<gui::Rect> claim(const gui::Context& ctx) {
  return with_stack(ctx, [](Stack& s) noexcept -> std::optional<gui::Rect> {
    Scope* l = label_scope(s);
    if (l == nullptr) return std::nullopt;
    // Taking the rectangle clears it, so one offer serves a single caller.
    return std::exchange(l->claim, std::nullopt);
  });
}

void place_controls(const gui::Context& ctx, gui::Id id, float top) {
  with_stack(ctx, [&](Stack& s) noexcept {
    if (Scope* l = labelled_with_id(s, id)) l->controls_top = top;
  });
}

// Gathers what finish_label needs to align a label with the first row of controls. The first line
// sets the row's bottom, the first line without a baseline sets the middle, and the first
// overlapping line with a baseline sets the baseline. After a line from 10 to 30 the bottom is 30
// and the middle 20; one from 14 to 28 with its baseline at 24 is accepted, but one starting at 40
// is not.
void record_line(const gui::Context& ctx, gui::Rect line, std::optional<float> baseline) {
  with_stack(ctx, [&](Stack& s) noexcept {
    Scope* l = label_scope(s);
    if (l == nullptr) return;
    if (!l->first_line_bottom) l->first_line_bottom = line.max.y;
    if (!baseline) {
      if (!l->first_line_middle) l->first_line_middle = (line.min.y + line.max.y) / 2.0F;
    } else if (line.min.y < *l->first_line_bottom && !l->baseline) {
      l->baseline = *baseline;
    }
  });
}

// Returns the id under which a minimum belongs, or nothing when no labelled scope is open.
std::optional<gui::Id> record_control_min(const gui::Context& ctx) {
  return with_stack(ctx, [](Stack& s) noexcept -> std::optional<gui::Id> {
    if (Scope* l = label_scope(s)) return l->id;
    return std::nullopt;
  });
}

// Reads from the innermost open scope with this id, labelled or not. Zero stands both for no such
// scope and for no minimum set.
float open_control_min(const gui::Context& ctx, gui::Id id) {
  return with_stack(ctx, [&](Stack& s) noexcept {
    for (auto it = s.scopes.rbegin(); it != s.scopes.rend(); ++it) {
      if (it->id == id) return it->control_min.value_or(0.0F);
    }
    return 0.0F;
  });
}

// Runs f with an empty scope stack, so nodes reported inside cannot land in the scopes around it.
void outside(const gui::Context& ctx, absl::FunctionRef<void()> f) {
  // The run outside opens its scopes in a stack kept from an earlier run (one per nesting level),
  // so a steady popup or sheet pushes them without the heap.
  thread_local std::vector<std::vector<Scope>> spare_stacks;
  std::vector<Scope> inner;
  // The spare leaves the list before f runs, so a nested call gets a different one.
  if (!spare_stacks.empty()) {
    inner = std::move(spare_stacks.back());
    spare_stacks.pop_back();
  }
  std::vector<Scope> saved = with_stack(ctx, [&](Stack& s) noexcept { return std::exchange(s.scopes, std::move(inner)); });
  f();
  // Puts the outer scopes back and takes away what f left behind. Clearing destroys any scope left
  // open but keeps the vector's room.
  with_stack(ctx, [&](Stack& s) noexcept { inner = std::exchange(s.scopes, std::move(saved)); });
  inner.clear();
  spare_stacks.push_back(std::move(inner));
}

// Gives what the scope's latest finish stored, so before it finishes in this pass the answer is
// still the earlier one.
std::optional<ResetFact> last_reset(const gui::Context& ctx, gui::Id id) {
  return toolkit::memory::peek_clone<ResetFact>(ctx, reset_key(id));
}

// Tests for presence under the lock, without cloning the text as label_name does.
bool has_label_name(const gui::Context& ctx, gui::Id id) {
  const gui::Id key = label_name_key(id);
  return toolkit::memory::locked(
      ctx, [&](const gui::IdTypeMap& memory) { return memory.peek<LabelNameEntry>(key) != nullptr; });
}

std::optional<std::string> label_name(const gui::Context& ctx, gui::Id id) {
  auto e = toolkit::memory::peek_clone<LabelNameEntry>(ctx, label_name_key(id));
  if (!e) return std::nullopt;
  return std::move(e->text);
}

std::optional<std::pair<env::label::Message, tovrin_theme::variant::Tone>> message(const gui::Context& ctx, gui::Id id) {
  auto e = toolkit::memory::peek_clone<MessageEntry>(ctx, message_key(id));
  if (!e) return std::nullopt;
  return std::pair{std::move(e->message), e->tone};
}

bool scrubs(const gui::Context& ctx, gui::Id id) {
  return toolkit::memory::peek_clone<ScrubEntry>(ctx, scrub_key(id)).has_value();
}

gui::Id baseline_key(gui::Id id) { return id.with("access.scope.baseline"); }
gui::Id middle_key(gui::Id id) { return id.with("access.scope.middle"); }

void ControlMin::apply(const gui::Context& ctx) const {
  with_stack(ctx, [&](Stack& s) noexcept {
    // The first minimum applied wins, and only while the labelled scope is open.
    if (Scope* l = labelled_with_id(s, id_); l != nullptr && !l->control_min) l->control_min = value_;
  });
}

std::optional<std::pair<std::uint64_t, float>> ControlMin::report() const {
  return std::pair{control_min_key(id_).value(), value_};
}

// Captures the value held at the time of the call, so it has to run before apply if it is to
// restore what was there earlier. An unset minimum is restored as unset.
layout_memory::UndoFn ControlMin::undo(const gui::Context& ctx) const {
  struct Earlier {
    bool open = false;
    std::optional<float> value;
  };
  const Earlier earlier = with_stack(ctx, [&](Stack& s) noexcept {
    if (Scope* l = labelled_with_id(s, id_)) return Earlier{true, l->control_min};
    return Earlier{};
  });
  if (!earlier.open) return [](const gui::Context&) {};
  // Captures the id and value by copy rather than `this`, so the function can outlive the
  // ControlMin. It searches for the scope afresh, as an earlier pointer could be stale.
  return [id = id_, value = earlier.value](const gui::Context& c) {
    with_stack(c, [&](Stack& s) noexcept {
      if (Scope* l = labelled_with_id(s, id)) l->control_min = value;
    });
  };
}

}  // namespace tovrin_ui_contract::runtime::access::scope
