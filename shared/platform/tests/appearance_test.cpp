/*
 * Tests the appearance watcher and the portal reader against real threads and a real D-Bus daemon.
 * The watcher tests drive the worker through shared state: a reader callback feeds it, and
 * destroying the Watcher has to end or abandon its thread within a bounded time. The portal test
 * starts a private bus, checks that reading yields nothing there, then serves a small settings
 * object from a second thread and reads again. That thread is needed because the read blocks the
 * test thread while the reply is being produced.
 */
#include <gtest/gtest.h>

#include <gio/gio.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include <tovrin_test_support/test_support.hpp>
#include <tovrin_test_support/wait.hpp>

#include "tovrin_platform/appearance.hpp"

namespace appearance_test {

namespace {

using namespace tovrin_platform::appearance;
using Clock = std::chrono::steady_clock;

TEST(AppearanceWatcher, PublishesWhatTheReaderSeesAndStopsPromptly) {
  std::atomic<int> reads{0};
  // Declared outside the block so the state can still be inspected after the Watcher is destroyed.
  std::shared_ptr<Shared> shared;
  {
    Watcher watcher = Watcher::start(
        [&reads] {
          ++reads;
          return std::optional<Appearance>(Appearance{Scheme::Dark, Contrast::High, Motion::Unknown});
        },
        std::chrono::milliseconds(10));
    shared = watcher.shared();
    // The worker publishes from its own thread, so wait for the first change before looking at the
    // value.
    tovrin_test_support::wait_until([&] { return shared->changes.load(); }, [](std::uint64_t c) { return c != 0; });
    EXPECT_EQ(shared->current(), (Appearance{Scheme::Dark, Contrast::High, Motion::Unknown}));
  }
  // The reader returns the same value on each 10 ms poll, so however many reads took place only
  // the first one counts as a change.
  EXPECT_EQ(shared->changes.load(), 1U);
  EXPECT_FALSE(shared->keep_watching.load());
  EXPECT_GE(reads.load(), 1);
}

// Builds Watcher from hand-made parts to time its destructor in both cases: a worker that has
// already finished, and one that ignores the stop request.
TEST(AppearanceWatcher, AnEndedWorkerIsJoinedAndASlowOneIsLeftAfterAbout100ms) {
  {
    auto shared = std::make_shared<Shared>();
    auto stop = std::make_shared<Signal>();
    auto done = std::make_shared<Signal>();
    auto ended = std::make_shared<std::atomic<bool>>(false);
    std::thread worker([done, ended] {
      done->send();
      ended->store(true);
    });
    // Waiting for the flag first means the timing below covers only the destructor, not the
    // worker's own run.
    tovrin_test_support::wait_until([&] { return ended->load(); }, [](bool e) { return e; });
    const auto start = Clock::now();
    { Watcher watcher(shared, stop, done, std::move(worker), ended); }
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(100));
  }
  {
    auto shared = std::make_shared<Shared>();
    auto stop = std::make_shared<Signal>();
    auto done = std::make_shared<Signal>();
    auto ended = std::make_shared<std::atomic<bool>>(false);
    auto release = std::make_shared<std::atomic<bool>>(false);
    // This worker looks at neither stop nor done, so the destructor has to give up on it. It
    // captures the shared pointers by value because it outlives the Watcher.
    std::thread worker([release, ended] {
      while (!release->load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      ended->store(true);
    });
    const auto start = Clock::now();
    { Watcher watcher(shared, stop, done, std::move(worker), ended); }
    const auto waited = Clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(100));
    // Still false here, which shows the destructor returned while the worker was running instead
    // of joining it.
    EXPECT_FALSE(ended->load());
    EXPECT_TRUE(shared->stop_requested);
    // Let the abandoned thread finish its work before the test returns, so it does not run on into
    // later tests.
    release->store(true);
    EXPECT_TRUE(tovrin_test_support::wait_until([&] { return ended->load(); }, [](bool e) { return e; }));
  }
}

// A settings portal of our own on a private session bus started by the test.
class PortalBus : public ::testing::Test {
 protected:
  // Forks a dbus-daemon whose standard output is the pipe, then reads the address it prints. With
  // --nofork the daemon keeps the forked pid, so TearDown can signal it directly.
  void SetUp() override {
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(out[1], 1);
      ::execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", "--print-address=1", nullptr);
      ::_exit(127);
    }
    ::close(out[1]);
    FILE* f = ::fdopen(out[0], "r");
    char line[512] = {};
    // Blocks until the daemon has printed its address. If exec fails, the child exits and the pipe
    // reaches end of file, so this assertion fails instead of hanging; that relies on the parent
    // having closed its own write end.
    ASSERT_NE(std::fgets(line, sizeof line, f), nullptr);
    std::fclose(f);
    address_ = line;
    while (!address_.empty() && address_.back() == '\n') address_.pop_back();
  }
  void TearDown() override {
    // The guard matters because pid_ stays -1 when SetUp stops early or fork fails, and kill with
    // -1 would signal every process the user may signal.
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }

