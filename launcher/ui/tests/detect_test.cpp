/*
 * Checks how the launcher picks its language: an override is tried first, then the system's
 * preferred list, then English. The choice is tested as a plain function, then through environment
 * variables that ScopedEnv sets for one scope, and last through the cell that caches the
 * detector's answer for concurrent readers.
 */
#include <gtest/gtest.h>
#include <palevo_launcher_ui/i18n/detect.hpp>
#include <tovrin_test_support/test_support.hpp>
#include <tovrin_test_support/wait.hpp>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace detect_test {

namespace {

using namespace palevo_launcher_ui::i18n;
using detect::detect_from;
using tovrin_test_support::ScopedEnv;

std::string code(lang::Lang l) { return std::string{l->code}; }

// Entries of an override are tried in turn, so "xx:de_DE" skips the unknown xx and gives de. An
// empty override counts as unset, and one with no known entry falls through to the list. "C" or
// "POSIX" in front settles on English at once, even with a known language after it.
TEST(Detect, OverrideThenSystemListThenEnglish) {
  using List = std::vector<std::string>;
  struct Case {
    std::optional<std::string> override_value;
    List preferred;
    std::string want;
  } cases[] = {
      {"xx:de_DE", {"ja"}, "de"},
      {"", {"fr-CA", "de"}, "fr"},
      {"C", {"ja"}, "en"},
      {"POSIX:de", {"ja"}, "en"},
      {std::nullopt, {"zh-Hant-HK"}, "zh-TW"},
      {std::nullopt, {"nb-NO", "sv"}, "en"},
      {"xx:yy", {"sr", "uk_UA.UTF-8"}, "uk"},
      {"ja\xff", {"de"}, "de"},  // not valid UTF-8: ignored
      {std::nullopt, {}, "en"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(code(detect_from(c.override_value, c.preferred)), c.want) << c.override_value.value_or("(unset)");
  }
}

TEST(Detect, PreferredLanguagesFromTheEnvironment) {
  ScopedEnv language{"LANGUAGE", "de_AT:fr"};
  // LC_ALL is unset so that LC_MESSAGES gets its turn; LANG is then passed over and en_US is
  // missing from the result. Entries of LANGUAGE come first.
  ScopedEnv all{"LC_ALL", std::nullopt};
  ScopedEnv messages{"LC_MESSAGES", "ja_JP.UTF-8"};
  ScopedEnv lang{"LANG", "en_US.UTF-8"};
  EXPECT_EQ(detect::preferred_languages(), (std::vector<std::string>{"de_AT", "fr", "ja_JP.UTF-8"}));
  {
    ScopedEnv override_value{"PALEVO_LAUNCHER_LOCALE", "xx:ru_RU"};
    EXPECT_EQ(code(detect::detect_system_lang()), "ru");
  }
  {
    ScopedEnv override_value{"PALEVO_LAUNCHER_LOCALE", std::nullopt};
    EXPECT_EQ(code(detect::detect_system_lang()), "de");
  }
}

TEST(Detect, UnreadableEntryEndsTheList) {
  // The second entry is not valid UTF-8. Reading stops there, so neither the "de" behind it nor
  // LC_ALL is added.
  ScopedEnv language{"LANGUAGE", "xx:\xc3(:de"};
  ScopedEnv all{"LC_ALL", "fr_FR"};
  EXPECT_EQ(detect::preferred_languages(), (std::vector<std::string>{"xx"}));
}

TEST(Detect, CellRunsTheDetectorOnceForAllReaders) {
  std::atomic<int> runs{0};
  std::atomic<int> started{0};
  std::atomic<bool> release{false};
  detect::SystemCell cell{[&] {
    ++runs;
    // Holds the first run open until `release` is set, so the other readers can arrive while no
    // answer exists yet.
    release.wait(false);
    return *lang::Lang::from_code("cs");
  }};
  std::vector<std::string> seen(6);
  std::vector<std::thread> readers;
  for (std::size_t i = 0; i < seen.size(); ++i) {
    readers.emplace_back([&, i] {
      // Counted before get() is called, so the wait below knows that each thread has started. Each
      // thread writes its own element of a vector that is never resized, which needs no lock.
      ++started;
      seen[i] = code(cell.get());
    });
  }
  // Every reader asks while the detector runs.
  EXPECT_TRUE(tovrin_test_support::wait_until([&] { return runs.load() == 1 && started.load() == 6; },
                                              [](bool all) { return all; }));
  // Must come before the joins, as the readers would otherwise wait for ever. The wait above uses
  // EXPECT for the same reason: after a timeout the threads are still released and joined.
  release = true;
  release.notify_all();
  for (auto& r : readers) r.join();
  EXPECT_EQ(runs.load(), 1);
  for (const auto& s : seen) EXPECT_EQ(s, "cs");
  EXPECT_EQ(code(cell.get()), "cs");
  EXPECT_EQ(runs.load(), 1);
}

TEST(Detect, BackgroundProbeAndReaderAgree) {
  detect::detect_system_lang_in_background();
  lang::Lang first = detect::system_lang();
  EXPECT_EQ(detect::system_lang(), first);
}

}  // namespace

}  // namespace detect_test
