// A column of apps' action strips in a real window, for end-to-end tests and for looking at: the
// apps come from a JSON scenario over a scripted back end, and every command the window sends is
// printed as one JSON line. The buttons' places are printed once, so a test can click them.
//
//   palevo_launcher_page_harness SCENARIO.json [--screenshot OUT.png | --atspi]
//
// With --atspi the accessibility tree also goes to the desktop's accessibility bus.
//
// Scenario: {"platform": "macos" | null, "installs": true, "view": "strips" | "table",
//            "apps": [{"id", "installed", "latest", "failed", "pin", "downloadable", "check_failed",
//                      "pinned", "downloading": [done, total], "paused": [done, total], "published": seconds}],
//            "picker": "lumetto", "list": ["v2.0.1", ...]}
//
// Nightly-channel scenario: {"apps": [], "developer": [{"id", "installed", "latest", "downloadable",
//            "check_failed"}], "consent": true, "enabled": false}: the channel switch, the developer-builds page over a
//            fake nightly back end (an install it is sent starts a download at 1.5 MB of 50 MB, a removal
//            it is sent ends with its sentence), the window's per-frame logic and toasts, the footer's
//            "Check details" and the confirmations. Commands for the nightly back end print
//            with "channel": "developer"; the focused control and every label print once too.
//
// Chrome scenario: {"apps": [], "chrome": {"bar": "custom" | "inset" | "native", "theme": "light" | "dark",
//            "developer": false, "developer_page": false, "open_bell": false, "size": [w, h]}, "notices": [{"id",
//            "title", "body", "link", "published"}], "checked_ago": seconds, "next_check_in": seconds}: the window's
//            header and footer in their panels. Prints the live regions ({"live", "how", "expanded"}), the focused
//            control and the window's place ({"window": [x, y, w, h], "maximized"}) whenever they change.
// A dialog over the page: {"dialog": {"kind": "install" | "replace" | "uninstall" | "versions" |
//            "go-back-fallback" | "unlock-version" | "launch-flags" | "notes" | "settings" | "launcher-update" |
//            "developer-consent" | "developer-uninstall" | "alert" | "record-alert", "app": id, "text": payload
//            text (the pinned version of "unlock-version"), "installed", "chosen", "fallback", and an alert's
//            "title", "body", "link"}}, and {"alert": {"title", "body", "link"}}; the open dialog's kind prints
//            whenever it changes ({"dialog": kind or null}).
//
// The table view also prints the app whose details a row's click asked for ({"details": id}) and
// the listed order whenever it changes ({"order": [ids]}); a click on a column title sorts as the
// apps page does.
//
// Details drawer: {"view": "table", "drawer": true, "pictures": ["a.jpg", null, ...], "apps": [{..., "notes": "…"}]}:
// the table with the details drawer over it and the window's per-frame logic; the back end answers
// a picture request with the files in the order of the app's pictures (null: a failed download).
// The drawer's state prints as {"drawer": {"shown", "picture", "lightbox", "slid"}} ("slid": how
// far the sheet has slid in, 0 to 1); images, links and labels print once with their places.
// The whole window: {"apps": [ids], "window": {"bar", "theme", "view": "cards" | "table", "size": [w, h],
//            "installed": n, "toasts": [[text, "info" | "error", app name]], "launcher": version, "self_update": true,
//            "job": [done, total], "page": "apps" | "fonts", "dialog": {as above, "on_key": true},
//            "found": {"app", "list": [tags], "latest": tag}}:
//            `LauncherUi::ui` as the shell calls it, the dialog open from the start or, with "on_key", from
//            the first F9. Prints the commands sent, the window commands ({"window_command": "BeginResize",
//            "direction"}) and the toasts, dialog, banner, pins and page whenever they change
//            ({"state": ...}); a button's line holds its size too ("w", "h"), a combo box's its text
//            ({"combo": name, "value"}), and an open dialog's node prints its box ({"dialog_box": name, "x",
//            "y", "w", "h"}). With "found", the app (installed at the list's first tag) has its list
//            arrive first, then a check that found "latest" and the install of it.
// The whole apps page ("view": "cards" or "page-table"): the toolbar and the page as the window's
// central area draws them, with "hidden": [ids], "checking": true, "batch": true, "theme": "dark"
// and "size": [width, height]. Besides the order and the details it prints the settings text
// whenever it changes ({"settings": text}). With "idle": true the harness asks for no frames of
// its own and prints each frame it draws ({"frame": n}).
//
// Every scenario prints the rest lines of support/frame_report.hpp after a frame's places: the
// input the window has taken and its size and state, once what it set moving has stopped.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <unordered_map>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include <gui/access_tree.hpp>
#include <gui/context_state.hpp>
#include <gui/output.hpp>
#include <gui/plugin.hpp>
#include <gui/png.hpp>
#include <gui/ui.hpp>
#include <gui/widgets.hpp>
#include <gui_atspi/bridge.hpp>
#include <gui_atspi/plugin.hpp>
#include <gui_sdl/runner.hpp>
#include <nlohmann/json.hpp>
#include <palevo_launcher_ui/app.hpp>
#include <palevo_launcher_ui/settings_record.hpp>
#include <palevo_launcher_ui/theme.hpp>
#include <gui/containers.hpp>
#include <gui/text.hpp>

#include <palevo_launcher_ui/nightly.hpp>
#include <palevo_launcher_ui/build_settings.hpp>
#include <palevo_launcher_core/details.hpp>
#include <iterator>

#include "support/settings_hand.hpp"
#include "app_actions/primary.hpp"
#include "app_fixture.hpp"
#include "chrome/bell.hpp"
#include "dialogs/alert.hpp"
#include "nightly/switch.hpp"
#include "support/fake_backend.hpp"
#include "support/fake_host.hpp"
#include "support/frame_report.hpp"
#include "support/release_kit.hpp"
#include "versions/picker.hpp"
#include "models/views.hpp"
#include "window/rooms.hpp"

