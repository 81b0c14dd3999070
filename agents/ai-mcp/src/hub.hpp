#pragma once
// The apps hub: the one owner of the suite apps that agents may use, with a slot per app holding
// its live connection and cached tool list.

#include "tovrin_ai_agents/registry.hpp"
#include "child.hpp"

#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovrin_ai_mcp::apps {

using Json = nlohmann::json;
using ToolList = std::shared_ptr<const std::vector<Json>>;
using Connector = std::function<std::expected<std::unique_ptr<child::Conn>, Error>(const tovrin_ai_agents::AppEntry&)>;

inline constexpr std::string_view TURNED_OFF =
    "AI agents are turned off for the Tovrin apps. Turn on Palevo Launcher \u203a Settings \u203a AI agents \u203a "
    "Let AI agents use Tovrin apps, then try again.";

struct Slot {
  std::mutex conn_mutex;
  std::unique_ptr<child::Conn> conn;
  std::mutex cache_mutex;
  ToolList cached_tools;
  std::atomic<bool> close_pending{false};

  // Drops the connection (ending the app's process) and the cached list; `conn_mutex` is held.
  void close();
};

namespace registry {
// Reads the apps registry once; problems become notes.
tovrin_ai_agents::LoadedApps discover();
}  // namespace registry

class Hub {
 public:
  Hub(std::vector<tovrin_ai_agents::AppEntry> apps, std::vector<std::string> notes);
  static std::unique_ptr<Hub> with_connector(std::vector<tovrin_ai_agents::AppEntry> apps,
                                             std::vector<std::string> notes, Connector connector);

  std::expected<std::size_t, Error> index(std::string_view app) const;
  std::expected<ToolList, Error> tools(std::size_t index);
  std::expected<void, Error> check_switch();
  Json list_apps();
  std::expected<Json, Error> find_tools(std::string_view query, const std::optional<std::string>& app,
                                        std::uint64_t limit);
  std::expected<Json, Error> describe_tool(std::string_view app, std::string_view tool);
  // `asked`: the caller found the switch on (`check_switch`) right before. That answer stands for a
  // call that finds its app ready at once; one that waits for the app asks again.
  std::expected<Json, Error> call_tool(std::string_view app, std::string_view tool, Json arguments,
                                       std::chrono::seconds timeout, bool asked = false);
  // Ends every app server at once and starts no more (the gateway is ending).
  void stop_apps();

  // For tests: replaces the agents switch.
  void set_switch(std::function<bool()> on) { switch_ = std::move(on); }

 private:
  Hub(std::vector<tovrin_ai_agents::AppEntry> apps, std::vector<std::string> notes, Connector connector,
      std::function<bool()> on);
  // With `conn_mutex` held: refresh a changed list, replace a missing or broken connection, list the tools.
  std::expected<ToolList, Error> ready(std::size_t index);
  void after_release(Slot& slot);
  ToolList cached(Slot& slot);
  void clear_cache(Slot& slot);

  std::vector<tovrin_ai_agents::AppEntry> apps_;
  std::vector<std::string> notes_;
  std::vector<std::unique_ptr<Slot>> slots_;
  Connector connector_;
  std::function<bool()> switch_;
};

}  // namespace tovrin_ai_mcp::apps
