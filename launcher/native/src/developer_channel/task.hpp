#pragma once
// What a check's schedule hands its worker, and each of the worker's stages reads.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "developer_channel/state.hpp"
#include "developer_channel/view.hpp"

namespace palevo_launcher_native::backend::developer_channel {

struct NightlyCheckTask {
  paths::Paths paths;
  std::optional<http::Http> client;
  NightlyLease services;
  std::string notice_app;
  // The lookup generation the due lookups were begun under, and when.
  std::uint64_t generation = 0;
  std::int64_t now = 0;
  Platform platform;
  std::vector<TovrinApp> apps;
  // The due apps' views as the schedule left them, each naming one of `apps`: at most 64, in start
  // order.
  std::vector<AppView> due;
};

}  // namespace palevo_launcher_native::backend::developer_channel
