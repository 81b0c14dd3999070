/*
 * Gives an app's bundle identifier: its own if set, else prefix.id.
 */
#include "tovrin_update/app.hpp"

namespace tovrin_update::app {

std::string App::bundle_id() const {
  if (bundle_identifier) return *bundle_identifier;
  return std::string(TOVRIN_UPDATE_BUNDLE_PREFIX) + "." + id;
}

}  // namespace tovrin_update::app
