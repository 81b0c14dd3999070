#pragma once
// The AI-agents state the main channel reports.

#include "backend/event_queue.hpp"
#include "backend/install_records.hpp"
#include "palevo_launcher_native/backend.hpp"

namespace palevo_launcher_native::backend {

// Reads the agents state for the installed apps and queues it; the caller wakes the window.
void publish_agents(const InstallRecords& records, const Settings& settings, EventQueue& events);
// Runs one of the four agents commands, then reports the state (and a failure) and wakes the window.
void agents_worker(const InstallRecords& records, const Settings& settings, EventQueue& events, Command command);

}  // namespace palevo_launcher_native::backend
