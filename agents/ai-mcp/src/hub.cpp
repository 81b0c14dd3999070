#include "hub.hpp"

#include "search.hpp"

#include <fmt/format.h>
#include <tovrin_i18n/case.hpp>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#include <thread>

namespace tovrin_ai_mcp::apps {

namespace {

// The agents switch as `tovrin_ai_agents::switched_on` answers it, with "apps.json" read again only
// when it changed (device, inode, size, modification or change time), so every operation still sees
// a changed registry. While the agents folder is watched, an answer stands until the folder reports
// a change, so an unchanged registry costs one read of the watch that finds nothing, not a stat of
// the whole path; without a watch every ask stats the file.
class RegistrySwitch {
 public:
  RegistrySwitch() : dir_(tovrin_ai_agents::agents_dir()) {
    if (dir_) file_ = *dir_ / tovrin_ai_agents::FILE_NAME;
    if (dir_) watch_fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  }
  ~RegistrySwitch() {
    if (watch_fd_ >= 0) ::close(watch_fd_);
  }
  RegistrySwitch(const RegistrySwitch&) = delete;
  RegistrySwitch& operator=(const RegistrySwitch&) = delete;

  bool operator()() {
    if (!dir_) return false;
    {
      std::lock_guard lock(m_);
      // Drained under the lock: a thread that finds the watch empty after another drained it must
      // not take the answer that the change made stale.
      if (watching_ && drain()) known_.reset();
      if (!watching_) watch();
      if (watching_ && known_ && !known_->linked) return known_->on;
    }
    struct stat st {};
    if (::stat(file_.c_str(), &st) != 0) {
      if (errno == ENOENT || errno == ENOTDIR) return remember(std::nullopt, false);
      return tovrin_ai_agents::switched_on_in(*dir_);
    }
    const Stamp stamp{st.st_dev, st.st_ino, st.st_size, nanos(st.st_mtim), nanos(st.st_ctim)};
    {
      std::lock_guard lock(m_);
      if (known_ && known_->stamp == stamp) return known_->on;
    }
    timespec started{};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &started);
    struct stat link {};
    const bool linked = ::lstat(file_.c_str(), &link) != 0 || S_ISLNK(link.st_mode);
    const bool on = tovrin_ai_agents::switched_on_in(*dir_);
    // A change in the same clock tick as this read (or second, on file systems that keep whole
    // seconds) could leave the stamp as it was: only an answer read well after the change is kept,
    // unless the watch will tell of the next change.
    return remember(stamp, on, stamp.ctime + 1'000'000'000 < nanos(started), linked);
  }

 private:
  struct Stamp {
    dev_t dev;
    ino_t ino;
    off_t size;
    std::int64_t mtime, ctime;
    bool operator==(const Stamp&) const = default;
  };
  struct Known {
    std::optional<Stamp> stamp;  // none: the file was missing
    bool on;
    // A link's target changes where the watch cannot see: such a registry is stamped at every ask.
    bool linked = false;
  };
  static std::int64_t nanos(const timespec& t) { return std::int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec; }

  bool remember(std::optional<Stamp> stamp, bool on, bool settled = true, bool linked = false) {
    std::lock_guard lock(m_);
    // What changed since the watch was last read is news the next ask must not miss: the answer is
    // kept only when the watch has nothing new.
    if (watching_ && drain()) {
      known_.reset();
    } else if (settled || (watching_ && !linked)) {
      known_ = Known{stamp, on, linked};
    } else {
      known_.reset();
    }
    return on;
  }

  // With m_ held: starts watching the folder (before the file is read, so no change is lost).
  void watch() {
    if (watch_fd_ < 0) return;
    watching_ = ::inotify_add_watch(watch_fd_, dir_->c_str(),
                                    IN_ONLYDIR | IN_CREATE | IN_DELETE | IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE |
                                        IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF) >= 0;
    known_.reset();
  }

