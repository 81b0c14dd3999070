#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tovrin_update::app {

// An application the library updates.
struct App {
  std::string id;    // "palevo-launcher"
  std::string name;  // display name, "Palevo Launcher"
  std::string repo;  // owner/name on the code host
  std::vector<std::string> former_ids;
  std::optional<std::string> bundle_identifier;  // explicit one, when the app has its own

  // The explicit identifier, else the maker's reverse-domain prefix, ".", and the id.
  std::string bundle_id() const;
};

}  // namespace tovrin_update::app
