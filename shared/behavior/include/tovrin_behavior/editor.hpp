/*
 * Carries one editing step as a tagged value: `kind` holds one of the nested structs, and a reader
 * picks its case by the type held. Texts travel as intent::SharedText, so copying an input shares
 * the string instead of duplicating it. Moves, deletions and commands reuse the intent types, so
 * their fields need no translation on the way from an intent.
 */
#pragma once
// One input to the text-editing model.

#include <cstddef>
#include <optional>
#include <utility>
#include <variant>

#include "tovrin_behavior/intent.hpp"

namespace tovrin_behavior::editor {

struct EditorInput {
  struct Insert { intent::SharedText text; friend bool operator==(const Insert&, const Insert&) = default; };
  struct Caret {
    intent::MoveMods mods;
    intent::NavMove move = intent::NavMove::Left;
    friend bool operator==(Caret, Caret) = default;
  };
  struct Delete { intent::Intent::Delete what; friend bool operator==(Delete, Delete) = default; };
  struct Command { intent::EditCommand command = intent::EditCommand::Cut; friend bool operator==(Command, Command) = default; };
  struct Submit { bool shift = false; friend bool operator==(Submit, Submit) = default; };
  struct Tab { friend bool operator==(Tab, Tab) = default; };
  struct BackTab { friend bool operator==(BackTab, BackTab) = default; };
  struct Cancel { friend bool operator==(Cancel, Cancel) = default; };
  // What the input method is composing; empty when the composition ends without a commit.
  struct Preedit {
    intent::SharedText text;
    // Absent is distinct from a pair of equal positions such as {0, 0}.
    std::optional<std::pair<std::size_t, std::size_t>> caret;  // in characters
    friend bool operator==(const Preedit&, const Preedit&) = default;
  };
  struct CompositionEnd { friend bool operator==(CompositionEnd, CompositionEnd) = default; };
  struct Commit { intent::SharedText text; friend bool operator==(const Commit&, const Commit&) = default; };
  struct SelectionChange {
    std::size_t anchor = 0;
    std::size_t focus = 0;
    bool flag = false;
    friend bool operator==(SelectionChange, SelectionChange) = default;
  };

  // The first alternative is the default: an EditorInput built without arguments is an Insert of
  // an empty text.
  std::variant<Insert, Caret, Delete, Command, Submit, Tab, BackTab, Cancel, Preedit, CompositionEnd, Commit,
               SelectionChange>
      kind;
  friend bool operator==(const EditorInput&, const EditorInput&) = default;
};

}  // namespace tovrin_behavior::editor
