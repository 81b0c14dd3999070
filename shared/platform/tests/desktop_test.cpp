#include <gtest/gtest.h>

#include <gio/gio.h>

#include <chrono>
#include <thread>

#include <tovrin_test_support/wait.hpp>

#include "private_bus.hpp"
#include "tovrin_platform/desktop.hpp"

namespace desktop_test {

namespace {

using namespace tovrin_platform::desktop;

TEST(Desktops, KnownOnlyWhenTheWindowManagerSupportsThem) {
  EXPECT_FALSE(has_desktops(std::string(":no-such-display")));

  auto xvfb = private_bus::Child::start({"Xvfb", "-displayfd", "1", "-screen", "0", "640x480x24", "-nolisten", "tcp"});
  const auto number = xvfb.line();
  ASSERT_TRUE(number) << "Xvfb did not start";
  const std::string display = ":" + *number;
  // A bare X server has no window manager to say so.
  EXPECT_FALSE(has_desktops(display));

  // Openbox now and then gives up at start on a fresh server (exit status 1, no message): it is
  // started again then, a few times.
  bool found = false;
  for (int attempt = 0; attempt < 3 && !found; ++attempt) {
    auto openbox = private_bus::Child::start({"openbox"}, {"DISPLAY=" + display});
    // Until it says it has desktops, or ends.
    tovrin_test_support::wait_until(
        [&] {
          found = has_desktops(display);
          return found || openbox.exited();
        },
        [](bool over) { return over; });
  }
  EXPECT_TRUE(found);
}

TEST(Animations, FollowTheDesktopsEnableAnimationsKey) {
  // GSettings' memory backend, chosen before anything in this process asks for settings: the
  // session's own settings stay untouched.
  ::setenv("GSETTINGS_BACKEND", "memory", 1);
  AnimationSetting setting;
  GSettings* writer = g_settings_new("org.gnome.desktop.interface");
  for (const bool enabled : {false, true, false}) {
    g_settings_set_boolean(writer, "enable-animations", enabled ? TRUE : FALSE);
    EXPECT_EQ(setting.animations_off(), !enabled);
  }
  g_settings_reset(writer, "enable-animations");
  EXPECT_FALSE(setting.animations_off());
  g_object_unref(writer);
}

TEST(DoubleClicks, FollowTheDesktopsMouseDoubleClickKey) {
  ::setenv("GSETTINGS_BACKEND", "memory", 1);
  DoubleClickSetting setting;
  GSettings* writer = g_settings_new("org.gnome.desktop.peripherals.mouse");
  for (const int ms : {250, 600}) {
    g_settings_set_int(writer, "double-click", ms);
    EXPECT_EQ(setting.seconds(), ms / 1000.0);
  }
  g_settings_reset(writer, "double-click");
  // The schema's own default.
  EXPECT_EQ(setting.seconds(), 0.4);
  g_object_unref(writer);
}

}  // namespace

}  // namespace desktop_test
