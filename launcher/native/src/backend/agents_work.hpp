#pragma once
// The AI-agents state the main channel reports.

#include <memory>

#include "backend/shared.hpp"

namespace palevo_launcher_native::backend {

// Reads the agents state for the installed apps and queues it; the caller wakes the window.
void publish_agents(const InstallRecords& records, const Settings& settings, EventQueue& events);
// Runs one of the four agents commands, then reports the state (and a failure).
void agents_worker(const std::shared_ptr<Shared>& shared, Command command);

}  // namespace palevo_launcher_native::backend
