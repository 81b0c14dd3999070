/*
 * Turns the fetched catalog into the outcome for one due app and settles what its lookup record
 * should show. The recorded tag is read under the lookup's lock, the catalog is searched without
 * it, and the lock is taken again to mark the attempt or defer the key. The generation is checked
 * on both sides of that gap, as it may change in between. Callers must go by the step, since the
 * result is filled in even when the step says to stop or put back.
 */
#include "developer_channel/select.hpp"

#include <algorithm>
#include <optional>
#include <utility>
#include <variant>

namespace palevo_launcher_native::backend::developer_channel {

namespace {

constexpr std::string_view NO_CANDIDATE =
    "The signed Developer Builds catalog is unavailable or has no current candidate. Refresh before installing; "
    "retained copies can still be opened.";

// What the catalog says of the app's build: listed (matching the recorded tag where it can), omitted
// since a time, or, without either or without a catalog, a failure.
nightly_lookup::Outcome catalog_answer(const NightlyCatalog& catalog, const TovrinApp& app,
                                       const std::optional<std::string>& recorded_tag, std::int64_t now) {
  if (catalog.feed) {
    if (auto listing = nightly_lookup::catalog_listing(*catalog.feed, app, recorded_tag))
      return nightly_lookup::outcome::Verified{std::move(*listing)};
    if (auto since = nightly_lookup::catalog_omission_time(*catalog.feed, app, now))
      return nightly_lookup::outcome::Absent{*since};
  }
  return nightly_lookup::outcome::Failed{std::nullopt, std::string(NO_CANDIDATE)};
}

}  // namespace

NightlySelected select_nightly_build(const NightlyCheckTask& task, const NightlyCatalog& catalog, const AppView& due) {
  const NightlyServices& s = *task.services;
  const NightlyLookup& lookup = s.lookup;
  using Step = NightlySelected::Step;
  NightlySelected selected;
  const std::string& key = due.key;
  const TovrinApp& app = *due.app;
  selected.view = &due;
  if (!lookup.current(task.generation)) {
    selected.step = Step::Stop;
    return selected;
  }
  if (!task.client) {
    // The step keeps its default, Skip, and the key is deferred so that it isn't left as begun.
    s.lookup.write([&](NightlyView& view) { view.lookup.defer(key); });
    return selected;
  }
  const std::optional<std::string> recorded =
      s.lookup.write([&](NightlyView& view) { return view.lookup.record(key).tag; });
  nightly_lookup::Outcome outcome = catalog_answer(catalog, app, recorded, s.now());
  const bool failed = std::holds_alternative<nightly_lookup::outcome::Failed>(outcome);
  // An omission counts as an answer as much as a listing does.
  selected.answered = !failed;
  selected.step = s.lookup.write([&](NightlyView& view) {
    nightly_lookup::State& state = view.lookup;
    if (!view.current(task.generation)) return Step::Stop;
    if (catalog.held && failed) {
      // Held back by the pacing: the key keeps its earlier state and waits for the next check.
      state.defer(key);
      return Step::PutBack;
    }
    // A held check that found an answer still publishes it, but leaves the attempt time alone, so
    // the next real lookup isn't pushed back.
    if (!catalog.held && state.cycle.contains(key)) {
      nightly_lookup::Record& record = state.records[key];
      record.attempted_at = task.now;
      record.complete = false;
    }
    return Step::Publish;
  });
  // No selection is set, which marks this as a catalog answer: publication then skips the
  // comparison it makes for a job's verification.
  selected.result = NightlyResult{std::move(outcome), task.generation, false, std::nullopt, Stop::State::Running};
  return selected;
}

}  // namespace palevo_launcher_native::backend::developer_channel
