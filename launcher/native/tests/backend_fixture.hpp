#pragma once
// The back-end tests' harness: the window, table source and catalog site of backend_peers.hpp with a
// catalog signed by the openssl command, clocks, and a back end on temporary folders.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include "backend_peers.hpp"
#include "channels/channel.hpp"
#include "developer_channel/state.hpp"
#include "signing_fixture.hpp"
#include "tovrin_test_support/test_support.hpp"

namespace palevo_launcher_native::backend {

// The tests' one way into a back end's services.
struct TestProbe {
  static const std::shared_ptr<Shared>& shared(const NativeBackend& backend) { return backend.shared_; }
  // The developer channel's own state, of a back end on that channel.
  static developer_channel::NightlyState& nightly(const NativeBackend& backend) {
    developer_channel::NightlyState* state = nightly_state(*backend.channel_);
    if (!state) throw std::logic_error("not a developer channel's back end");
    return *state;
  }
  // A lease on the developer channel's services, as its runs hold one.
  static developer_channel::NightlyLease nightly_lease(const NativeBackend& backend) {
    return developer_channel::NightlyLease(backend.shared_, &nightly(backend).workers);
  }
  // The services only some parts of a back end reach.
  static const ReleaseCache& releases(const Shared& s) { return s.releases; }
  static const SystemKindsCache& kinds(const Shared& s) { return s.kinds_cache; }
  static const PictureFetches& screenshots(const Shared& s) { return s.screenshots; }
  static const CatalogPacing& catalog_pacing(const Shared& s) { return s.catalog_pacing; }
};

namespace developer_channel {}

}  // namespace palevo_launcher_native::backend

namespace backend_fixture {

namespace be = palevo_launcher_native::backend;
// The developer channel's stages and drivers.
namespace dc = be::developer_channel;
namespace proto = palevo_launcher_core::protocol;
namespace ev = proto::events;
using palevo_launcher_core::release::Release;

using CatalogSite = SignedSite<palevo_launcher_core::fixtures::SigningKey>;

// Waits until the back end's own threads are done with the harness it borrows: every task it
// started (detection, checks, jobs, and what they start in turn) has ended.
inline void settle(be::NativeBackend& backend) { backend.wait_idle(std::chrono::seconds(30)); }

// Switches nightly builds on or off as the nightly channel sees them, without the plans and
// checks a Configure command starts.
inline void switch_nightly_builds(dc::NightlyState& state, bool on) {
  state.lookup.write([&](dc::NightlyView& view) { view.enabled = on; });
}

// What the nightly channel keeps of the app's listing: listed, and verified.
inline std::pair<bool, bool> nightly_listing(const dc::NightlyState& state, const std::string& app) {
  return state.lookup.read([&](const dc::NightlyView& view) {
    return std::pair{view.listings.listings.contains(app), view.listings.verified.contains(app)};
  });
}

// A copy found as an app bundle.
inline palevo_launcher_core::status::Installed bundle(std::string_view version) {
  palevo_launcher_core::status::Installed i;
  i.location = "/Applications/App.app";
  i.version = palevo_launcher_core::version::parse(version);
  i.origin = palevo_launcher_core::status::Origin::AppBundle;
  return i;
}

// A release of the app with its one macOS disk image.
inline Release release_of(std::string_view app, std::string_view version) {
  const auto& a = *palevo_launcher_core::catalog::TovrinApp::by_id(app);
  Release r;
  r.tag = fmt::format("v{}", version);
  r.version = palevo_launcher_core::version::parse(version);
  const std::string name = fmt::format("{}-{}-macos-arm64.dmg", app, version);
  r.assets.push_back({name, 4, fmt::format("https://github.com/{}/releases/download/{}/{}", a.repo, r.tag, name),
                      std::string(64, 'a')});
  return r;
}

// The back end's clocks, moved by the tests.
struct Clock {
  std::atomic<std::int64_t> now{GENERATED_AT + 60};
  std::atomic<std::int64_t> monotonic{1000};
};

// A back end on temporary folders with a table source; the catalog site is optional.
struct Harness {
  tovrin_test_support::TempDir dir;
  // The wake callback holds the window too: a task that ends after the test still finds it.
  std::shared_ptr<Window> shared_window = std::make_shared<Window>();
  Window& window = *shared_window;
  Clock clock;
  Tasks tasks;
  std::shared_ptr<TableSource> source = std::make_shared<TableSource>();
  std::map<std::string, palevo_launcher_core::status::Installed> installed_apps;  // what the detection seam finds
  std::mutex installed_mutex;

  be::Settings settings(CatalogSite* site) {
    be::Settings s;
    s.paths = {dir / "data", dir / "cache"};
    if (site) {
      s.client = client_for(site->ca);
      s.catalog_url = site->url();
      s.catalog_key = site->key.key();
    }
    s.source = source;
    s.platform = {palevo_launcher_core::platform::Os::MacOs, palevo_launcher_core::platform::Arch::Arm64};
    s.wake = [keep = shared_window, wake = shared_window->waker()] { wake(); };
    s.spawn = tasks.spawner();
    s.clock = [this] { return clock.now.load(); };
    s.monotonic_seconds = [this] { return clock.monotonic.load(); };
    s.load_hosted_catalog = [](const auto&, const auto*) {};
    s.detect = [this](const palevo_launcher_core::catalog::TovrinApp& app, const palevo_launcher_native::manifest::Manifest&) {
      std::lock_guard lock(installed_mutex);
      const auto it = installed_apps.find(std::string(app.id));
      return it == installed_apps.end() ? std::nullopt : std::optional<palevo_launcher_core::status::Installed>(it->second);
    };
    return s;
  }
};


}  // namespace backend_fixture
