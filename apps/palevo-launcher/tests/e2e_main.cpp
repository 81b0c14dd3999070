// The launcher on a test's own folders and loopback endpoints: "--data DIR", "--cache DIR",
// "--storage FILE", "--home DIR", "--port N", "--catalog-url URL", "--api-origin URL" and
// "--ca-file FILE" come first; everything after "--" is the launcher's own command line.
//
// "--tools DIR" runs the macOS tools from a test's own folder of stand-in links; "--connect-to
// HOST:PORT:CONNECT-HOST:CONNECT-PORT" reaches a named server (the code host's download site) on
// loopback instead. Both, and "--ca-file", hold for the launcher's own update as well.
//
// "--font-ca-file FILE" has the font store trust the authorities in FILE alone, for a font site of
// the test's own.
//
// "--mac" has the back end take this machine for a Mac on Apple silicon, the system the launcher
// installs on: releases' disk images become installable, so updates are offered.
//
// "--places" prints the accessibility tree's labelled controls on stdout, one JSON line each time
// one changes ({"role", "name", "x", "y"} at its centre with its size "w" and "h", "value", "checked" and
// "selected" when it has them, and its node's "id"; a control labelled by another node takes that
// node's name): a test finds controls by name and clicks where the last line put them; a control
// that leaves the tree prints {"gone": name, "role", "id"}. After a frame's places
// come its rest lines (launcher/ui/tests/support/frame_report.hpp): the input the window took, and
// its size and state, once what it set moving has stopped and the window manager has answered what
// the window asked of it.
//
// "--frames" prints a JSON line {"frame", "time", "cpu"} at the end of each pass of the window: its
// pass number, the pass's input time in seconds by the window's own clock, and the processor time
// the window's thread has used; a test reads from them how much work the window did between frames.

#include <time.h>
#include <unistd.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <gui/access.hpp>
#include <gui/access_tree.hpp>
#include <gui/context.hpp>
#include <gui/output.hpp>
#include <gui/plugin.hpp>
#include <nlohmann/json.hpp>

#include <palevo_launcher_native/backend.hpp>
#include <palevo_launcher_native/host/paths.hpp>
#include <palevo_launcher_native/net/http.hpp>
#include <palevo_launcher_native/self_update/self_update.hpp>
#include <palevo_launcher_native/source/github_api.hpp>
#include <palevo_launcher_native/source/source.hpp>
#include <tovrin_font_catalog/catalog.hpp>
#include <tovrin_font_manager/store.hpp>
#include <tovrin_font_store/store.hpp>
#include <tovrin_tool_paths/tool_paths.hpp>

#include "fonts/tab.hpp"
#include "main.hpp"
#include "support/frame_report.hpp"