namespace page_harness {

using launcher_ui_support::settings_of;

namespace {

namespace core = palevo_launcher_core;
namespace cmd = core::protocol::commands;
namespace versions = palevo_launcher_ui::versions;
namespace app_actions = palevo_launcher_ui::app_actions;
using nlohmann::json;

constexpr float STRIP_WIDTH = 320.0F;

json command_json(const core::protocol::Command& c) {
  return std::visit(
      [](const auto& x) -> json {
        using C = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<C, cmd::Install>) return {{"command", "Install"}, {"app", x.app}};
        if constexpr (std::is_same_v<C, cmd::Launch>) return {{"command", "Launch"}, {"app", x.app}, {"args", x.args}};
        if constexpr (std::is_same_v<C, cmd::InstallVersion>) {
          return {{"command", "InstallVersion"}, {"app", x.app}, {"tag", x.tag}};
        }
        if constexpr (std::is_same_v<C, cmd::Check>) return {{"command", "Check"}, {"forced", x.forced}};
        if constexpr (std::is_same_v<C, cmd::DetectAll>) return {{"command", "DetectAll"}};
        if constexpr (std::is_same_v<C, cmd::ListReleases>) return {{"command", "ListReleases"}, {"app", x.app}};
        if constexpr (std::is_same_v<C, cmd::Configure>) return {{"command", "Configure"}};
        if constexpr (std::is_same_v<C, cmd::SetDownloadOrder>) return {{"command", "SetDownloadOrder"}, {"apps", x.apps}};
        if constexpr (std::is_same_v<C, cmd::Uninstall>) return {{"command", "Uninstall"}, {"app", x.app}};
        if constexpr (std::is_same_v<C, cmd::Reveal>) return {{"command", "Reveal"}, {"app", x.app}};
        if constexpr (std::is_same_v<C, cmd::InstallDeveloperBuild>) {
          return {{"command", "InstallDeveloperBuild"}, {"app", x.app}, {"tag", x.release.tag}};
        }
        if constexpr (std::is_same_v<C, cmd::Pause>) return {{"command", "Pause"}, {"app", x.app}};
        if constexpr (std::is_same_v<C, cmd::Cancel>) return {{"command", "Cancel"}, {"app", x.app}};
        if constexpr (std::is_same_v<C, cmd::FetchScreenshots>) return {{"command", "FetchScreenshots"}, {"app", x.app}};
        return {{"command", "Other"}};
      },
      c);
}

core::release::Release mac_release(const std::string& app, const std::string& tag) {
  std::string version = tag.starts_with('v') ? tag.substr(1) : tag;
  return launcher_ui_support::release_of(tag, {{launcher_ui_support::mac_dmg(app, version), 104'857'600}});
}

// The scenario's dialog over `w`: a `Dialog` of its kind, or the alert put where the frame finds
// it ("alert" an announcement's, "record-alert" the back end's own about the install record), which
// opens it itself; none for a kind the harness does not know.
std::optional<palevo_launcher_ui::app::Dialog> dialog_of(const json& d, palevo_launcher_ui::app::LauncherUi& w) {
  using palevo_launcher_ui::app::Dialog;
  const std::string kind = d.value("kind", "");
  const std::string app = d.value("app", "");
  const std::string text = d.value("text", "");
  if (kind == "install") return Dialog{Dialog::Install{app, text}};
  if (kind == "replace") return Dialog{Dialog::Replace{app, text}};
  if (kind == "uninstall") return Dialog{Dialog::Uninstall{app}};
  if (kind == "versions") return Dialog{Dialog::Version{app}};
  if (kind == "notes") return Dialog{Dialog::Notes{app}};
  if (kind == "launch-flags") return Dialog{Dialog::LaunchFlags{app, text}};
  if (kind == "unlock-version") {
    settings_of(w).versions.insert_or_assign(app, core::protocol::Pinned{text});
    return Dialog{Dialog::UnlockVersion{app, text}};
  }
  if (kind == "go-back-fallback") {
    return Dialog{
        Dialog::GoBackFallback{app, d.value("installed", ""), d.value("chosen", ""), d.value("fallback", "")}};
  }
  if (kind == "settings") return Dialog{Dialog::Settings{}};
  if (kind == "launcher-update") {
    return Dialog{Dialog::LauncherUpdate{
        launcher_ui_support::release_of("v9.0.0", {{"palevo-launcher-9.0.0-macos-aarch64.dmg", 3'221'225'472}})}};
  }
  if (kind == "developer-consent") return Dialog{Dialog::DeveloperConsent{}};
  if (kind == "developer-uninstall") return Dialog{Dialog::DeveloperUninstall{app}};
  core::notices::Notice n;
  n.title = d.value("title", "");
  n.body = d.value("body", "");
  if (d.contains("link")) n.link = d["link"].get<std::string>();
  if (kind == "record-alert") {
    n.id = std::string(palevo_launcher_ui::dialogs::RECORD_ALERT_ID);
    w.record_alert = std::move(n);
  } else if (kind == "alert") {
    n.id = "alert:harness";
    w.alerts.push_back(std::move(n));
  }
  return std::nullopt;
}

// The buttons and text fields as assistive technology sees them, each place printed once: their
// places are the click targets. After a frame's places, its rest line (support/frame_report.hpp).
class Places final : public gui::Plugin {
 public:
  explicit Places(bool labels) : labels_(labels) {}
  std::string_view debug_name() const override { return "button places"; }
  void input_hook(const gui::Context& ctx, gui::RawInput& input) override { report_.input(ctx, input); }
  void on_begin_pass(const gui::Context& ctx) override { report_.begun(ctx); }
  void output_hook(const gui::Context& ctx, gui::FullOutput& output) override {
    bool printed = false;
    const auto print = [&](const std::string& line) {
      std::printf("%s\n", line.c_str());
      printed = true;
    };
    if (const auto& update = output.platform_output.accessibility_update) {
      for (const auto& [id, node] : update->nodes) {
        const bool image = node.role == gui::access::Role::Image || node.role == gui::access::Role::Link;
        const bool field = node.role == gui::access::Role::TextInput || node.role == gui::access::Role::SearchInput;
        const bool combo = labels_ && node.role == gui::access::Role::ComboBox;
        if ((node.role == gui::access::Role::Button || field || combo || (labels_ && image)) && (node.label || combo) &&
            node.bounds) {
          const gui::Rect r = *node.bounds;
          const char* kind = node.role == gui::access::Role::Button ? "button"
                             : field                                ? "field"
                             : combo                                ? "combo"
                             : node.role == gui::access::Role::Link ? "link"
                                                                    : "image";
          json place{{kind, node.label.value_or("")}, {"x", r.center().x}, {"y", r.center().y}};
          if (combo && node.value) place["value"] = *node.value;
          if (labels_) {
            place["w"] = r.width();
            place["h"] = r.height();
          }
          std::string line = place.dump();
          // Printed again whenever the control moves, back to an earlier place too: a control's last
          // line is where it is now.
          if (auto& last = placed_[id.value]; last != line) {
            last = line;
            print(line);
          }
        } else if (labels_ && node.label && !node.label->empty()) {
          std::string line = json{{"label", *node.label}}.dump();
          if (printed_.insert(line).second) print(line);
        }
        if (labels_ && node.role == gui::access::Role::Dialog && node.bounds) {
          const gui::Rect r = *node.bounds;
          std::string line = json{
              {"dialog_box", node.label.value_or("")},
              {"x", r.min.x},
              {"y", r.min.y},
              {"w", r.width()},
              {"h", r.height()}}.dump();
          if (auto& last = placed_[id.value]; last != line) {
            last = line;
            print(line);
          }
        }
        if (node.live && node.label) {
          const char* how = *node.live == gui::access::Live::Assertive ? "assertive"
                            : *node.live == gui::access::Live::Polite  ? "polite"
                                                                       : "off";
          json line{{"live", *node.label}, {"how", how}};
          if (node.expanded) line["expanded"] = *node.expanded;
          std::string text = line.dump();
          if (printed_.insert(text).second) print(text);
        }
        if (labels_ && id == update->focus && node.label && focus_ != *node.label) {
          focus_ = *node.label;
          print(json{{"focus", focus_}}.dump());
        }
      }
    }
    if (const auto rest = report_.rest_line(output, ctx.cumulative_frame_nr_for(gui::ViewportId::ROOT), printed)) {
      std::printf("%s\n", rest->c_str());
    }
    std::fflush(stdout);
  }

 private:
  std::set<std::string> printed_;
  std::unordered_map<std::uint64_t, std::string> placed_;  // by node id
  std::string focus_;
  bool labels_ = false;
  launcher_ui_support::FrameReport report_;
};


class Harness final : public gui_sdl::App {
 public:
  Harness(const json& scenario, std::optional<std::string> screenshot, const gui::Context& ctx)
      : script_(std::make_shared<launcher_ui_support::Script>()), screenshot_(screenshot), screenshot_path_(screenshot) {
    if (scenario.contains("platform") && scenario["platform"].is_null()) script_->platform.reset();
    script_->capabilities.installs = scenario.value("installs", true);
    window_ = std::make_unique<palevo_launcher_ui::app::LauncherUi>(
        ctx, std::make_unique<launcher_ui_support::FakeBackend>(script_), palevo_launcher_ui::settings::Settings{});
    std::vector<palevo_launcher_ui::model::AppEntry> kept;
    for (const json& a : scenario.at("apps")) {
      const std::string id = a.at("id");
      auto* found = window_->entry(id);
      if (found == nullptr) continue;
      palevo_launcher_ui::model::AppEntry e = *found;
      e.detected = true;
      if (a.contains("installed")) {
        core::status::Installed copy;
        copy.location = "/Applications/" + std::string(e.app->name) + ".app";
        copy.version = core::version::parse(a["installed"].get<std::string>());
        e.installed = copy;
      }
      if (a.contains("latest")) {
        auto release = mac_release(id, a["latest"]);
        if (a.contains("published")) release.published_at = a["published"].get<std::int64_t>();
        release.notes = a.value("notes", std::string());
        e.latest = launcher_ui_support::latest_of(std::move(release));
      }
      if (a.value("check_failed", false)) e.latest = core::protocol::LatestRelease{core::protocol::LatestRelease::Failed{"offline"}};
      if (a.value("none_published", false)) e.latest = core::protocol::LatestRelease{core::protocol::LatestRelease::NoRelease{}};
      if (a.contains("downloadable")) e.downloadable = a["downloadable"].get<bool>();
      e.failed = a.value("failed", false);
      if (a.contains("downloading")) {
        e.job = core::protocol::JobPhase{core::protocol::JobPhase::Downloading{a["downloading"][0], a["downloading"][1]}};
      }
      if (a.contains("paused")) e.paused = palevo_launcher_ui::model::Paused{a["paused"][0], a["paused"][1]};
      if (a.value("pinned", false)) settings_of(*window_).pinned.push_back(id);
      if (a.contains("pin")) settings_of(*window_).versions.insert_or_assign(id, core::protocol::Pinned{a["pin"]});
      kept.push_back(std::move(e));
    }
    window_->entries = std::move(kept);
    const std::string view = scenario.value("view", "strips");
    table_ = view == "table";
    idle_ = scenario.value("idle", false);
    page_ = view == "cards" || view == "page-table";
    drawer_ = scenario.value("drawer", false);
    for (const json& file : scenario.value("pictures", json::array())) {
      pictures_.push_back(file.is_null() ? std::nullopt : std::optional<std::string>(file.get<std::string>()));
    }
    if (table_ || view == "page-table") settings_of(*window_).view = palevo_launcher_ui::settings::ViewMode::Table;
    for (const json& id : scenario.value("hidden", json::array()))
      settings_of(*window_).hidden.insert(id.get<std::string>());
    window_->check_running = scenario.value("checking", false);
    settings_of(*window_).batch_updates = scenario.value("batch", false);
    if (scenario.contains("dialog")) dialog_from(scenario["dialog"]);
    if (scenario.contains("alert")) {
      json alert = scenario["alert"];
      alert["kind"] = "alert";
      dialog_of(alert, *window_);
    }
    if (scenario.contains("picker")) {
      picker_ = scenario["picker"].get<std::string>();
      std::vector<core::release::Release> list;
      for (const json& tag : scenario.value("list", json::array())) list.push_back(mac_release(picker_, tag));
      window_->versions.insert_or_assign(picker_, std::move(list));
    }
  }

  void ui(const gui::Context& ctx, gui_sdl::Frame& frame) override {
    if (screenshot_ && shot_requested_) {
      if (auto image = frame.take_screenshot()) {
        shot_requested_ = false;
        if (auto written = gui::png::write_file(*screenshot_, *image); !written) std::fprintf(stderr, "%s\n", written.error().c_str());
        screenshot_.reset();
      }
    }
    window_->begin_actions_frame(++frame_nr_);
    if (drawer_) window_->logic(ctx, host_);
    const gui::Rect screen = ctx.input([](const gui::InputState& in) { return in.screen_rect; });
    gui::UiBuilder b;
    b.max_rect = screen;
    gui::Ui ui(ctx, gui::LayerId{gui::Order::Middle, gui::Id::make("page")}, gui::Id::make("page"), std::move(b));
    const auto p = palevo_launcher_ui::theme::palette(ctx);
    ui.painter().rect_filled(screen, {}, p.canvas);
    if (page_) {
      page(ui);
    } else if (table_) {
      table(ui);
    } else {
      strips(ui);
    }
    if (drawer_) drawer(ctx);
    // As the window's frame does: a dialog the page opened shows in this pass, and a pass that
    // changed what the window draws asks for the next frame.
    window_->flush_actions();
    window_->dialogs(ctx, host_);
    window_->flush_actions();
    window_->end_pass(ctx);
    const json open = window_->dialog ? json(window_->dialog->kind_word()) : json(nullptr);
    if (open != shown_dialog_) {
      shown_dialog_ = open;
      std::printf("%s\n", json{{"dialog", open}}.dump().c_str());
    }
    for (; printed_ < script_->sent.size(); ++printed_) std::printf("%s\n", command_json(script_->sent[printed_]).dump().c_str());
    std::fflush(stdout);
    // The first shot a few frames in, another on F12 (say with a popup open).
    if (screenshot_path_ && ctx.input([](const gui::InputState& in) { return in.key_pressed(gui::Key::F12); })) {
      screenshot_ = *screenshot_path_ + "." + std::to_string(++shots_) + ".png";
      shot_requested_ = false;
    }
    if (screenshot_ && !shot_requested_ && frame_nr_ >= 3) {
      frame.request_screenshot();
      shot_requested_ = true;
    }
    if (idle_) {
      std::printf("%s\n", json{{"frame", frame_nr_}}.dump().c_str());
      std::fflush(stdout);
      return;
    }
    // Frames go on at a steady pace for the scripted back end's answers; a frame at once is asked
    // only by what moves, which the rest lines tell.
    ctx.request_repaint_after(std::chrono::milliseconds(50));
  }
  std::array<float, 4> clear_color() const override { return {0.95F, 0.95F, 0.93F, 1.0F}; }

 private:
  void dialog_from(const json& d) {
    const std::string app = d.value("app", "");
    if (auto dialog = dialog_of(d, *window_)) window_->dialog = std::move(*dialog);
    if (d.contains("notes")) {
      for (auto& e : window_->entries) {
        if (e.app->id != app) continue;
        const auto* found = e.latest ? std::get_if<core::protocol::LatestRelease::Found>(&e.latest->value) : nullptr;
        if (found != nullptr) {
          auto release = found->release;
          release.notes = d["notes"].get<std::string>();
          e.latest = launcher_ui_support::latest_of(std::move(release));
        }
      }
    }
  }

  // The table in its frame, as the apps page draws it.
  void table(gui::Ui& ui) {
    const auto p = palevo_launcher_ui::theme::palette(ui.ctx());
    const std::vector<std::string> ids =
        palevo_launcher_ui::app::visible_ids(window_->apps(), settings_of(*window_), window_->view());
    if (ids != order_) {
      order_ = ids;
      std::printf("%s\n", json{{"order", ids}}.dump().c_str());
    }
    const float slot = 34.0F + ui.spacing().item_spacing.x;
    palevo_launcher_ui::apps_page::TableFrame frame;
    frame.tagline_line = gui::layout(ui.ctx(), gui::LayoutJob::single_line("", gui::FontId::proportional(12), {}))->rect.height();
    frame.name_line = gui::layout(ui.ctx(), gui::LayoutJob::single_line("", {16, palevo_launcher_ui::theme::family("display")}, {}))
                          ->rect.height();
    frame.left = ui.max_rect().min.x;
    frame.right = ui.max_rect().max.x;
    frame.clip = ui.clip_rect();
    frame.now = script_->now;
    frame.slot = slot;
    const auto& pinned = settings_of(*window_).pinned;
    frame.pin_gap = !ids.empty() && std::ranges::find(pinned, ids.front()) != pinned.end() ? slot : 0.0F;
    std::optional<palevo_launcher_ui::settings::SortKey> clicked;
    ui.add_space(16);
    gui::Frame table_frame;
    table_frame.fill = p.canvas;
    table_frame.stroke = {1.0F, p.line};
    table_frame.inner_margin = gui::Margin{16, 16, 0, 0};
    table_frame.show(ui, [&](gui::Ui& inner) {
      clicked =
          window_->rooms().apps.table.ui(inner, window_->records(), settings_of(*window_), *window_, ids, p, frame);
    });
    if (clicked) {
      auto& s = settings_of(*window_);
      if (s.sort == *clicked) {
        s.sort_descending = !s.sort_descending;
      } else {
        s.sort = *clicked;
        s.sort_descending = palevo_launcher_ui::views::sorts_descending_by_nature(*clicked);
      }
    }
    if (window_->details_app != details_) {
      details_ = window_->details_app;
      if (details_) std::printf("%s\n", json{{"details", *details_}}.dump().c_str());
    }
  }

  // The drawer over the page; a picture request is answered from the scenario's files.
  void drawer(const gui::Context& ctx) {
    window_->rooms().details.show(ctx, window_->records(), settings_of(*window_), *window_);
    for (; answered_ < script_->sent.size(); ++answered_) {
      const auto* fetch = std::get_if<cmd::FetchScreenshots>(&script_->sent[answered_]);
      const auto* details = fetch != nullptr ? core::details::AppDetails::by_id(fetch->app) : nullptr;
      if (details == nullptr) continue;
      std::vector<core::protocol::Event> events;
      for (std::size_t i = 0; i < details->shots.size(); ++i) {
        std::expected<std::vector<std::uint8_t>, std::string> result = std::unexpected(std::string("HTTP 404 from the picture host"));
        if (i < pictures_.size() && pictures_[i]) {
          std::ifstream in(*pictures_[i], std::ios::binary);
          result = std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
        }
        events.push_back(core::protocol::events::Screenshot{std::move(result), fetch->app, std::string(details->shots[i].key)});
      }
      script_->polls.push_back(std::move(events));
    }
    const json state{{"shown", window_->rooms().details.details_shown ? json(*window_->rooms().details.details_shown)
                                                                      : json(nullptr)},
                     {"picture", window_->rooms().details.picture_index},
                     {"lightbox", window_->rooms().details.lightbox_open},
                     {"slid", std::round(window_->rooms().details.slid * 100.0F) / 100.0F}};
    if (state != drawer_state_) {
      drawer_state_ = state;
      std::printf("%s\n", json{{"drawer", state}}.dump().c_str());
    }
  }

  // The toolbar and the page as the window's central area draws them.
  void page(gui::Ui& ui) {
    window_->central_area(ui, false);
    const std::vector<std::string> ids =
        palevo_launcher_ui::app::visible_ids(window_->apps(), settings_of(*window_), window_->view());
    if (ids != order_) {
      order_ = ids;
      std::printf("%s\n", json{{"order", ids}}.dump().c_str());
    }
    if (window_->details_app != details_) {
      details_ = window_->details_app;
      if (details_) std::printf("%s\n", json{{"details", *details_}}.dump().c_str());
    }
    if (auto text = palevo_launcher_ui::settings::encode(settings_of(*window_)); text && *text != settings_) {
      settings_ = *text;
      std::printf("%s\n", json{{"settings", settings_}}.dump().c_str());
    }
  }

  void strips(gui::Ui& ui) {
    std::vector<std::pair<std::string, gui::Rect>> places;
    ui.add_space(16);
    for (const auto& e : window_->entries) {
      ui.horizontal([&](gui::Ui& row) {
        row.add_space(16);
        row.allocate_ui_with_layout({130, 34}, gui::Layout::left_to_right(gui::Align::Center), [&](gui::Ui& name) {
          name.label(std::string(e.app->name));
          versions::version_lock(name, settings_of(*window_), *window_, e.app->id);
        });
        const auto status = e.status(window_->os, window_->arch, window_->installs());
        app_actions::primary_button(row, window_->records(), e, e.app->id, status, STRIP_WIDTH,
                                    palevo_launcher_ui::views::ActionsPlace::Card);
      });
      ui.add_space(10);
    }
    if (!picker_.empty()) {
      if (const auto* record = core::catalog::builtin_app(picker_)) {
        ui.horizontal([&](gui::Ui& row) {
          row.add_space(16);
          const gui::Id caption = row.label("VERSION").id();
          versions::version_combo(row, *window_, settings_of(*window_), *window_, *window_, picker_, *record, caption,
                                  440);
        });
      }
    }
  }

  std::shared_ptr<launcher_ui_support::Script> script_;
  std::unique_ptr<palevo_launcher_ui::app::LauncherUi> window_;
  std::optional<std::string> screenshot_;
  std::optional<std::string> screenshot_path_;
  int shots_ = 0;
  std::string picker_;
  std::uint64_t frame_nr_ = 0;
  std::size_t printed_ = 0;
  bool shot_requested_ = false;
  bool table_ = false;
  bool page_ = false;
  bool idle_ = false;
  std::string settings_;
  std::vector<std::string> order_;
  std::optional<std::string> details_;
  bool drawer_ = false;
  std::vector<std::optional<std::string>> pictures_;
  std::size_t answered_ = 0;
  json drawer_state_;
  launcher_ui_support::FakeHost host_;
  json shown_dialog_;
};

// The nightly channel: a header with the switch, the page or an opener of the consent, a footer
// with "Check details", and the overlays, over a fake nightly back end.
class NightlyHarness final : public gui_sdl::App {
 public:
  NightlyHarness(const json& scenario, std::optional<std::string> screenshot, const gui::Context& ctx)
      : main_(std::make_shared<launcher_ui_support::Script>()),
        developer_(std::make_shared<launcher_ui_support::Script>()),
        screenshot_(std::move(screenshot)) {
    main_->developer = developer_;
    window_ = std::make_unique<palevo_launcher_ui::app::LauncherUi>(
        ctx, std::make_unique<launcher_ui_support::FakeBackend>(main_), palevo_launcher_ui::settings::Settings{});
    auto& n = window_->nightly;
    for (const json& a : scenario.at("developer")) {
      const std::string id = a.at("id");
      for (auto& e : n.entries) {
        if (e.app->id != id) continue;
        core::protocol::NightlyStatus status;
        status.last_attempt = developer_->now - 60;
        if (a.contains("installed")) {
          core::status::Installed copy;
          copy.location = "/Applications/" + std::string(e.app->name) + " Nightly.app";
          copy.version = core::version::parse(a["installed"].get<std::string>());
          e.installed = copy;
        }
        if (a.contains("latest")) e.latest = launcher_ui_support::latest_of(mac_release(id, a["latest"]));
        if (a.contains("downloadable")) e.downloadable = a["downloadable"].get<bool>();
        if (a.value("check_failed", false)) {
          e.latest = core::protocol::LatestRelease{core::protocol::LatestRelease::Failed{"offline"}};
          status.problem = "the build listing couldn't be read";
        } else {
          status.last_verified = developer_->now - 60;
        }
        n.statuses[id] = status;
      }
    }
    settings_of(*window_).nightly_enabled = scenario.value("enabled", false);
    n.channel = window_->settings().nightly_enabled;
    if (scenario.value("consent", false))
      window_->dialog = palevo_launcher_ui::app::Dialog{palevo_launcher_ui::app::Dialog::DeveloperConsent{}};
  }

  void ui(const gui::Context& ctx, gui_sdl::Frame& frame) override {
    if (screenshot_ && shot_requested_) {
      if (auto image = frame.take_screenshot()) {
        shot_requested_ = false;
        (void)gui::png::write_file(*screenshot_, *image);
        screenshot_.reset();
      }
    }
    window_->begin_actions_frame(++frame_nr_);
    // The nightly back end reports a download as soon as it is asked to install, and a removal
    // as done.
    for (; seen_ < developer_->sent.size(); ++seen_) {
      if (const auto* install = std::get_if<cmd::InstallDeveloperBuild>(&developer_->sent[seen_])) {
        for (auto& e : window_->nightly.entries)
          if (e.app->id == install->app) e.job = core::protocol::JobPhase{core::protocol::JobPhase::Downloading{1'500'000, 52'428'800}};
      } else if (const auto* removal = std::get_if<cmd::Uninstall>(&developer_->sent[seen_])) {
        for (const auto& e : window_->nightly.entries)
          if (e.app->id == removal->app)
            developer_->polls.push_back({core::protocol::events::DeveloperBuildFinished{
                std::string(e.app->name) + " was removed; its nightly profile was kept", removal->app,
                core::protocol::NightlyJob::Uninstall}});
      }
    }
    window_->logic(ctx, host_);
    // As the window's frame does: the dialogs hand focus back to where it was as the frame began.
    if (!gui::popup::any_open(ctx)) window_->focus_returns.frame_start = ctx.focused();
    const gui::Rect screen = ctx.input([](const gui::InputState& in) { return in.screen_rect; });
    const auto p = palevo_launcher_ui::theme::palette(ctx);
    gui::UiBuilder b;
    b.max_rect = screen;
    gui::Ui ui(ctx, gui::LayerId{gui::Order::Middle, gui::Id::make("page")}, gui::Id::make("page"), std::move(b));
    ui.painter().rect_filled(screen, {}, p.canvas);
    auto& n = window_->nightly;
    // Header: the switch, focused once after developer builds were turned on.
    ui.horizontal([&](gui::Ui& header) {
      header.add_space(16);
      const gui::Response sw = palevo_launcher_ui::nightly::channel_switch(header, n.channel, "Stable", "Developer Builds", p);
      if (std::exchange(n.focus_switch, false)) sw.request_focus();
      if (!window_->settings().nightly_enabled) {
        const gui::Response open = header.button("Developer builds\u2026");
        gui::access::with_node(ctx, open.id(), [](gui::access::Node& node) {
          node.role = gui::access::Role::Button;
          node.label = "Developer builds\u2026";
        });
        if (open.clicked())
          window_->queues().open(palevo_launcher_ui::app::Dialog{palevo_launcher_ui::app::Dialog::DeveloperConsent{}});
      }
    });
    // Body and footer.
    gui::UiBuilder body_builder;
    body_builder.max_rect = gui::Rect{{screen.min.x + 20, screen.min.y + 52}, {screen.max.x - 20, screen.max.y - 40}};
    gui::Ui body = ui.new_child(std::move(body_builder));
    if (n.channel) window_->rooms().nightly_page.ui(body, *window_, settings_of(*window_), *window_, window_->nightly);
    gui::UiBuilder footer_builder;
    footer_builder.max_rect = gui::Rect{{screen.min.x + 20, screen.max.y - 34}, screen.max};
    footer_builder.layout = gui::Layout::left_to_right(gui::Align::Center);
    gui::Ui footer = ui.new_child(std::move(footer_builder));
    std::optional<gui::Response> trigger;
    const bool attention = std::any_of(n.statuses.begin(), n.statuses.end(), [](const auto& s) { return s.second.problem.has_value(); });
    if (n.channel && attention) trigger = palevo_launcher_ui::nightly::check_details_trigger(footer);
    window_->rooms().nightly_overlays.check_details_popup(ctx, settings_of(*window_), *window_, *window_,
                                                          window_->nightly, trigger ? &*trigger : nullptr,
                                                          window_->rooms().header.bell.panel_open);
    // As the window's frame does: a dialog the page opened shows in this pass, and a pass that
    // changed what the window draws asks for the next frame.
    window_->flush_actions();
    window_->dialogs(ctx, host_);
    window_->flush_actions();
    window_->end_pass(ctx);
    window_->rooms().toasts.show(ctx, *window_, *window_);

    const json state{
        {"nightly_enabled", window_->settings().nightly_enabled},
        {"channel", n.channel},
        {"consent_shown", window_->dialog && std::holds_alternative<palevo_launcher_ui::app::Dialog::DeveloperConsent>(
                                                 window_->dialog->value)},
        {"dialog", window_->dialog.has_value()}};
    if (state != last_state_) {
      std::printf("%s\n", json{{"state", state}}.dump().c_str());
      last_state_ = state;
    }
    for (; printed_ < developer_->sent.size(); ++printed_) {
      json line = command_json(developer_->sent[printed_]);
      line["channel"] = "developer";
      std::printf("%s\n", line.dump().c_str());
    }
    std::fflush(stdout);
    if (screenshot_ && !shot_requested_ && frame_nr_ >= 3) {
      frame.request_screenshot();
      shot_requested_ = true;
    }
    ctx.request_repaint_after(std::chrono::milliseconds(50));
  }
  std::array<float, 4> clear_color() const override { return {0.95F, 0.95F, 0.93F, 1.0F}; }

 private:
  std::shared_ptr<launcher_ui_support::Script> main_;
  std::shared_ptr<launcher_ui_support::Script> developer_;
  std::unique_ptr<palevo_launcher_ui::app::LauncherUi> window_;
  launcher_ui_support::FakeHost host_;
  std::optional<std::string> screenshot_;
  json last_state_;
  std::uint64_t frame_nr_ = 0;
  std::size_t printed_ = 0;
  std::size_t seen_ = 0;
  bool shot_requested_ = false;
};

// The window's chrome: the header in its top panel and the footer in its bottom one, over the
// announcements of the scenario.
class ChromeHarness final : public gui_sdl::App {
 public:
  ChromeHarness(const json& scenario, std::optional<std::string> screenshot, const gui::Context& ctx)
      : main_(std::make_shared<launcher_ui_support::Script>()), screenshot_(std::move(screenshot)) {
    const json& chrome = scenario.at("chrome");
    const std::string bar = chrome.value("bar", "custom");
    host_.bar = bar == "native" ? palevo_launcher_ui::app::TitleBar::Native
                : bar == "inset" ? palevo_launcher_ui::app::TitleBar::Inset
                                 : palevo_launcher_ui::app::TitleBar::Custom;
    host_.discord = std::string(palevo_launcher_ui::build_settings::DISCORD_WEB_INVITE);
    window_ = std::make_unique<palevo_launcher_ui::app::LauncherUi>(
        ctx, std::make_unique<launcher_ui_support::FakeBackend>(main_), palevo_launcher_ui::settings::Settings{});
    auto& w = *window_;
    for (const json& n : scenario.value("notices", json::array())) {
      core::notices::Notice notice;
      notice.id = n.at("id");
      notice.title = n.value("title", "");
      notice.body = n.value("body", "");
      if (n.contains("link")) notice.link = n["link"].get<std::string>();
      if (n.contains("published")) notice.published = n["published"].get<std::int64_t>();
      w.notices.push_back(std::move(notice));
    }
    if (scenario.contains("checked_ago"))
      settings_of(w).last_check = main_->now - scenario["checked_ago"].get<std::int64_t>();
    if (scenario.contains("next_check_in")) w.next_check = main_->now + scenario["next_check_in"].get<std::int64_t>();
    for (auto& e : w.entries) {
      e.detected = true;
      e.latest = launcher_ui_support::latest_of(mac_release(std::string(e.app->id), "v2.0.1"));
      e.source = core::protocol::Source::CodeHost;
    }
    settings_of(w).nightly_enabled = chrome.value("developer", false);
    // The developer-builds side of the footer, with a problem the back end reported.
    if (chrome.value("developer_page", false)) {
      w.nightly.channel = true;
      w.nightly.last_failure.emplace("lumetto", "the build listing couldn't be read");
    }
    if (chrome.value("open_bell", false)) {
      w.rooms().header.bell.unread_marks =
          palevo_launcher_ui::bell::unread_snapshot(w.notices, settings_of(w), main_->now);
      w.rooms().header.bell.panel_open = true;
    }
  }

  void ui(const gui::Context& ctx, gui_sdl::Frame& frame) override {
    if (screenshot_ && shot_requested_) {
      if (auto image = frame.take_screenshot()) {
        shot_requested_ = false;
        (void)gui::png::write_file(*screenshot_, *image);
        screenshot_.reset();
      }
    }
    window_->begin_actions_frame(++frame_nr_);
    const auto p = palevo_launcher_ui::theme::palette(ctx);
    gui::Frame band;
    band.fill = p.canvas;
    gui::Panel::top("palevo-header").exact_size(48).with_frame(band).show(ctx, [&](gui::Ui& ui) {
      window_->rooms().header.ui(ui, settings_of(*window_), *window_, *window_, *window_, window_->nightly, host_);
    });
    gui::Panel::bottom("palevo-footer")
        .exact_size(34)
        .with_frame(band.with_inner_margin(gui::Margin{20, 12, 0, 0}))
        .show(ctx, [&](gui::Ui& ui) {
          window_->rooms().footer.ui(ui, *window_, settings_of(*window_), *window_, *window_, window_->nightly);
        });
    gui::Frame body;
    body.fill = p.well;
    gui::CentralPanel().with_frame(body).show(ctx, [](gui::Ui&) {});
    // As the window's frame does: a dialog the page opened shows in this pass, and a pass that
    // changed what the window draws asks for the next frame.
    window_->flush_actions();
    window_->dialogs(ctx, host_);
    window_->flush_actions();
    window_->end_pass(ctx);

    const json place = ctx.input([](const gui::InputState& in) -> json {
      const gui::ViewportInfo* v = in.raw.viewport();
      if (v == nullptr || !v->outer_rect) return nullptr;
      const gui::Rect r = *v->outer_rect;
      return {{"window", {r.min.x, r.min.y, r.width(), r.height()}}, {"maximized", v->maximized.value_or(false)}};
    });
    if (!place.is_null() && place != last_place_) {
      std::printf("%s\n", place.dump().c_str());
      last_place_ = place;
    }
    const json state{{"bell_open", window_->rooms().header.bell.panel_open},
                     {"dialog", window_->dialog ? window_->dialog->kind_word() : ""}};
    if (state != last_state_) {
      std::printf("%s\n", json{{"state", state}}.dump().c_str());
      last_state_ = state;
    }
    std::fflush(stdout);
    if (screenshot_ && !shot_requested_ && frame_nr_ >= 3) {
      frame.request_screenshot();
      shot_requested_ = true;
    }
    ctx.request_repaint_after(std::chrono::milliseconds(50));
  }
  std::array<float, 4> clear_color() const override { return {0.95F, 0.95F, 0.93F, 1.0F}; }

 private:
  std::shared_ptr<launcher_ui_support::Script> main_;
  std::unique_ptr<palevo_launcher_ui::app::LauncherUi> window_;
  launcher_ui_support::FakeHost host_;
  std::optional<std::string> screenshot_;
  json last_place_;
  json last_state_;
  std::uint64_t frame_nr_ = 0;
  bool shot_requested_ = false;
};


// The whole window as `LauncherUi::ui` draws it, in the real runner: the scenario's apps (the first
// "installed" of them installed, the rest offered), its toasts and a newer launcher release.
class WindowHarness final : public gui_sdl::App {
 public:
  WindowHarness(const json& scenario, std::optional<std::string> screenshot, const gui::Context& ctx)
      : main_(std::make_shared<launcher_ui_support::Script>()), screenshot_(screenshot), screenshot_path_(screenshot) {
    const json& spec = scenario.at("window");
    const std::string bar = spec.value("bar", "custom");
    host_.bar = bar == "native" ? palevo_launcher_ui::app::TitleBar::Native
                : bar == "inset" ? palevo_launcher_ui::app::TitleBar::Inset
                                 : palevo_launcher_ui::app::TitleBar::Custom;
    main_->capabilities.launcher_updates = spec.value("self_update", true);
    palevo_launcher_ui::settings::Settings stored;
    stored.theme = spec.value("theme", "light") == "dark" ? palevo_launcher_ui::theme::ThemeChoice::Dark
                                                         : palevo_launcher_ui::theme::ThemeChoice::Light;
    stored.view = spec.value("view", "cards") == "table" ? palevo_launcher_ui::settings::ViewMode::Table
                                                        : palevo_launcher_ui::settings::ViewMode::Grid;
    window_ = std::make_unique<palevo_launcher_ui::app::LauncherUi>(
        ctx, std::make_unique<launcher_ui_support::FakeBackend>(main_), std::move(stored));
    auto& w = *window_;
    std::vector<std::string> ids;
    for (const json& id : scenario.at("apps")) ids.push_back(id.get<std::string>());
    if (!ids.empty()) {
      std::erase_if(w.entries, [&](const auto& e) { return std::ranges::find(ids, e.app->id) == ids.end(); });
    }
    const std::size_t installed = spec.value("installed", std::size_t{2});
    for (std::size_t i = 0; i < w.entries.size(); ++i) {
      auto& e = w.entries[i];
      e.detected = true;
      e.latest = launcher_ui_support::latest_of(mac_release(std::string(e.app->id), "v2.0.1"));
      e.source = core::protocol::Source::CodeHost;
      if (i < installed) e.installed = app_fixture::installed("2.0.1");
    }
    if (spec.contains("launcher")) {
      const std::string version = spec["launcher"];
      auto release = launcher_ui_support::release_of(
          "v" + version, {{"palevo-launcher-" + version + "-macos-aarch64.dmg", 3'221'225'472}});
      release.html_url = "https://github.com/wendmoor/palevo-launcher/releases/tag/v" + version;
      w.launcher_release = std::move(release);
    }
    if (spec.contains("job")) w.launcher_job = core::protocol::JobPhase{core::protocol::JobPhase::Downloading{spec["job"][0], spec["job"][1]}};
    if (spec.value("page", "apps") == "fonts") w.page = palevo_launcher_ui::app::Page::Fonts;
    for (const json& t : spec.value("toasts", json::array())) {
      w.queue_toast(
          t.at(0).get<std::string>(),
          t.at(1) == "error" ? palevo_launcher_ui::app::ToastKind::Error : palevo_launcher_ui::app::ToastKind::Info,
          t.size() > 2 ? t.at(2).get<std::string>() : std::string());
    }
    // The app's list as fetched when the window started, then a check that found a newer release
    // through the release pages, and the update that installed it.
    if (spec.contains("found")) {
      logic_ = true;
      const json& f = spec["found"];
      const std::string app = f.at("app");
      std::vector<core::release::Release> list;
      for (const json& tag : f.at("list")) list.push_back(mac_release(app, tag));
      if (auto* e = w.entry(app); e != nullptr && !list.empty()) {
        e->latest = launcher_ui_support::latest_of(list.front());
        e->installed = app_fixture::installed(list.front().version->to_string());
      }
      main_->polls.push_back({core::protocol::events::Releases{app, std::move(list)}});
      const std::string newer = f.at("latest");
      main_->polls.push_back({core::protocol::events::Latest{launcher_ui_support::latest_of(mac_release(app, newer)),
                                                             app, core::protocol::Source::Other},
                              core::protocol::events::Detected{
                                  app, app_fixture::installed(newer.substr(newer.starts_with('v') ? 1 : 0))}});
    }
    if (spec.contains("dialog")) {
      if (spec["dialog"].value("on_key", false)) {
        on_key_ = spec["dialog"];
      } else if (auto dialog = dialog_of(spec["dialog"], w)) {
        w.dialog = std::move(*dialog);
      }
    }
  }

  void ui(const gui::Context& ctx, gui_sdl::Frame& frame) override {
    if (screenshot_ && shot_requested_) {
      if (auto image = frame.take_screenshot()) {
        shot_requested_ = false;
        (void)gui::png::write_file(*screenshot_, *image);
        screenshot_.reset();
      }
    }
    // The dialog a screen reader's test opens once it has read the page.
    if (on_key_ && ctx.input([](const gui::InputState& in) { return in.key_pressed(gui::Key::F9); })) {
      if (auto dialog = dialog_of(*std::exchange(on_key_, std::nullopt), *window_))
        window_->dialog = std::move(*dialog);
    }
    // The back end's scripted events, as the shell's frame takes them.
    if (logic_) window_->logic(ctx, host_);
    window_->ui(ctx, host_);
    for (; printed_ < main_->sent.size(); ++printed_) std::printf("%s\n", command_json(main_->sent[printed_]).dump().c_str());
    for (const auto& c : frame_commands(ctx)) std::printf("%s\n", c.dump().c_str());
    json toasts = json::array();
    for (const auto& t : window_->rooms().toasts.shown) toasts.push_back(t.text);
    const json state{{"toasts", toasts},
                     {"dialog", window_->dialog ? window_->dialog->kind_word() : ""},
                     {"banner", window_->launcher_release.has_value()},
                     {"pinned", window_->settings().pinned},
                     {"page", window_->page == palevo_launcher_ui::app::Page::Fonts ? "fonts" : "apps"}};
    if (state != last_state_) {
      std::printf("%s\n", json{{"state", state}}.dump().c_str());
      last_state_ = state;
    }
    std::fflush(stdout);
    // The first shot a few frames in, another on F12 (say with a popup open).
    if (screenshot_path_ && ctx.input([](const gui::InputState& in) { return in.key_pressed(gui::Key::F12); })) {
      screenshot_ = *screenshot_path_ + "." + std::to_string(++shots_) + ".png";
      shot_requested_ = false;
    }
    if (screenshot_ && !shot_requested_ && ++frame_nr_ >= 4) {
      frame.request_screenshot();
      shot_requested_ = true;
    }
    ctx.request_repaint_after(std::chrono::milliseconds(50));
  }
  std::array<float, 4> clear_color() const override { return {0.95F, 0.95F, 0.93F, 1.0F}; }

 private:
  // The window commands this pass sent, for the end-to-end test's log.
  static std::vector<json> frame_commands(const gui::Context& ctx) {
    return ctx.read([](const gui::ContextState& s) {
      std::vector<json> out;
      const auto it = s.viewports.find(gui::ViewportId::ROOT);
      if (it == s.viewports.end()) return out;
      for (const auto& c : it->second.commands) {
        if (const auto* r = std::get_if<gui::viewport_command::BeginResize>(&c)) {
          static constexpr std::array<std::string_view, 8> NAMES{"north", "south", "east", "west",
                                                                 "north-east", "south-east", "north-west", "south-west"};
          out.push_back({{"window_command", "BeginResize"}, {"direction", NAMES[static_cast<std::size_t>(r->direction)]}});
        }
      }
      return out;
    });
  }

  std::shared_ptr<launcher_ui_support::Script> main_;
  std::unique_ptr<palevo_launcher_ui::app::LauncherUi> window_;
  launcher_ui_support::FakeHost host_;
  std::optional<std::string> screenshot_;
  std::optional<std::string> screenshot_path_;
  int shots_ = 0;
  std::optional<json> on_key_;
  bool logic_ = false;
  json last_state_;
  std::uint64_t frame_nr_ = 0;
  std::size_t printed_ = 0;
  bool shot_requested_ = false;
};

}  // namespace

}  // namespace page_harness

int page_harness_main(int argc, char** argv) {
  const bool atspi = argc == 3 && std::string(argv[2]) == "--atspi";
  if (argc != 2 && !atspi && !(argc == 4 && std::string(argv[2]) == "--screenshot")) {
    std::fprintf(stderr, "usage: palevo_launcher_page_harness SCENARIO.json [--screenshot OUT.png | --atspi]\n");
    return 2;
  }
  std::ifstream in(argv[1]);
  const auto scenario = nlohmann::json::parse(in, nullptr, false);
  if (scenario.is_discarded() || !scenario.contains("apps")) {
    std::fprintf(stderr, "the scenario isn't readable\n");
    return 2;
  }
  gui::Context ctx;
  gui::access::set_enabled(ctx, true);
  const bool developer = scenario.contains("developer");
  const bool chrome = scenario.contains("chrome");
  const bool whole = scenario.contains("window");
  ctx.add_plugin(std::make_shared<page_harness::Places>(developer || chrome || whole || scenario.value("drawer", false)));
  const bool dark = (chrome && scenario["chrome"].value("theme", "light") == "dark") ||
                    (whole && scenario["window"].value("theme", "light") == "dark") || scenario.value("theme", "light") == "dark";
  palevo_launcher_ui::theme::apply(ctx, dark ? palevo_launcher_ui::theme::ThemeChoice::Dark : palevo_launcher_ui::theme::ThemeChoice::Light);
  gui_sdl::Waker waker;
  if (atspi) {
    auto bridge = gui_atspi::Bridge::start({.application_name = "Palevo apps page", .on_request = [waker] { waker.wake(); }, .wake = [waker] { waker.wake(); }});
    if (!bridge) {
      std::fprintf(stderr, "%s\n", bridge.error().message.c_str());
      return 2;
    }
    ctx.add_plugin(std::make_shared<gui_atspi::BridgePlugin>(std::move(*bridge)));
  }
  gui_sdl::RunOptions options;
  options.window.title = "Palevo apps page";
  options.window.app_id = "launcher-page-harness";
  options.window.inner_size = scenario.value("view", "strips") == "table" ? gui::Vec2{1240, 700} : gui::Vec2{900, 560};
  if (scenario.contains("size")) options.window.inner_size = gui::Vec2{scenario["size"][0].get<float>(), scenario["size"][1].get<float>()};
  options.window.position = gui::Pos2{0, 0};
  options.window.decorations = false;
  if (chrome) {
    const nlohmann::json size = scenario["chrome"].value("size", nlohmann::json::array({900, 240}));
    options.window.inner_size = gui::Vec2{size[0].get<float>(), size[1].get<float>()};
  }
  if (whole) {
    const nlohmann::json size = scenario["window"].value("size", nlohmann::json::array({1100, 720}));
    options.window.inner_size = gui::Vec2{size[0].get<float>(), size[1].get<float>()};
  }
  std::optional<std::string> shot;
  if (argc == 4) shot = argv[3];
  auto result = gui_sdl::run("launcher-page-harness", std::move(options), ctx, waker,
                             [&](gui_sdl::CreationContext& cc) -> std::expected<std::unique_ptr<gui_sdl::App>, std::string> {
                               if (whole) return std::make_unique<page_harness::WindowHarness>(scenario, shot, cc.ctx);
                               if (chrome) return std::make_unique<page_harness::ChromeHarness>(scenario, shot, cc.ctx);
                               if (developer)
                                 return std::make_unique<page_harness::NightlyHarness>(scenario, shot, cc.ctx);
                               return std::make_unique<page_harness::Harness>(scenario, shot, cc.ctx);
                             });
  if (!result) {
    std::fprintf(stderr, "no window: %s\n", result.error().message.c_str());
    return 1;
  }
  return 0;
}
