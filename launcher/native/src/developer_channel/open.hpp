#pragma once
// The open driver: a developer build's owned copy started on its private profile.

#include "backend/jobs.hpp"

namespace palevo_launcher_native::backend::developer_channel {

// The open job's body; gives the sentence the job ends with.
[[nodiscard]] JobOutcome run_nightly_open_job(Job& job);

}  // namespace palevo_launcher_native::backend::developer_channel
