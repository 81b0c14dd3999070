/*
 * Checks the host record and its small services: the order in which a language is chosen,
 * generations, settings stored through sections, threads for jobs, wake callbacks, and the
 * comparison of shell and window data. Settings tests write raw tables through `host.sections`
 * beside the typed calls, to see what each side leaves for the other. The thread test waits on
 * promises, with time limits, because its threads are detached and cannot be joined.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <future>
#include <limits>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <string>
#include <string_view>

#include <tovrin_i18n/i18n.hpp>
#include <tovrin_log/log.hpp>
#include <tovrin_settings/remember.hpp>

#include "tovrin_host/host.hpp"

namespace host_test {

namespace {

using tovrin_host::Host;
using tovrin_host::HostBuilder;
using tovrin_settings::remember::RememberedSection;

// Stands in for the system's language list, so the result does not depend on the machine that runs
// the test.
std::shared_ptr<const tovrin_i18n::I18n> service_preferring(std::string tag) {
  tovrin_i18n::I18n::Options options;
  options.preferred_languages = [tag] { return std::vector<std::string>{tag}; };
  return std::make_shared<tovrin_i18n::I18n>(std::move(options));
}

TEST(HostBuilder, LanguageComesFromTheBuilderThenTheServiceThenZero) {
  Host plain = HostBuilder{}.build();
  EXPECT_EQ(plain.lang, 0U);
  EXPECT_NE(plain.sections, nullptr);
  EXPECT_NE(plain.commands, nullptr);
  EXPECT_NE(plain.jobs, nullptr);
  EXPECT_NE(plain.files, nullptr);

  auto service = service_preferring("de");
  Host from_service = HostBuilder{.i18n = service}.build();
  EXPECT_EQ(from_service.lang, service->system_lang());

  // Both sources are set here, which shows that the builder's own language wins over the
  // service's.
  Host explicit_lang = HostBuilder{.lang = 3, .i18n = service}.build();
  EXPECT_EQ(explicit_lang.lang, 3U);
}

TEST(HostBuilder, GenerationsRiseByOneAndWithLangAlwaysMakesANewOne) {
  Host a = HostBuilder{.app_id = "palevo-launcher"}.build();
  Host b = HostBuilder{}.build();
  // Exact only because nothing else in the process asks for a generation between the two builds.
  EXPECT_EQ(b.generation, a.generation + 1);
  EXPECT_NE(a.generation, 0U);

  // Asking for the language it already has still gives a new generation, while the services stay
  // the same objects.
  Host same = a.with_lang(a.lang);
  EXPECT_GT(same.generation, b.generation);
  EXPECT_EQ(same.app_id, "palevo-launcher");
  EXPECT_EQ(same.sections, a.sections);
  EXPECT_EQ(same.jobs, a.jobs);
  Host other = a.with_lang(2);
  EXPECT_EQ(other.lang, 2U);
  EXPECT_GT(other.generation, same.generation);
}

TEST(HostSettings, SectionsReadDefaultsReplaceWholeAndKeepCase) {
  Host host = HostBuilder{}.build();
  EXPECT_EQ(host.setting<RememberedSection>(), RememberedSection{});

  RememberedSection first;
  first.set("a", toml::value<bool>(true));
  first.set("b", toml::value<std::int64_t>(7));
  host.set_setting(first);
  RememberedSection second;
  second.set("c", toml::value<std::string>("x"));
  host.set_setting(second);
  // Equal to `second` alone: "a" and "b" from the first write are gone, as a write does not merge.
  EXPECT_EQ(host.setting<RememberedSection>(), second);

  // Keys are compared byte for byte, so this table lies beside the section's own and leaves the
  // typed read as it was.
  host.sections->write("Remembered", toml::table{{"z", 1}});
  EXPECT_EQ(host.setting<RememberedSection>(), second);
  EXPECT_TRUE(host.sections->read("Remembered").has_value());
}

// A section that fails both ways: `to_toml` gives an error for any value, and `from_toml` refuses
// a table without "value". The default of 5 tells a fallback apart from a value that was read.
struct Broken {
  static constexpr std::string_view KEY = "broken";
  int value = 5;
  std::expected<toml::table, std::string> to_toml() const { return std::unexpected("no table"); }
  static std::expected<Broken, std::string> from_toml(const toml::table& t) {
    if (!t.contains("value")) return std::unexpected("missing value");
    return Broken{static_cast<int>(t["value"].value_or(0))};
  }
};

TEST(HostSettings, UnreadableTableGivesDefaultAndStaysStoredUnstorableIsNotStored) {
  Host host = HostBuilder{}.build();
  host.sections->write("broken", toml::table{{"other", 1}});
  EXPECT_EQ(host.setting<Broken>().value, 5);
  // The failed read must not replace or clear the stored table, so its one entry is still there.
  EXPECT_EQ(host.sections->read("broken")->size(), 1U);

  // Converting this to a table fails, so the earlier table with "other" has to survive.
  host.set_setting(Broken{9});
  EXPECT_TRUE(host.sections->read("broken")->contains("other"));
}

// Hands on the first error line it is given.
struct ErrorLine final : tovrin_log::Sink {
  std::promise<std::string> line;
  std::once_flag once;
  bool enabled(tovrin_log::Level level, std::string_view) const override { return level == tovrin_log::Level::Error; }
  void write(const tovrin_log::Record& r) override {
    // A promise takes one value and throws on a second, so later error lines are ignored.
    std::call_once(once, [&] { line.set_value(std::string(r.message)); });
  }
};

TEST(ThreadJobs, RunsEachJobOnItsOwnNamedThread) {
  tovrin_host::ThreadJobs jobs;
  std::promise<std::string> name;
  auto got = name.get_future();
  // The name has 12 bytes, so it fits whole within the 15 that Linux keeps.
  jobs.spawn("font-licence", [&name] {
    char buf[32] = {};
    pthread_getname_np(pthread_self(), buf, sizeof buf);
    name.set_value(buf);
  });
  ASSERT_EQ(got.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(got.get(), "font-licence");

  // The failed job's line is awaited too: a detached thread still logging when the program ends
  // would meet the logger's statics already destroyed.
  auto logged = std::make_shared<ErrorLine>();
  auto previous = tovrin_log::set_sink(logged);
  std::promise<void> after_throw;
  jobs.spawn("font-jobs", [] { throw std::runtime_error("boom"); });
  // A job spawned after the one that throws still runs, so the exception has not ended the
  // process.
  jobs.spawn("font-jobs", [&after_throw] { after_throw.set_value(); });
  EXPECT_EQ(after_throw.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
  auto line = logged->line.get_future();
  EXPECT_EQ(line.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  tovrin_log::set_sink(previous);
  if (line.valid()) {
    EXPECT_EQ(line.get(), "job font-jobs ended with an error: boom");
  }
}

TEST(Wake, NoneDoesNothingAndCopiesShareTheCallback) {
  tovrin_host::Wake::none()();
  int calls = 0;
  tovrin_host::Wake wake([&calls] { ++calls; });
  // Both objects call the same function, so one call through each brings the count to 2.
  auto copy = wake;
  copy();
  wake();
  EXPECT_EQ(calls, 2);
}

TEST(ShellInfo, OfHostIsTheDefaultWithTheRunningSystem) {
  using tovrin_host::target::Os;
  using tovrin_host::target::ShellInfo;
  EXPECT_EQ(ShellInfo{}.os, Os::MacOs) << "without a host the shell answers macOS";
  ShellInfo host = ShellInfo::of_host();
#if defined(__linux__)
  EXPECT_EQ(host.os, Os::Linux);
#endif
  // With the system set back to the default's, the remaining fields must match too.
  host.os = Os::MacOs;
  EXPECT_EQ(host, ShellInfo{}) << "only the system differs from the default";
}

TEST(WindowInfo, ComparesFloatsNumerically) {
  tovrin_host::target::WindowInfo a{{800, 600, 1, 1}, tovrin_host::target::WindowKind::Main, 0, {}, 1};
  auto b = a;
  EXPECT_EQ(a, b);
  // Negative and positive zero differ in their bits but are equal as numbers, so a bytewise
  // comparison would fail here.
  b.insets.bottom = -0.0F;
  a.insets.bottom = 0.0F;
  EXPECT_EQ(a, b);
  // NaN is not equal to itself, so the two differ although both hold the same value.
  a.insets.left = b.insets.left = std::numeric_limits<float>::quiet_NaN();
  EXPECT_NE(a, b);
  // Copying and then replacing the NaN on both sides makes them equal again, so the state set next
  // is the only difference.
  b = a;
  a.insets.left = b.insets.left = 1;
  b.state = tovrin_host::target::STATE_FULLSCREEN;
  EXPECT_NE(a, b);
}

}  // namespace

}  // namespace host_test