  // With m_ held: whether the folder reported anything since the last look. A folder that went away
  // or moved, or a watch that overflowed, ends the watch until it can be set again.
  bool drain() {
    alignas(inotify_event) char buf[4096];
    bool any = false;
    while (true) {
      const ssize_t n = ::read(watch_fd_, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        if (n < 0 && errno != EAGAIN) watching_ = false;
        return any;
      }
      for (ssize_t at = 0; at < n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
        if (e->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_Q_OVERFLOW | IN_UNMOUNT)) watching_ = false;
        // Other files of the folder (the launcher's temporary copy among them) are no news.
        if (e->len == 0 || std::string_view(e->name) == tovrin_ai_agents::FILE_NAME) any = true;
        at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
      }
      if (!watching_) {
        // Drop whatever else the old watch queued; the next ask sets a new one.
        ::close(watch_fd_);
        watch_fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        return true;
      }
    }
  }

  std::optional<std::filesystem::path> dir_;
  std::filesystem::path file_;
  std::mutex m_;
  int watch_fd_ = -1;
  bool watching_ = false;
  std::optional<Known> known_;
};

}  // namespace

void Slot::close() {
  conn.reset();
  std::lock_guard lock(cache_mutex);
  cached_tools.reset();
}

tovrin_ai_agents::LoadedApps registry::discover() {
  const auto dir = tovrin_ai_agents::agents_dir();
  if (!dir) return {{}, {"no per-user configuration folder"}};
  auto loaded = tovrin_ai_agents::load(*dir);
  if (std::holds_alternative<tovrin_ai_agents::NoFile>(loaded)) return {{}, {std::string(TURNED_OFF)}};
  if (auto* error = std::get_if<std::string>(&loaded)) return {{}, {*error}};
  return std::get<tovrin_ai_agents::LoadedApps>(std::move(loaded));
}

Hub::Hub(std::vector<tovrin_ai_agents::AppEntry> apps, std::vector<std::string> notes)
    : Hub(std::move(apps), std::move(notes), child::spawn,
          [on = std::make_shared<RegistrySwitch>()] { return (*on)(); }) {}

Hub::Hub(std::vector<tovrin_ai_agents::AppEntry> apps, std::vector<std::string> notes, Connector connector,
         std::function<bool()> on)
    : apps_(std::move(apps)), notes_(std::move(notes)), connector_(std::move(connector)), switch_(std::move(on)) {
  for (std::size_t i = 0; i < apps_.size(); ++i) slots_.push_back(std::make_unique<Slot>());
}

std::unique_ptr<Hub> Hub::with_connector(std::vector<tovrin_ai_agents::AppEntry> apps,
                                         std::vector<std::string> notes, Connector connector) {
  return std::unique_ptr<Hub>(new Hub(std::move(apps), std::move(notes), std::move(connector), [] { return true; }));
}

namespace {
Error turned_off() { return {ErrorKind::TurnedOff, std::string(TURNED_OFF)}; }

std::string trim_lower_ascii_space(std::string_view s) {
  const auto b = s.find_first_not_of(" \t\r\n\f\v");
  if (b == std::string_view::npos) return {};
  const auto e = s.find_last_not_of(" \t\r\n\f\v");
  return tovrin_i18n::utf8::lower(s.substr(b, e - b + 1));
}
}  // namespace

std::expected<std::size_t, Error> Hub::index(std::string_view app) const {
  if (apps_.empty())
    return std::unexpected(Error(
        ErrorKind::InvalidParams,
        fmt::format("no Tovrin app is available to agents (asked for `{}`); turn agents on in the Palevo Launcher",
                    app)));
  const std::string wanted = trim_lower_ascii_space(app);
  for (std::size_t i = 0; i < apps_.size(); ++i)
    if (apps_[i].id == wanted) return i;
  std::vector<std::string> ids;
  for (const auto& a : apps_) ids.push_back(a.id);
  return std::unexpected(
      Error(ErrorKind::InvalidParams, fmt::format("no app `{}`; available: {}", app, fmt::join(ids, ", "))));
}

ToolList Hub::cached(Slot& slot) {
  std::lock_guard lock(slot.cache_mutex);
  return slot.cached_tools;
}

void Hub::clear_cache(Slot& slot) {
  std::lock_guard lock(slot.cache_mutex);
  slot.cached_tools.reset();
}

void Hub::after_release(Slot& slot) {
  if (!slot.close_pending.load()) return;
  std::unique_lock lock(slot.conn_mutex, std::try_to_lock);
  if (!lock.owns_lock()) return;
  slot.close_pending = false;
  if (!switch_()) slot.close();
}