  pid_t pid_ = -1;
  std::string address_;
};

const char* PORTAL_XML = R"(<node><interface name="org.freedesktop.portal.Settings">
  <method name="Read"><arg type="s" direction="in"/><arg type="s" direction="in"/>
  <arg type="v" direction="out"/></method></interface></node>)";

// Answers Read by key alone. The colour scheme comes back as a variant inside a variant and the
// contrast as a single variant, so the reader has to unwrap both shapes. Any other key gets an
// error, which the test expects to end up as Motion::Unknown.
void handle_read(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* params,
                 GDBusMethodInvocation* invocation, gpointer) {
  const gchar* ns = nullptr;
  const gchar* key = nullptr;
  // The & in the format borrows the strings from params, so they need no freeing.
  g_variant_get(params, "(&s&s)", &ns, &key);
  if (std::string_view(key) == "color-scheme") {
    g_dbus_method_invocation_return_value(invocation,
                                          g_variant_new("(v)", g_variant_new_variant(g_variant_new_uint32(1))));
  } else if (std::string_view(key) == "contrast") {
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(v)", g_variant_new_uint32(0)));
  } else {
    g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.portal.Error.NotFound", "no such key");
  }
}

TEST_F(PortalBus, ReadsTheColourSchemeFromTheSettingsPortalAndNothingWithoutIt) {
  tovrin_test_support::ScopedEnv bus_env("DBUS_SESSION_BUS_ADDRESS", address_);
  // The bus is up but nobody owns the portal name yet, so the result must be empty.
  EXPECT_FALSE(read_portal());

  GError* error = nullptr;
  GDBusConnection* service = g_dbus_connection_new_for_address_sync(
      address_.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error);
  ASSERT_NE(service, nullptr) << (error ? error->message : "");
  GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(PORTAL_XML, nullptr);
  static const GDBusInterfaceVTable VTABLE = {handle_read, nullptr, nullptr, {}};
  GMainContext* context = g_main_context_new();
  // GDBus delivers method calls to the context that is the thread default at registration, so it
  // has to be pushed before the object is registered. The loop thread below then runs handle_read
  // by iterating this context.
  g_main_context_push_thread_default(context);
  ASSERT_GT(g_dbus_connection_register_object(service, "/org/freedesktop/portal/desktop", info->interfaces[0], &VTABLE,
                                              nullptr, nullptr, &error),
            0U);
  GVariant* owned = g_dbus_connection_call_sync(
      service, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
      g_variant_new("(su)", "org.freedesktop.portal.Desktop", 4U), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
  ASSERT_NE(owned, nullptr);
  g_variant_unref(owned);
  g_main_context_pop_thread_default(context);

  std::atomic<bool> serving{true};
  std::thread loop([&] {
    while (serving.load()) g_main_context_iteration(context, TRUE);
  });
  auto appearance = read_portal();
  // Clear the flag before the wakeup. The loop may be blocked inside an iteration, and in the
  // opposite order it could wake, still see true and block again.
  serving.store(false);
  g_main_context_wakeup(context);
  // Join before any assertion that can return early, since destroying a joinable std::thread
  // terminates the process.
  loop.join();
  ASSERT_TRUE(appearance);
  EXPECT_EQ(*appearance, (Appearance{Scheme::Dark, Contrast::Normal, Motion::Unknown}));

  g_dbus_connection_close_sync(service, nullptr, nullptr);
  g_object_unref(service);
  g_dbus_node_info_unref(info);
  g_main_context_unref(context);
}

}  // namespace

}  // namespace appearance_test
