#pragma once
// The toolkit's accessibility role, for headers that name a role and nothing else of the tree.

#include <gui/access.hpp>