std::expected<ToolList, Error> Hub::ready(std::size_t i) {
  Slot& slot = *slots_[i];
  if (slot.conn && slot.conn->take_tools_changed()) clear_cache(slot);
  if (!slot.conn || slot.conn->broken()) {
    slot.close();
    auto conn = connector_(apps_[i]);
    if (!conn) return std::unexpected(std::move(conn.error()));
    slot.conn = std::move(*conn);
  }
  if (auto list = cached(slot)) return list;
  auto listed = slot.conn->list_tools();
  if (!listed) return std::unexpected(std::move(listed.error()));
  auto list = std::make_shared<const std::vector<Json>>(std::move(*listed));
  std::lock_guard lock(slot.cache_mutex);
  slot.cached_tools = list;
  return list;
}

std::expected<ToolList, Error> Hub::tools(std::size_t i) {
  if (i >= slots_.size()) return std::unexpected(Error(ErrorKind::InvalidParams, "no such app"));
  Slot& slot = *slots_[i];
  {
    std::unique_lock quick(slot.conn_mutex, std::try_to_lock);
    if (quick.owns_lock()) {
      if (slot.conn && (slot.conn->take_tools_changed() || slot.conn->broken())) clear_cache(slot);
      quick.unlock();
      after_release(slot);
    }
  }
  if (auto list = cached(slot)) return list;
  std::expected<ToolList, Error> result;
  {
    std::lock_guard lock(slot.conn_mutex);
    if (!switch_()) {
      slot.close();
      return std::unexpected(turned_off());
    }
    result = ready(i);
    if (!switch_()) slot.close();
  }
  after_release(slot);
  return result;
}

std::expected<void, Error> Hub::check_switch() {
  if (switch_()) return {};
  for (auto& s : slots_) {
    s->close_pending = true;
    std::unique_lock lock(s->conn_mutex, std::try_to_lock);
    if (lock.owns_lock()) {
      s->close();
      s->close_pending = false;
    }
  }
  return std::unexpected(turned_off());
}

Json Hub::list_apps() {
  Json apps = Json::array();
  for (std::size_t i = 0; i < apps_.size(); ++i) {
    Slot& slot = *slots_[i];
    Json a = {{"app", apps_[i].id}, {"name", apps_[i].name}};
    std::unique_lock lock(slot.conn_mutex, std::try_to_lock);
    if (!lock.owns_lock()) {
      a["busy"] = true;
      a["started"] = true;
    } else {
      a["started"] = slot.conn && !slot.conn->broken();
      lock.unlock();
      after_release(slot);
    }
    if (auto list = cached(slot)) a["tools"] = list->size();
    apps.push_back(std::move(a));
  }
  Json out = {{"apps", std::move(apps)}};
  if (!notes_.empty()) out["notes"] = notes_;
  return out;
}

namespace {
const Json* find_tool(const std::vector<Json>& tools, std::string_view name) {
  for (const auto& t : tools) {
    if (!t.is_object()) continue;
    const auto n = t.find("name");
    if (n != t.end() && n->is_string() && n->get_ref<const std::string&>() == name) return &t;
  }
  return nullptr;
}
Error no_tool(std::string_view app, std::string_view tool) {
  return {ErrorKind::InvalidParams,
          fmt::format("{} has no tool `{}`; use tovrin_find_tools to look for one", app, tool)};
}
}  // namespace

