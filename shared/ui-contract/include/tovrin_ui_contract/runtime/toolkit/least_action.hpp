#pragma once
// The toolkit's accessibility action request in the form components read it.

#include <gui/access.hpp>

#include <tovrin_behavior/intent.hpp>

namespace tovrin_ui_contract::runtime::toolkit::least_action {

// The action code and its data; the part is the caller's to fill from the node.
tovrin_behavior::intent::AccessRequest request(const gui::access::ActionRequest& request);

}  // namespace tovrin_ui_contract::runtime::toolkit::least_action