namespace e2e_main {

namespace {

// One write per line: the launcher's log shares the pipe.
void write_line(std::string_view rest) {
  while (!rest.empty()) {
    const ssize_t n = ::write(STDOUT_FILENO, rest.data(), rest.size());
    if (n <= 0) break;
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
}

class Places final : public gui::Plugin {
 public:
  std::string_view debug_name() const override { return "control places"; }
  void input_hook(const gui::Context& ctx, gui::RawInput& input) override { report_.input(ctx, input); }
  void on_begin_pass(const gui::Context& ctx) override { report_.begun(ctx); }
  void output_hook(const gui::Context& ctx, gui::FullOutput& output) override {
    const bool printed = print_places(output);
    if (const auto rest = report_.rest_line(output, ctx.cumulative_frame_nr_for(gui::ViewportId::ROOT), printed)) {
      write_line(*rest + "\n");
    }
  }

 private:
  // The places that changed; whether there were any.
  bool print_places(const gui::FullOutput& output) {
    const auto& update = output.platform_output.accessibility_update;
    if (!update) return false;
    bool printed = false;
    labels_.clear();
    for (const auto& [id, node] : update->nodes) {
      if (node.label) labels_[id.value] = &*node.label;
    }
    static const std::string none;
    for (const auto& [id, node] : update->nodes) {
      // A control named by another node (a combo box by its row's label) goes by that name.
      const std::string* name = node.label ? &*node.label : &none;
      for (const auto by : node.labelled_by) {
        if (const auto found = labels_.find(by.value); name->empty() && found != labels_.end()) name = found->second;
      }
      if (name->empty() || !node.bounds || node.hidden) continue;
      const gui::Pos2 c = node.bounds->center();
      const gui::Vec2 size = node.bounds->size();
      std::optional<bool> checked;
      if (node.toggled) checked = *node.toggled == gui::access::Toggled::True;
      const std::optional<bool> selected = node.selected;
      // Most nodes stay as they were from pass to pass, so a line is made again only when what it
      // shows moved (making every line at every pass took a twelfth of the sanitized launcher's time).
      Shown& last = printed_[id.value];
      last.pass = pass_;
      if (!last.line.empty() && last.role == node.role && last.x == c.x && last.y == c.y && last.size == size &&
          last.checked == checked && last.value == node.value && last.name == *name && last.selected == selected) {
        continue;
      }
      last.role = node.role;
      last.name = *name;
      last.x = c.x;
      last.y = c.y;
      last.size = size;
      last.value = node.value;
      last.checked = checked;
      last.selected = selected;
      nlohmann::json line{{"role", gui::access::role_name(node.role)},
                          {"name", *name},
                          {"x", c.x},
                          {"y", c.y},
                          {"w", size.x},
                          {"h", size.y},
                          {"id", id.value}};
      if (node.value) line["value"] = *node.value;
      if (checked) line["checked"] = *checked;
      if (selected) line["selected"] = *selected;
      std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
      if (last.line != text) {
        last.line = std::move(text);
        write_line(last.line);
        printed = true;
      }
    }
    // A control printed before that this pass's tree no longer shows.
    for (auto it = printed_.begin(); it != printed_.end();) {
      if (it->second.pass == pass_) {
        ++it;
        continue;
      }
      if (!it->second.line.empty()) {
        nlohmann::json gone{
            {"gone", it->second.name}, {"role", gui::access::role_name(it->second.role)}, {"id", it->first}};
        write_line(gone.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
        printed = true;
      }
      it = printed_.erase(it);
    }
    ++pass_;
    return printed;
  }

  // What a node's line was made from, and the line.
  struct Shown {
    gui::access::Role role{};
    std::string name;
    float x = 0.0F;
    float y = 0.0F;
    gui::Vec2 size{};
    std::optional<std::string> value;
    std::optional<bool> checked;
    std::optional<bool> selected;
    std::string line;
    std::uint64_t pass = 0;  // the last pass whose tree showed it
  };
  std::unordered_map<std::uint64_t, Shown> printed_;  // by node id
  std::uint64_t pass_ = 0;
  std::unordered_map<std::uint64_t, const std::string*> labels_;  // this pass's, by node id
  launcher_ui_support::FrameReport report_;
};

class FrameStamps final : public gui::Plugin {
 public:
  std::string_view debug_name() const override { return "frame stamps"; }
  void output_hook(const gui::Context& ctx, gui::FullOutput&) override {
    if (ctx.viewport_id() != gui::ViewportId::ROOT) return;
    const double time = ctx.input([](const gui::InputState& in) { return in.time; });
    // The window thread's own processor time, which a busy machine does not stretch.
    timespec used{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &used);
    const double cpu = static_cast<double>(used.tv_sec) + static_cast<double>(used.tv_nsec) * 1e-9;
    const nlohmann::json line{
        {"frame", ctx.cumulative_pass_nr_for(gui::ViewportId::ROOT)}, {"time", time}, {"cpu", cpu}};
    write_line(line.dump() + "\n");
  }
};

}  // namespace

}  // namespace e2e_main

int main(int argc, char** argv) {
  palevo_launcher_app::Options options;
  std::string data;
  std::string cache;
  std::string catalog_url;
  std::string api_origin;
  std::string ca_file;
  std::string tools;
  std::string font_ca_file;
  std::vector<std::string> connect_to;
  bool mac = false;
  bool places = false;
  bool frames = false;
  int i = 1;
  for (; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--") {
      ++i;
      break;
    }
    if (arg == "--mac") {
      mac = true;
      continue;
    }
    if (arg == "--places") {
      places = true;
      continue;
    }
    if (arg == "--frames") {
      frames = true;
      continue;
    }
    if (i + 1 >= argc) {
      std::fprintf(stderr, "palevo-launcher-e2e: %s needs a value\n", argv[i]);
      return 2;
    }
    const std::string value = argv[++i];
    if (arg == "--data") {
      data = value;
    } else if (arg == "--cache") {
      cache = value;
    } else if (arg == "--storage") {
      options.storage = value;
    } else if (arg == "--home") {
      options.home = value;
    } else if (arg == "--port") {
      std::uint16_t port = 0;
      const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), port);
      if (ec != std::errc{} || end != value.data() + value.size()) {
        std::fprintf(stderr, "palevo-launcher-e2e: not a port: %s\n", value.c_str());
        return 2;
      }
      options.instance_port = port;
    } else if (arg == "--catalog-url") {
      catalog_url = value;
    } else if (arg == "--api-origin") {
      api_origin = value;
    } else if (arg == "--ca-file") {
      ca_file = value;
    } else if (arg == "--tools") {
      tools = value;
    } else if (arg == "--connect-to") {
      connect_to.push_back(value);
    } else if (arg == "--font-ca-file") {
      font_ca_file = value;
    } else {
      std::fprintf(stderr, "palevo-launcher-e2e: unknown switch %s\n", argv[i - 1]);
      return 2;
    }
  }
  for (; i < argc; ++i) options.args.emplace_back(argv[i]);
  if (places || frames) {
    options.context = [places, frames](const gui::Context& ctx) {
      if (places) {
        gui::access::set_enabled(ctx, true);
        ctx.add_plugin(std::make_shared<e2e_main::Places>());
      }
      if (frames) ctx.add_plugin(std::make_shared<e2e_main::FrameStamps>());
    };
  }
  if (!data.empty() || !cache.empty()) {
    options.folders = [data, cache]() -> std::optional<palevo_launcher_native::paths::Paths> {
      if (data.empty() || cache.empty()) return std::nullopt;
      return palevo_launcher_native::paths::Paths{data, cache};
    };
  }
  if (!font_ca_file.empty()) {
    options.fonts_tab = [font_ca_file] {
      auto catalog = tovrin_font_catalog::catalog::Catalog::global();
      tovrin_font_store::store::StoreOptions store_options;
      store_options.http.ca_file = font_ca_file;
      std::shared_ptr<const tovrin_font_manager::store::Installer> installer;
      if (auto store = tovrin_font_store::store::FontStore::for_user(catalog->font_env(), std::move(store_options))) {
        store->catalog = catalog;
        installer = std::make_shared<const tovrin_font_manager::store::SuiteStore>(std::move(*store));
      } else {
        installer = std::make_shared<const tovrin_font_manager::store::NoStore>();
      }
      return palevo_launcher_ui::fonts::FontsTab(std::move(catalog), std::move(installer));
    };
  }
  options.backend = [=](palevo_launcher_native::backend::Settings& s) {
    if (mac) s.platform = {palevo_launcher_core::platform::Os::MacOs, palevo_launcher_core::platform::Arch::Arm64};
    if (!catalog_url.empty()) {
      s.catalog_url = catalog_url;
      s.catalog_site = catalog_url.substr(0, catalog_url.rfind('/') + 1);
    }
    palevo_launcher_native::http::Options http;
    if (!ca_file.empty()) http.ca_file = ca_file;
    http.connect_to = connect_to;
    if (!tools.empty()) {
      s.tools = tovrin_tool_paths::ToolPaths::standins(tools);
      http.tools = s.tools;
    }
    if (!ca_file.empty() || !connect_to.empty()) {
      // The launcher's own update downloads from the test's sites too.
      s.self_update.update = [ca_file, connect_to](const auto& install, const auto& release, std::string_view repo,
                                                   auto platform, const auto& folders, const auto& tools,
                                                   const auto& stop, const auto& progress, const auto& ready) {
        palevo_launcher_native::self_update::Settings settings;
        if (!ca_file.empty()) settings.http.ca_file = ca_file;
        settings.http.connect_to = connect_to;
        settings.tools = tools;
        return palevo_launcher_native::self_update::update(install, release, repo, platform.os, platform.arch, folders,
                                                           stop, progress, ready, settings);
      };
    }
    s.client = palevo_launcher_native::http::Http::create(std::move(http));
    if (!api_origin.empty()) {
      s.code_host = palevo_launcher_native::github_api::Api::create(*s.client, {.origin = api_origin});
      // The release pages come from the test's origin too: nothing reaches the real code host.
      s.source = std::make_shared<palevo_launcher_native::source::GitHubSource>(
          *s.code_host, s.paths.cache / "releases.json",
          palevo_launcher_native::source::Endpoints{api_origin, api_origin});
    }
  };
  return palevo_launcher_app::run(std::move(options));
}
