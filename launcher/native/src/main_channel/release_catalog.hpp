#pragma once
// The main check's phase of the signed release catalog.

#include <cstdint>
#include <optional>

#include <palevo_launcher_core/feed.hpp>

#include "backend/pacing.hpp"
#include "palevo_launcher_native/backend.hpp"

namespace palevo_launcher_native::backend::main_channel {

struct CatalogPhase {
  std::optional<palevo_launcher_core::feed::Feed> feed;
  std::int64_t recheck_interval = 300;
  bool feed_answers = false;
};
// The signed catalog's phase of a check, paced by the back end's catalog pacing; `answered` says
// every app's release was known after the last sweep.
CatalogPhase catalog_phase(const Settings& settings, CatalogPacing& pacing, bool answered, bool prereleases);

}  // namespace palevo_launcher_native::backend::main_channel
