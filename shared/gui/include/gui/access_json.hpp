#pragma once
// A tree update as JSON text, for logs and for comparing updates in tests. Only the properties a
// node has are written; node ids are hexadecimal unless `name` gives them a name.

#include <functional>
#include <optional>
#include <string>

#include "gui/access.hpp"

namespace gui::access {

using NodeNamer = std::function<std::optional<std::string>(NodeId)>;

std::string to_json(const TreeUpdate& update, const NodeNamer& name = {}, int indent = 2);

}  // namespace gui::access
