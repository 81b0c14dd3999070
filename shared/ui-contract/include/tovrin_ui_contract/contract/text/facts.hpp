#pragma once
// What a component's text tells assistive technology in one pass: left by the text step in the pass
// core, reported and emptied by the accessibility report.

#include <gui/id.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tovrin_ui_contract/runtime/access/text.hpp"

namespace tovrin_ui_contract::contract::text {

struct TextFacts {
  // ((row, byte in row) of the caret, (row, byte in row) of the anchor)
  std::optional<std::pair<std::pair<std::size_t, std::size_t>, std::pair<std::size_t, std::size_t>>> selection{};
  std::string value{};
  std::vector<runtime::access::text::Line> rows{};
  std::string label{};  // the text's own name, for a node that has none of its own
  gui::Id id{};  // the editor's toolkit widget
  bool writable = false;
  bool disabled = false;
  bool secret = false;  // published as bullets only
  friend bool operator==(const TextFacts&, const TextFacts&) = default;
};

}  // namespace tovrin_ui_contract::contract::text
