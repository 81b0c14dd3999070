// Publication of one developer-build lookup's outcome.

#include "backend/shared.hpp"

namespace palevo_launcher_native::backend {

bool publish_nightly_result(const TovrinApp&, Os, Arch, NightlyResult, const std::optional<NightlySelection>&,
                            std::uint8_t, Shared&, const paths::Paths&) {
  return false;
}

}  // namespace palevo_launcher_native::backend
