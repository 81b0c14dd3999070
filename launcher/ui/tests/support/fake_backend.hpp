#pragma once
// A back end the window's tests script: it records what it is sent, hands out scripted events,
// and answers the clock, the platform and the capabilities it was given. The test keeps the
// `Script`, the window owns the back end.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <palevo_launcher_core/protocol.hpp>

namespace launcher_ui_support {

namespace proto = palevo_launcher_core::protocol;

struct Script {
  std::vector<proto::Command> sent;
  std::deque<std::vector<proto::Event>> polls;  // one list per poll; empty lists when none is left
  std::int64_t now = 1'750'000'000;
  std::optional<palevo_launcher_core::platform::Platform> platform =
      palevo_launcher_core::platform::Platform{palevo_launcher_core::platform::Os::MacOs,
                                               palevo_launcher_core::platform::Arch::Arm64};
  proto::Capabilities capabilities{proto::reveal_label(palevo_launcher_core::platform::Os::MacOs), true, true, false};
  bool nightly_available = true;
  bool active_jobs = false;
  // What `download_size` answers per app id.
  std::map<std::string, std::pair<palevo_launcher_core::platform::PackageKind, std::uint64_t>, std::less<>> sizes;
  // The nightly back end the first `nightly_context` hands out; none when absent.
  std::shared_ptr<Script> developer;

  template <class C>
  std::vector<C> sent_of() const {
    std::vector<C> out;
    for (const auto& c : sent)
      if (const auto* x = std::get_if<C>(&c)) out.push_back(*x);
    return out;
  }
  template <class C>
  std::size_t count() const {
    return sent_of<C>().size();
  }
  // What was sent besides the options and the apps' order, which the window sends whenever they
  // changed before it carries out what a pass asked.
  std::vector<proto::Command> asked() const {
    std::vector<proto::Command> out;
    for (const auto& c : sent)
      if (!std::holds_alternative<proto::commands::Configure>(c) &&
          !std::holds_alternative<proto::commands::SetDownloadOrder>(c))
        out.push_back(c);
    return out;
  }
};

class FakeBackend final : public proto::Backend {
 public:
  explicit FakeBackend(std::shared_ptr<Script> script) : script_(std::move(script)) {}

  bool has_active_jobs() override { return script_->active_jobs; }
  std::unique_ptr<proto::Backend> nightly_context() override {
    if (!script_->developer) return nullptr;
    return std::make_unique<FakeBackend>(script_->developer);
  }
  bool nightly_available() override { return script_->nightly_available; }
  void send(proto::Command command) override { script_->sent.push_back(std::move(command)); }
  std::vector<proto::Event> poll() override {
    if (script_->polls.empty()) return {};
    auto events = std::move(script_->polls.front());
    script_->polls.pop_front();
    return events;
  }
  std::optional<palevo_launcher_core::platform::PackageKind> launcher_kind() override {
    return palevo_launcher_core::platform::PackageKind::Dmg;
  }
  proto::Capabilities capabilities() override { return script_->capabilities; }
  std::optional<palevo_launcher_core::platform::Platform> platform() override { return script_->platform; }
  std::optional<std::pair<palevo_launcher_core::platform::PackageKind, std::uint64_t>> download_size(
      std::string_view app) override {
    const auto it = script_->sizes.find(app);
    if (it == script_->sizes.end()) return std::nullopt;
    return it->second;
  }
  std::int64_t now() override { return script_->now; }

 private:
  std::shared_ptr<Script> script_;
};

// A back end on a fresh script, with the script to steer it.
inline std::pair<std::unique_ptr<proto::Backend>, std::shared_ptr<Script>> scripted(std::shared_ptr<Script> script = {}) {
  if (!script) script = std::make_shared<Script>();
  return {std::make_unique<FakeBackend>(script), script};
}

}  // namespace launcher_ui_support
