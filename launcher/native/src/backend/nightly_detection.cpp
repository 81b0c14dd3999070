// The developer channel's install records at start and after jobs, and the replay of its cached
// signed catalog.

#include "backend/shared.hpp"

namespace palevo_launcher_native::backend {

NightlyDetectionSnapshot nightly_detection_snapshot(Shared&, const TovrinApp&) { return {}; }

bool publish_nightly_detection_result(const TovrinApp&, const NightlyDetectionSnapshot&, NightlyDetection, Shared&,
                                      Os, Arch) {
  return false;
}

void detect_nightly_records(const std::shared_ptr<Shared>&) {}

void replay_nightly(const std::shared_ptr<Shared>&) {}

}  // namespace palevo_launcher_native::backend
