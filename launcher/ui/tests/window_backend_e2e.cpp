#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <palevo_launcher_ui/app.hpp>
#include <tovrin_test_support/wait.hpp>

#include "backend_fixture.hpp"
#include "support/window_kit.hpp"

namespace window_backend_e2e {

namespace {

namespace proto = palevo_launcher_core::protocol;
using palevo_launcher_ui::app::LauncherUi;
using palevo_launcher_ui::app::ToastKind;

// The window on the real back end, frame after frame, as the shell's loop runs it.
struct Session {
  backend_fixture::CatalogSite site;
  backend_fixture::Harness h;
  palevo_launcher_native::backend::NativeBackend* backend = nullptr;
  launcher_ui_support::Frames frames;
  launcher_ui_support::FakeHost host;
  std::unique_ptr<LauncherUi> ui;
  std::vector<palevo_launcher_ui::app::QueuedToast> toasts;  // every toast queued, in order

  explicit Session(palevo_launcher_ui::settings::Settings stored) {
    site.publish(backend_fixture::catalog_for_all("1.1.0"));
    h.installed_apps["lumetto"] = backend_fixture::bundle("1.0.0");
    auto native = std::make_unique<palevo_launcher_native::backend::NativeBackend>(h.settings(&site));
    backend = native.get();
    ui = std::make_unique<LauncherUi>(frames.ctx, std::move(native), std::move(stored), launcher_ui_support::english_here());
  }
  ~Session() {
    backend_fixture::settle(*backend);
    ui.reset();
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  void frame() {
    frames.frame([&](const gui::Context& c) {
      ui->logic(c, host);
      ui->flush_actions();
    });
    for (auto& t : ui->toast_queue) toasts.push_back(std::move(t));
    ui->toast_queue.clear();
  }
  // Frames until `done` holds, for at most 30 seconds.
  template <class F>
  bool frames_until(F done) {
    return tovrin_test_support::wait_until(
               [&] {
                 frame();
                 return done();
               },
               [](bool held) { return held; }, std::chrono::seconds(30), std::chrono::milliseconds(20))
        .reached;
  }
};

}  // namespace

TEST(WindowOnTheBackEnd, ChecksNotifiesAndUpdatesByItself) {
  palevo_launcher_ui::settings::Settings stored;
  stored.auto_update = true;
  Session s(stored);
  const auto& lumetto = *s.ui->entry("lumetto");
  // The update starts by itself; nothing on this machine reaches the code host, so the user
  // cancels the download while it keeps retrying.
  ASSERT_TRUE(s.frames_until([&] { return lumetto.job.has_value(); })) << "the job's progress reaches the entry";
  s.ui->actions.push_back({palevo_launcher_ui::app::UiAction::Send{proto::commands::Cancel{"lumetto"}}});
  const bool ended = s.frames_until([&] { return !lumetto.job && !s.toasts.empty(); });
  EXPECT_EQ(s.toasts,
            (std::vector<palevo_launcher_ui::app::QueuedToast>{{"Download cancelled", ToastKind::Info, "Lumetto"}}));
  ASSERT_TRUE(lumetto.latest_release());
  EXPECT_EQ(lumetto.latest_release()->tag, "v1.1.0");
  EXPECT_TRUE(lumetto.installed);
  EXPECT_TRUE(ended) << "the job's end reaches the entry";
  using Sent = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(s.host.notifications, (Sent{{"Lumetto 1.1.0 is available", "Open Palevo Launcher to update."}}));
  EXPECT_TRUE(s.ui->auto_attempts.contains({"lumetto", "1.1.0"}));
  // Later frames tell nothing again and try nothing again.
  for (int i = 0; i < 10; ++i) s.frame();
  EXPECT_EQ(s.host.notifications.size(), 1u);
  EXPECT_EQ(s.ui->auto_attempts.size(), 1u);
}

}  // namespace window_backend_e2e