std::expected<Json, Error> Hub::find_tools(std::string_view query, const std::optional<std::string>& app,
                                           std::uint64_t limit) {
  std::vector<std::size_t> which;
  if (app) {
    auto i = index(*app);
    if (!i) return std::unexpected(std::move(i.error()));
    which.push_back(*i);
  } else {
    for (std::size_t i = 0; i < apps_.size(); ++i) which.push_back(i);
  }
  std::vector<std::expected<ToolList, Error>> lists(which.size());
  if (which.size() == 1) {
    lists[0] = tools(which[0]);
  } else {
    std::vector<std::jthread> threads;
    for (std::size_t k = 0; k < which.size(); ++k)
      threads.emplace_back([&, k] { lists[k] = tools(which[k]); });
  }
  std::vector<std::pair<std::size_t, ToolList>> kept;
  Json unavailable = Json::array();
  for (std::size_t k = 0; k < which.size(); ++k) {
    if (lists[k]) {
      kept.emplace_back(which[k], *lists[k]);
    } else if (app) {
      return std::unexpected(lists[k].error());
    } else {
      unavailable.push_back({{"app", apps_[which[k]].id}, {"error", lists[k].error().message()}});
    }
  }
  auto ws = search::words(query);
  if (ws.size() > 16) ws.resize(16);
  const std::uint64_t wanted = std::clamp<std::uint64_t>(limit, 1, 50);
  std::vector<search::Hit> hits;
  for (const auto& [i, list] : kept)
    for (const auto& tool : *list) {
      const auto s = search::score(ws, tool);
      if (s == 0) continue;
      auto text = [&](const char* key) -> std::string_view {
        auto it = tool.find(key);
        return it != tool.end() && it->is_string() ? std::string_view(it->get_ref<const std::string&>())
                                                   : std::string_view();
      };
      const bool has_description = tool.contains("description") && tool["description"].is_string();
      hits.push_back({s, apps_[i].id, std::string(text("name")),
                      search::summary(has_description ? text("description") : text("title"))});
    }
  std::stable_sort(hits.begin(), hits.end(), [](const search::Hit& a, const search::Hit& b) { return a.score > b.score; });
  if (hits.size() > wanted) hits.resize(wanted);
  Json out = {{"tools", Json::array()}};
  for (auto& h : hits) out["tools"].push_back({{"app", h.app}, {"summary", h.summary}, {"tool", h.tool}});
  if (hits.empty()) {
    std::vector<std::string> commands;
    for (const auto& [i, list] : kept)
      for (const auto& tool : *list)
        if (tool["name"].is_string() && tool["name"].get_ref<const std::string&>().find("command") != std::string::npos &&
            commands.size() < 50)
          commands.push_back(apps_[i].id + "/" + tool["name"].get<std::string>());
    if (!commands.empty())
      out["hint"] = fmt::format(
          "No tool matched. These tools list or run an app's own commands; describe one and search its commands: {}",
          fmt::join(commands, ", "));
  }
  if (!unavailable.empty()) out["unavailable"] = std::move(unavailable);
  return out;
}

std::expected<Json, Error> Hub::describe_tool(std::string_view app, std::string_view tool) {
  auto i = index(app);
  if (!i) return std::unexpected(std::move(i.error()));
  auto list = tools(*i);
  if (!list) return std::unexpected(std::move(list.error()));
  if (const Json* t = find_tool(**list, tool)) return *t;
  return std::unexpected(no_tool(app, tool));
}

std::expected<Json, Error> Hub::call_tool(std::string_view app, std::string_view tool, Json arguments,
                                          std::chrono::seconds timeout, bool asked) {
  auto i = index(app);
  if (!i) return std::unexpected(std::move(i.error()));
  auto list = tools(*i);
  if (!list) return std::unexpected(std::move(list.error()));
  if (!find_tool(**list, tool)) return std::unexpected(no_tool(app, tool));
  Slot& slot = *slots_[*i];
  std::expected<Json, Error> result;
  {
    std::unique_lock lock(slot.conn_mutex, std::try_to_lock);
    // Nothing waited since the caller's answer: a change now is no earlier than the call itself.
    const bool answered = asked && lock.owns_lock() && slot.conn && !slot.conn->broken();
    if (!lock.owns_lock()) lock.lock();
    if (!answered && !switch_()) {
      slot.close();
      return std::unexpected(turned_off());
    }
    auto fresh = ready(*i);
    if (!fresh) {
      result = std::unexpected(std::move(fresh.error()));
    } else if (!find_tool(**fresh, tool)) {
      result = std::unexpected(no_tool(app, tool));
    } else {
      result = slot.conn->call_tool(tool, std::move(arguments), timeout);
    }
    if (!switch_()) slot.close();
  }
  after_release(slot);
  return result;
}

void Hub::stop_apps() { child::kill_all_children(); }

}  // namespace tovrin_ai_mcp::apps
