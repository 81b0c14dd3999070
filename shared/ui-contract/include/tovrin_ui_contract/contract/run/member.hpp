#pragma once
// A member of a shared host as the collection gives it: the pass core keeps a list of them for the
// report step, so this stays light enough for the erased seams to include.

#include <gui/id.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <tovrin_behavior/part.hpp>
#include <tovrin_behavior/sense.hpp>

#include "tovrin_ui_contract/contract/cx/decls.hpp"

namespace tovrin_ui_contract::contract::run::typed {

// The member's own facts, as the collection gives them.
struct MemberFacts {
  // The component's own name: its reported value text, else its label text.
  struct Own {
    friend bool operator==(Own, Own) = default;
  };
  // No name, a name of its own, a list joined, or another node that names it.
  using Name = std::variant<std::monostate, Own, std::string, std::vector<std::string>, gui::Id>;

  tovrin_behavior::part::PartRef part{};
  Name name{};
  std::optional<runtime::toolkit::access::node::Role> role{};  // none: the caller's fallback role
  std::uint32_t flags = 0;
  bool enabled = true;
  tovrin_behavior::sense::Sense sense{};
  std::optional<TooltipSpec> tooltip{};
};

}  // namespace tovrin_ui_contract::contract::run::typed
