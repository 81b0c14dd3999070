#pragma once
// The removal driver: a developer build's owned copy removed inside the app's crash-safe transaction.

#include "backend/jobs.hpp"

namespace palevo_launcher_native::backend::developer_channel {

// The removal job's body; gives the sentence the job ends with.
[[nodiscard]] JobOutcome run_nightly_remove_job(Job& job);

}  // namespace palevo_launcher_native::backend::developer_channel
