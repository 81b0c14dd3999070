#pragma once
// The developer channel's view of the signed catalog: its lookup schedule, what the catalog last
// listed and verified, and the two options that decide what the channel offers. One lock guards them
// together, so a check, a publication and a switch of nightly builds see each other whole. The
// closures run with that lock held and may take only the leaf locks (install records, releases,
// detected copies, system kinds, events); they never reach this service again. The channel's state
// holds it (state.hpp), and the install a job runs carries the build it selects.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <unordered_map>

#include "backend/state.hpp"
#include "nightly/lookup.hpp"
#include "nightly/nightly.hpp"
#include "palevo_launcher_native/backend.hpp"
#include "palevo_launcher_native/host/paths.hpp"

namespace palevo_launcher_native::backend::developer_channel {

// The one nightly build an install would take: equal selections name the same build, package
// and lookup generation, so a selection made before an invalidation never matches a later one.
struct NightlySelection {
  Release release;
  Asset asset;
  std::uint64_t generation = 0;
  PackageKind kind = PackageKind::Dmg;
  bool operator==(const NightlySelection&) const = default;
};

// What the signed catalog last listed for each app's nightly build, and the builds whose
// descriptor was verified, kept until the app's listing changes.
struct NightlyListings {
  std::unordered_map<std::string, nightly_lookup::Listing> listings;
  std::unordered_map<std::string, nightly::VerifiedRelease> verified;
};

struct NightlyView {
  nightly_lookup::State lookup;
  NightlyListings listings;
  // Nightly builds are looked up and offered.
  bool enabled = false;
  std::vector<PackageKind> preferred_kinds;

  // Whether work begun at lookup generation `generation` is still wanted: nightly builds are on and
  // nothing invalidated the lookups since.
  bool current(std::uint64_t generation) const { return enabled && lookup.invalidations == generation; }

  std::optional<nightly_lookup::Listing> listing(std::string_view app) const {
    const auto it = listings.listings.find(std::string(app));
    if (it == listings.listings.end()) return std::nullopt;
    return it->second;
  }
};

class NightlyLookup {
 public:
  template <class F>
  decltype(auto) read(F&& f) const {
    return state_.read(std::forward<F>(f));
  }
  template <class F>
  decltype(auto) write(F&& f) {
    return state_.write(std::forward<F>(f));
  }

  // Reads the channel's lookup schedule from disk.
  void load(const paths::Paths& channel) {
    nightly_lookup::State loaded = nightly_lookup::State::load(channel);
    write([&](NightlyView& view) { view.lookup = std::move(loaded); });
  }
  // Takes the window's options; switching nightly builds on or off makes every lookup result stale.
  void configure(const BackendOptions& options) {
    write([&](NightlyView& view) {
      if (view.enabled != options.nightly_enabled) view.lookup.invalidate();
      view.enabled = options.nightly_enabled;
      view.preferred_kinds = options.preferred_kinds;
    });
  }
  bool enabled() const {
    return read([](const NightlyView& view) { return view.enabled; });
  }
  bool current(std::uint64_t generation) const {
    return read([&](const NightlyView& view) { return view.current(generation); });
  }

 private:
  Guarded<LockRank::Lookup, NightlyView> state_;
};

}  // namespace palevo_launcher_native::backend::developer_channel
