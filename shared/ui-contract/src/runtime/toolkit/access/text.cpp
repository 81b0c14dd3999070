/*
 * Writes text runs with their per-character data, and folds a widget's node into the node of its
 * owner. A run is registered under its parent, emitted for ordering and then filled in one write.
 * Folding may pass the widget's role on, hides the widget's node and records the pair, which
 * order_children later uses to move the focus to the owner.
 */
#include "runtime/toolkit/access/text.hpp"

#include <gui/access_tree.hpp>
#include <gui/context.hpp>
#include <gui/context_state.hpp>

#include <algorithm>
#include <cstdint>
#include <string>
#include <tovrin_utf8/decode.hpp>

#include "runtime/access/fold.hpp"
#include "tovrin_ui_contract/runtime/toolkit/access.hpp"
#include "tovrin_ui_contract/runtime/toolkit/access/node.hpp"

namespace tovrin_ui_contract::runtime::toolkit::access::text {

namespace {

// Unicode White_Space.
bool run_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Decodes one character at `at`; an ill-formed byte is U+FFFD of length 1.
std::pair<char32_t, std::uint8_t> run_decode(std::string_view s, std::size_t at) {
  const tovrin_utf8::Decoded d = tovrin_utf8::decode(s, at);
  // The length of 1 also keeps the loop in write_run moving past bad bytes.
  if (!d.ok) return {tovrin_utf8::REPLACEMENT, 1};
  return {d.value, d.length};
}

}  // namespace

void write_run(const gui::Context& ctx, const RunSpec& run) {
  gui::access::register_parent(ctx, run.node, run.parent);
  emit(ctx, run.node);
  ctx.write([&](gui::ContextState& s) {
    gui::access::Node* n = gui::access::node(s, run.node);
    if (n == nullptr) return;
    n->role = gui::access::Role::TextRun;
    n->bounds = run.bounds;
    n->value = std::string(run.text);
    n->character_lengths.clear();
    n->word_starts.clear();
    // Starts true so that a run beginning with a word has a start at 0. "ab  cd" gives starts 0
    // and 4.
    bool after_space = true;
    std::size_t index = 0;
    for (std::size_t at = 0; at < run.text.size(); ++index) {
      const auto [c, len] = run_decode(run.text, at);
      n->character_lengths.push_back(len);
      const bool space = run_white_space(c);
      // Counts characters, not bytes: "é a" has lengths 2, 1, 1 and word starts 0 and 2. Entries
      // are 8 bits wide, so the index is capped at 255.
      if (!space && after_space) n->word_starts.push_back(static_cast<std::uint8_t>(std::min<std::size_t>(index, 255)));
      after_space = space;
      at += len;
    }
    // Copied as given; the caller must supply one position and one width per decoded character for
    // them to line up with `character_lengths`.
    n->character_positions.assign(run.positions.begin(), run.positions.end());
    n->character_widths.assign(run.widths.begin(), run.widths.end());
    n->text_direction = run.direction;
  });
}

void fold_widget(const gui::Context& ctx, gui::Id widget, gui::Id owner) {
  const std::optional<gui::access::Role> role = ctx.write([&](gui::ContextState& s) -> std::optional<gui::access::Role> {
    auto tree = s.access.building.find(s.viewport_id());
    if (tree == s.access.building.end()) return std::nullopt;
    if (const gui::access::Node* n = tree->second.find(gui::access::node_id(widget))) return n->role;
    return std::nullopt;
  });
  // Only these two roles say more than a plain text input, so only they are passed on.
  if (role && (*role == gui::access::Role::MultilineTextInput || *role == gui::access::Role::PasswordInput)) {
    ctx.write([&](gui::ContextState& s) {
      auto tree = s.access.building.find(s.viewport_id());
      if (tree == s.access.building.end()) return;
      gui::access::Node* o = tree->second.find(gui::access::node_id(owner));
      // An owner that chose another role keeps it.
      if (o != nullptr && o->role == gui::access::Role::TextInput) o->role = *role;
    });
  }
  node::hide_node(ctx, widget);
  // Without this note, order_children would leave the focus on the node just hidden.
  note_folded(ctx, widget, owner);
  runtime::access::fold::request(ctx, widget, owner);
}

}  // namespace tovrin_ui_contract::runtime::toolkit::access::text
