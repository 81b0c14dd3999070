#pragma once
// The changes a label scope makes to the tree when it finishes: label text, name from the label,
// labelled-by and described-by relations, descriptions.

#include <gui/id.hpp>

#include <string>
#include <variant>

namespace gui {
class Context;
}  // namespace gui

namespace tovrin_ui_contract::runtime::toolkit::access::patch {

struct LabelText {
  bool all_disabled = false;
  gui::Id label_node{};
  std::string text{};
  friend bool operator==(const LabelText&, const LabelText&) = default;
};
struct DescribedBy {
  gui::Id target{};
  gui::Id describer{};
  friend bool operator==(const DescribedBy&, const DescribedBy&) = default;
};
struct NameFromLabel {
  gui::Id labelled_by{};  // 0 when none
  gui::Id target{};
  std::string text{};
  friend bool operator==(const NameFromLabel&, const NameFromLabel&) = default;
};
struct LabelledBy {
  gui::Id target{};
  gui::Id label_node{};
  friend bool operator==(const LabelledBy&, const LabelledBy&) = default;
};
struct Description {
  gui::Id target{};
  std::string text{};
  friend bool operator==(const Description&, const Description&) = default;
};
using LabelPatch = std::variant<LabelText, DescribedBy, NameFromLabel, LabelledBy, Description>;

void write_label_patch(const gui::Context& ctx, const LabelPatch& patch);

}  // namespace tovrin_ui_contract::runtime::toolkit::access::patch
