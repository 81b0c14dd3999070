#pragma once
// The select stage: for one due lookup of a check, the build the fetched catalog lists for the app
// — or that it no longer lists it, or neither — with the lookup marked as attempted now. While the
// pacing holds the check, a lookup the cached catalog can't answer is put back as it was instead.

#include <cstdint>
#include <string>

#include <optional>

#include "developer_channel/fetch.hpp"
#include "developer_channel/lookup.hpp"
#include "developer_channel/task.hpp"
#include "developer_channel/view.hpp"
#include "nightly/lookup.hpp"

namespace palevo_launcher_native::backend::developer_channel {

// One lookup's outcome and the lookup generation it was made under; a job's verification also
// names the build it concerns and the job's stop state.
struct NightlyResult {
  nightly_lookup::Outcome outcome;
  std::uint64_t generation = 0;
  bool from_maker_api = false;  // else from the code host
  std::optional<NightlySelection> selection;
  Stop::State stop_state = Stop::State::Running;
};

struct NightlySelected {
  enum class Step : std::uint8_t {
    Stop,     // the check is no longer wanted
    Skip,     // nothing to publish: there is no client
    PutBack,  // held by the pacing: the lookup waits for a later check
    Publish,
  };
  Step step = Step::Skip;
  const AppView* view = nullptr;  // the due app's, as the schedule left it
  NightlyResult result;
  // The catalog listed the app's build or said since when it omits it.
  bool answered = false;
};
NightlySelected select_nightly_build(const NightlyCheckTask& task, const NightlyCatalog& catalog, const AppView& due);

}  // namespace palevo_launcher_native::backend::developer_channel
