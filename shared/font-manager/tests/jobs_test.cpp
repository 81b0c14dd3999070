/*
 * Drives the panel's job queue with a recording installer in place of a real store. A test starts
 * jobs through the fixture, a worker runs them in order against the Recorder, and their messages
 * come back through poll() or drain() on the test's thread. The Recorder's call list is shared by
 * both threads under its mutex, and its hold flag keeps an install blocked so that a test can look
 * at the queue while it is busy. Some tests replace the executor or the host's job service, to
 * decide when and where the worker runs.
 */
#include "tovrin_font_manager/jobs.hpp"

#include <gtest/gtest.h>

#include <pthread.h>

#include <gui/work.hpp>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

namespace tovrin_font_manager::panel::jobs {
namespace jobs_test {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using tovrin_font_store::http::Cancel;
using tovrin_font_store::index::Family;
using tovrin_font_store::index::Index;
using store::Result;

// Linux limits a thread name to 16 bytes with its terminator, so 32 are enough.
std::string thread_name() {
  char name[32] = {};
  pthread_getname_np(pthread_self(), name, sizeof name);
  return name;
}

// An installer that records what the worker asks, answers from its settings and can hold an
// install until the test lets it go.
class Recorder : public store::NoStore {
 public:
  // The installer interface is const, yet the calls have to be recorded, hence the mutable
  // members.
  mutable std::mutex mutex;
  mutable std::condition_variable changed;
  mutable std::vector<std::string> calls;
  mutable std::set<std::string> threads;
  // Set these settings before starting the job they are meant for: the worker reads most of them
  // without taking the mutex.
  bool hold = false;
  bool released = false;
  bool supported = true;
  bool apps_only = false;
  std::optional<std::string> choice_fails;
  std::optional<std::string> share_fails;
  std::vector<store::FamilyPaths> families;
  std::set<std::string> already_shared;
  std::vector<std::uint64_t> steps;  // progress reported by installs, out of the sum of steps

  // Runs on the worker's thread. The notification lets a test wait until a certain call has
  // arrived instead of sleeping for a guessed time.
  void note(std::string call) const {
    std::lock_guard lock(mutex);
    calls.push_back(std::move(call));
    threads.insert(thread_name());
    changed.notify_all();
  }
  // Lets the held install go on. The flag stays set, so later installs on the same Recorder are
  // not held either.
  void release() {
    std::lock_guard lock(mutex);
    released = true;
    changed.notify_all();
  }
  // Returns a copy taken under the lock, so a test can compare it while the worker goes on adding
  // calls.
  std::vector<std::string> seen() const {
    std::lock_guard lock(mutex);
    return calls;
  }

  Result<> install(const Index&, const Family& family, const store::ProgressFn& progress,
                   const Cancel& cancel) const override {
    // Noted before the wait below: once "install Alpha" is in the list, a test knows that the
    // install has begun and is being held.
    note("install " + family.family);
    {
      std::unique_lock lock(mutex);
      // The wait gives up the mutex while it blocks, so the test can still call seen() and
      // release().
      changed.wait(lock, [&] { return !hold || released; });
    }
    // Looked at after the hold, so an install cancelled while it was blocked ends with "cancelled"
    // and reports no progress.
    if (cancel.is_set()) return std::unexpected(store::StoreError{"cancelled"});
    std::uint64_t total = 0, done = 0;
    for (auto s : steps) total += s;
    // Reports running sums: steps of 100, 30 and 20 give 100, 130 and 150, each out of 150.
    // Without steps there is no progress call at all.
    for (auto s : steps) progress(store::Progress{done += s, total});
    return {};
  }
  Result<> install_file(const Index&, const Family& family, std::string_view path, const store::ProgressFn&,
                        const Cancel&) const override {
    note("install_file " + family.family + " " + std::string(path));
    return {};
  }
  Result<> remove(const store::RemoveRequest& request) const override {
    note("remove " + request.family);
    return {};
  }
  Result<std::vector<store::Downloaded>> download(const Index&, const Family& family, const store::ProgressFn&,
                                                  const Cancel&) const override {
    note("download " + family.family);
    // Answers with the first file alone, so a preview of "Beta" yields "Beta/A.ttf". A family
    // without files would make at() throw.
    return std::vector{store::Downloaded{family.files.at(0).path, "bytes"}};
  }
  bool available_to_all_supported() const override { return supported; }
  bool shares(std::string_view family, const std::vector<fs::path>&) const override {
    // Decides what a job does when the user has not chosen: "Private" is not shared under any
    // setting, and apps_only turns sharing off for the other families too.
    return family != "Private" && !apps_only;
  }
  Result<> set_available_to_all_choice(std::string_view family, const std::vector<fs::path>&,
                                       bool choice) const override {
    // Noted before the failure is returned, so a choice that fails still shows up among the calls.
    note(std::string("choice ") + std::string(family) + (choice ? " on" : " off"));
    if (choice_fails) return std::unexpected(store::StoreError{*choice_fails});
    return {};
  }
  Result<std::optional<std::vector<store::Conflict>>> make_available(std::string_view family,
                                                                     const std::vector<fs::path>&) const override {
    note("share " + std::string(family));
    if (share_fails) return std::unexpected(store::StoreError{*share_fails});
    // A conflict is a successful result that carries a list, unlike share_fails above, which is an
    // error. The tests rely on jobs treating the two differently.
    if (family == "Clash") return std::optional(std::vector{store::Conflict{"/fonts/a.ttf", "A-Regular"}});
    return std::optional<std::vector<store::Conflict>>{};
  }
  Result<std::vector<fs::path>> withdraw(std::string_view family, const std::vector<fs::path>&) const override {
    note("withdraw " + std::string(family));
    return std::vector<fs::path>{};
  }
  std::vector<store::FamilyPaths> store_families() const override { return families; }
  bool is_available_to_all(std::string_view family, const std::vector<fs::path>&) const override {
    return already_shared.contains(std::string(family));
  }
};

// Builds families of two files, 100 and 50 bytes, so a whole install has a total of 150 and
// "B.ttf" alone has 50.
std::shared_ptr<const Index> index_of(std::initializer_list<std::string> names) {
  auto index = std::make_shared<Index>();
  for (const auto& name : names) {
    Family family;
    family.family = name;
    family.source = "acme";
    family.files = {tovrin_font_store::index::FontFile{.path = name + "/A.ttf", .size = 100},
                    tovrin_font_store::index::FontFile{.path = name + "/B.ttf", .size = 50}};
    index->families.push_back(family);
  }
  return index;
}

class JobsTest : public ::testing::Test {
 protected:
  std::shared_ptr<Recorder> installer = std::make_shared<Recorder>();
  Jobs jobs;

  // The installer is read at each call, so a test can put a fresh Recorder in place between jobs
  // while the queue and its ids carry on.
  std::optional<std::uint64_t> start(Request request) { return jobs.start(nullptr, installer, nullptr, std::move(request)); }

  // Polls until no job is left, keeping every ended job in id order.
  std::vector<Jobs::Ended> finish() {
    std::vector<Jobs::Ended> all;
    // With no job running this returns an empty list at once. After 20 s it records a failure and
    // returns what it has, so a stuck worker cannot hang the whole test run.
    for (auto deadline = std::chrono::steady_clock::now() + 20s; !jobs.running.empty();) {
      for (auto& e : jobs.poll()) all.push_back(std::move(e));
      if (std::chrono::steady_clock::now() > deadline) ADD_FAILURE() << "jobs did not finish";
      if (std::chrono::steady_clock::now() > deadline) break;
      std::this_thread::sleep_for(1ms);
    }
    return all;
  }
};

TEST_F(JobsTest, JobsRunOneAtATimeInOrderOnTheFontJobsThread) {
  const auto index = index_of({"Alpha", "Beta"});
  installer->hold = true;
  // Atomic because the waker is called from the worker's thread while the test reads the count.
  std::atomic<int> wakes{0};
  // The executor has to be in place before the first start(), or the wakes of the early jobs would
  // not be counted.
  jobs.run_on(std::make_shared<gui::work::Executor>(gui::work::Executor::Options{.waker = [&] { ++wakes; }}));
  ASSERT_EQ(start(Install{0, index, AllAppsChoice::No}), 0u);
  ASSERT_EQ(start(Remove{{"Beta", {}, true}}), 1u);
  {
    std::unique_lock lock(installer->mutex);
    // Wait until the first install is on the worker and held. Without this the check below could
    // run before any call was made.
    installer->changed.wait(lock, [&] { return !installer->calls.empty(); });
  }
  // Gives a second job that wrongly ran in parallel the time to show up in the calls.
  std::this_thread::sleep_for(20ms);
  // The second job waits for the first.
  EXPECT_EQ(installer->seen(), std::vector<std::string>{"install Alpha"});
  installer->release();
  auto ended = finish();
  ASSERT_EQ(ended.size(), 2u);
  EXPECT_EQ(ended[0].id, 0u);
  EXPECT_EQ(ended[1].id, 1u);
  EXPECT_EQ(installer->seen(), (std::vector<std::string>{"install Alpha", "choice Alpha off", "remove Beta"}));
  // The set holds the names of the threads that made calls, so a single entry shows that both jobs
  // ran under the same thread name.
  EXPECT_EQ(installer->threads, std::set<std::string>{"font-jobs"});
  // A job wakes the window once its message is posted: the last wake may come after the poll.
  for (auto deadline = std::chrono::steady_clock::now() + 10s;
       wakes.load() < 2 && std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(1ms)) {
  }
  EXPECT_GE(wakes.load(), 2);

  // The worker ended with the queue; a later job gets a new one.
  ASSERT_EQ(start(Preview{1, index}), 2u);
  ended = finish();
  ASSERT_EQ(ended.size(), 1u);
  ASSERT_TRUE(ended[0].outcome);
  EXPECT_EQ(std::get<Previewed>(*ended[0].outcome).files, (std::vector{store::Downloaded{"Beta/A.ttf", "bytes"}}));
  EXPECT_EQ(installer->threads, std::set<std::string>{"font-jobs"});
}

TEST_F(JobsTest, RunningRecordsAndLookup) {
  const auto index = index_of({"Alpha Sans", "Beta"});
  // Holding the first install keeps all six jobs in the records while they are checked; nothing
  // polls before the release at the end.
  installer->hold = true;
  start(Install{0, index, AllAppsChoice::Yes});
  start(InstallFile{1, index, "Beta/B.ttf"});
  start(InstallFile{1, index, "Beta/Missing.ttf"});
  start(Remove{{"Gamma", {"/store/gamma/G-Bold.ttf", "/store/gamma/G.ttf"}, false}});
  start(SetChoice{"Delta", {}, true});
  start(SystemFonts{});

  const auto& r = jobs.running;
  ASSERT_EQ(r.size(), 6u);
  // The total is known as soon as the job is queued: the sum of the family's file sizes, 100 + 50.
  EXPECT_EQ(r.at(0).total, 150u);
  EXPECT_EQ(r.at(0).choice, AllAppsChoice::Yes);
  EXPECT_EQ(r.at(0).source, "acme");
  // A single-file install counts that file alone, 50 bytes for "Beta/B.ttf".
  EXPECT_EQ(r.at(1).total, 50u);
  EXPECT_EQ(r.at(1).detail, "Beta/B.ttf");
  EXPECT_EQ(r.at(1).choice, AllAppsChoice::NotChosen);
  // A path that the family does not have still makes a job, with a total of 0.
  EXPECT_EQ(r.at(2).total, 0u);
  // A removal shows the first of its paths as its detail.
  EXPECT_EQ(r.at(3).detail, "/store/gamma/G-Bold.ttf");
  EXPECT_EQ(r.at(3).kind, Kind::Remove);
  EXPECT_EQ(r.at(3).source, "");
  // A choice is recorded under the same kind as a sync of the system fonts. The family tells them
  // apart: "Delta" here, empty for job 5.
  EXPECT_EQ(r.at(4).kind, Kind::SystemFonts);
  EXPECT_EQ(r.at(4).family, "Delta");
  EXPECT_EQ(r.at(5).family, "");
  EXPECT_EQ(name(r.at(5).kind), "SystemFonts");

  struct Case {
    std::string source, family;
    std::optional<std::uint64_t> found;
  };
  // Names match whole and without regard to case, so "Alpha" does not find "Alpha Sans". An empty
  // source in the query matches a job from "acme", and the removal of "Gamma", which has no source
  // itself, is found under "other". Jobs 1 and 2 are both for "Beta", and the lower id is
  // returned.
  for (const Case& c : std::vector<Case>{{"", "ALPHA SANS", 0},
                                         {"acme", "alpha sans", 0},
                                         {"other", "Alpha Sans", std::nullopt},
                                         {"other", "gamma", 3},
                                         {"", "Beta", 1},
                                         {"", "Alpha", std::nullopt}}) {
    const Running* found = jobs.of(c.source, c.family);
    SCOPED_TRACE(c.source + "/" + c.family);
    if (!c.found)
      EXPECT_EQ(found, nullptr);
    else
      EXPECT_EQ(found, &r.at(*c.found));
  }
  // Has to come before finish(), which would otherwise poll until its deadline while the first
  // install is still held.
  installer->release();
  finish();
}

TEST_F(JobsTest, AFamilyOutsideTheIndexIsDroppedButUsesAnId) {
  const auto index = index_of({"Alpha"});
  // The index has one family, at position 0, so positions 1 and 7 are both out of range. They use
  // up ids 0 and 1, and the removal below gets 2.
  EXPECT_EQ(start(Install{1, index, AllAppsChoice::No}), std::nullopt);
  EXPECT_EQ(start(Preview{7, index}), std::nullopt);
  EXPECT_TRUE(jobs.running.empty());
  EXPECT_EQ(start(Remove{{"Alpha", {}, true}}), 2u);
  finish();
  std::this_thread::sleep_for(10ms);
  // finish() has taken the messages of the one real job. Anything found after the pause would come
  // from a job that should have been dropped.
  EXPECT_TRUE(jobs.drain().empty());
}

TEST_F(JobsTest, ProgressMessagesCarryTheInstallersCounts) {
  const auto index = index_of({"Alpha"});
  installer->steps = {100, 30, 20};
  start(Install{0, index, AllAppsChoice::No});
  std::vector<Msg> msgs;
  // Reads with drain() instead of finish(), because the single messages and their order matter
  // here. The loop ends once the last message is the done message.
  for (auto deadline = std::chrono::steady_clock::now() + 20s;
       (msgs.empty() || !std::holds_alternative<DoneMsg>(msgs.back())) && std::chrono::steady_clock::now() < deadline;
       std::this_thread::sleep_for(1ms))
    for (auto& m : jobs.drain()) msgs.push_back(std::move(m));
  // Three progress messages, one for each step, and the done message after them.
  ASSERT_EQ(msgs.size(), 4u);
  std::vector<std::uint64_t> done;
  for (std::size_t i = 0; i < 3; ++i) {
    const auto& p = std::get<ProgressMsg>(msgs[i]);
    EXPECT_EQ(p.total, 150u);
    done.push_back(p.done);
  }
  EXPECT_EQ(done, (std::vector<std::uint64_t>{100, 130, 150}));
}

TEST_F(JobsTest, InstallOutcomesByChoice) {
  struct Case {
    std::string name;
    AllAppsChoice choice;
    bool supported, apps_only;
    std::optional<std::string> choice_fails, share_fails;
    std::vector<std::string> calls;
    Installed expected;
  };
  // "Yes" is run with apps_only set, to show that an explicit choice wins over what shares()
  // answers. With NotChosen, shares() decides: false gives "choice Alpha off" and no copy, true
  // gives "choice Alpha on" and then the copy. Where sharing is unsupported, the job ends after
  // the install without recording a choice.
  const std::vector<Case> cases{
      {"unsupported", AllAppsChoice::Yes, false, false, {}, {}, {"install Alpha"}, {NotCopied{}, {}}},
      {"yes", AllAppsChoice::Yes, true, true, {}, {}, {"install Alpha", "choice Alpha on", "share Alpha"}, {Copied{}, {}}},
      {"no", AllAppsChoice::No, true, false, {}, {}, {"install Alpha", "choice Alpha off"}, {NotCopied{}, {}}},
      {"not chosen, apps only", AllAppsChoice::NotChosen, true, true, {}, {}, {"install Alpha", "choice Alpha off"},
       {NotCopied{}, {}}},
      {"not chosen", AllAppsChoice::NotChosen, true, false, {}, {}, {"install Alpha", "choice Alpha on", "share Alpha"},
       {Copied{}, {}}},
      {"copy fails", AllAppsChoice::Yes, true, false, {}, "disk full", {"install Alpha", "choice Alpha on", "share Alpha"},
       {CopyFailed{{"disk full"}}, {}}},
      // The files are in: the install is reported, the choice's failure beside it.
      {"choice fails", AllAppsChoice::Yes, true, false, "locked", {}, {"install Alpha", "choice Alpha on"},
       {NotCopied{}, store::StoreError{"locked"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new Recorder for each case keeps the calls and settings of one case out of the next.
    installer = std::make_shared<Recorder>();
    installer->supported = c.supported;
    installer->apps_only = c.apps_only;
    installer->choice_fails = c.choice_fails;
    installer->share_fails = c.share_fails;
    start(Install{0, index_of({"Alpha"}), c.choice});
    auto ended = finish();
    ASSERT_EQ(ended.size(), 1u);
    ASSERT_TRUE(ended[0].outcome);
    EXPECT_EQ(std::get<Installed>(*ended[0].outcome), c.expected);
    EXPECT_EQ(installer->seen(), c.calls);
  }
}

TEST_F(JobsTest, ChoiceAndSystemFontsJobs) {
  start(SetChoice{"Clash", {}, true});
  start(SetChoice{"Alpha", {}, false});
  auto ended = finish();
  ASSERT_EQ(ended.size(), 2u);
  // The choice itself went through, so the outcome is a success that lists the file in the way.
  EXPECT_EQ(std::get<ChoiceApplied>(*ended[0].outcome),
            (ChoiceApplied{true, std::vector{store::Conflict{"/fonts/a.ttf", "A-Regular"}}}));
  // Turning the choice off has no copy step and so no conflicts to list, which nullopt expresses.
  EXPECT_EQ(std::get<ChoiceApplied>(*ended[1].outcome), (ChoiceApplied{false, std::nullopt}));

  installer = std::make_shared<Recorder>();
  installer->families = {{"Shared", {}}, {"Private", {}}, {"Clash", {}}, {"Alpha", {}}};
  installer->already_shared = {"Shared"};
  start(SystemFonts{});
  ended = finish();
  ASSERT_EQ(ended.size(), 1u);
  EXPECT_EQ(std::get<SystemFontsSynced>(*ended[0].outcome).incomplete,
            (std::vector<std::pair<std::string, std::vector<store::Conflict>>>{
                {"Clash", {store::Conflict{"/fonts/a.ttf", "A-Regular"}}}}));
  // Of the four families, "Shared" is skipped because it is available already and "Private"
  // because shares() says no. The conflict of "Clash" is kept in the outcome, and the job still
  // goes on to "Alpha".
  EXPECT_EQ(installer->seen(), (std::vector<std::string>{"share Clash", "share Alpha"}));

  // A failed copy ends the job there.
  installer->share_fails = "disk full";
  installer->calls.clear();
  start(SystemFonts{});
  ended = finish();
  EXPECT_EQ(ended.at(0).outcome.error().text, "disk full");
  // Unlike a conflict, an error stops the sync: "Alpha" comes after "Clash" and is not tried.
  EXPECT_EQ(installer->seen(), std::vector<std::string>{"share Clash"});
}

TEST_F(JobsTest, CancellingAQueuedJobSkipsIt) {
  const auto index = index_of({"Alpha", "Beta"});
  installer->hold = true;
  const auto first = start(Install{0, index, AllAppsChoice::No});
  const auto second = start(Install{1, index, AllAppsChoice::No});
  {
    std::unique_lock lock(installer->mutex);
    // The first install must have reached the installer before it is cancelled. Cancelled while
    // still queued, it would be skipped like the second and the calls would be empty.
    installer->changed.wait(lock, [&] { return !installer->calls.empty(); });
  }
  EXPECT_TRUE(jobs.cancel(*second));
  EXPECT_TRUE(jobs.cancel(*first));
  // An id that belongs to no job is refused with false.
  EXPECT_FALSE(jobs.cancel(99));
  installer->release();
  auto ended = finish();
  // Cancelled jobs still end with an outcome each, so the panel can clear their records.
  ASSERT_EQ(ended.size(), 2u);
  EXPECT_EQ(ended[0].outcome.error().text, "cancelled");
  EXPECT_EQ(ended[1].outcome.error().text, "cancelled");
  // The running one was asked to stop; the queued one never reached the installer.
  EXPECT_EQ(installer->seen(), std::vector<std::string>{"install Alpha"});
}

// A host's job service runs the worker under the name it is given.
TEST_F(JobsTest, TheHostsJobServiceStartsTheWorker) {
  struct Named : tovrin_host::Jobs {
    std::vector<std::string> names;
    void spawn(std::string name, tovrin_host::Job job) override {
      names.push_back(name);
      // The join makes spawn() block until the worker has emptied the queue. Each start() below
      // therefore finds no worker left and asks for a new one, hence two names, and a single
      // poll() finds both jobs ended.
      std::thread(std::move(job)).join();
    }
  };
  auto service = std::make_shared<Named>();
  tovrin_host::Host host;
  host.jobs = service;
  jobs.start(&host, installer, nullptr, Remove{{"Alpha", {}, true}});
  jobs.start(&host, installer, nullptr, Remove{{"Beta", {}, true}});
  EXPECT_EQ(service->names, (std::vector<std::string>{"font-jobs", "font-jobs"}));
  EXPECT_EQ(jobs.poll().size(), 2u);
}

// A lane the executor's spawn drops unrun leaves the job queued for the next lane, in its order.
TEST_F(JobsTest, AWorkerThatNeverRanIsStartedAgain) {
  // Counts the calls to spawn. Shared, because the executor keeps its own copy of the callback.
  auto dropped = std::make_shared<int>(0);
  jobs.run_on(std::make_shared<gui::work::Executor>(
      gui::work::Executor::Options{.spawn = [dropped](std::string_view, gui::work::Lane lane) {
        // The first lane is destroyed here without having run, so "Alpha" stays in the queue. The
        // second start() brings a new lane, which runs "Alpha" and then "Beta".
        if ((*dropped)++ == 0) return;
        std::thread(std::move(lane)).detach();
      }}));
  jobs.start(nullptr, installer, nullptr, Remove{{"Alpha", {}, true}});
  EXPECT_EQ(*dropped, 1);
  jobs.start(nullptr, installer, nullptr, Remove{{"Beta", {}, true}});
  EXPECT_EQ(finish().size(), 2u);
  EXPECT_EQ(installer->seen(), (std::vector<std::string>{"remove Alpha", "remove Beta"}));
}

// The jobs are one queue of the window's executor: held as its lanes are, they wait, one lane for
// them all, and each job's message is posted, the window woken once the job has ended.
TEST_F(JobsTest, TheJobsRunOnTheExecutorsLanes) {
  std::vector<std::string> names;
  std::vector<gui::work::Lane> lanes;
  // A plain counter is enough: the lanes are run below on the test's own thread, and so is the
  // waker.
  std::size_t wakes = 0;
  const auto executor = std::make_shared<gui::work::Executor>(gui::work::Executor::Options{
      .spawn =
          [&](std::string_view name, gui::work::Lane lane) {
            names.emplace_back(name);
            lanes.push_back(std::move(lane));
          },
      .waker = [&] { ++wakes; },
  });
  jobs.run_on(executor);
  const auto index = index_of({"Alpha"});
  installer->steps = {100, 50};
  // Taken before the first job, so that the check further down counts the messages of these two
  // jobs alone.
  const std::uint64_t ready = executor->ready();
  start(Install{0, index, AllAppsChoice::No});
  start(Remove{{"Beta", {}, true}});
  // Two jobs were started but one lane was asked for: the second job joined the queue of the
  // first.
  EXPECT_EQ(names, std::vector<std::string>{"font-jobs"});
  EXPECT_TRUE(installer->seen().empty()) << "nothing runs while the lane is held";
  EXPECT_TRUE(jobs.drain().empty());
  // The list is emptied before its lanes run, so a lane that leads to another spawn would add to a
  // fresh list and not to the one being walked.
  for (auto& lane : std::exchange(lanes, {})) lane();
  EXPECT_EQ(installer->seen(), (std::vector<std::string>{"install Alpha", "choice Alpha off", "remove Beta"}));
  // Two progress messages, each woken at once, and two done messages, each woken as its job ended.
  EXPECT_EQ(executor->ready(), ready + 4);
  EXPECT_EQ(wakes, 4U);
  const auto ended = jobs.poll();
  ASSERT_EQ(ended.size(), 2U);
  EXPECT_TRUE(ended[0].outcome);
  EXPECT_TRUE(ended[1].outcome);
  // The record handed back with an ended job carries the last progress count, 100 + 50.
  EXPECT_EQ(ended[0].job.done, 150U);
}

// Jobs queued when the panel goes away still run; their messages go nowhere.
TEST_F(JobsTest, DroppedJobsStillRun) {
  {
    // A queue of its own, so that it can be destroyed at the end of the block while the fixture
    // lives on.
    Jobs gone;
    // Keeps the install of "Beta" from finishing before the queue has been destroyed.
    installer->hold = true;
    gone.start(nullptr, installer, nullptr, Remove{{"Alpha", {}, true}});
    gone.start(nullptr, installer, nullptr, Install{0, index_of({"Beta"}), AllAppsChoice::No});
  }
  installer->release();
  std::unique_lock lock(installer->mutex);
  // The three calls are the removal of "Alpha", the install of "Beta" and its choice. The last one
  // shows that a job goes on to its end after its queue has gone.
  EXPECT_TRUE(installer->changed.wait_for(lock, 20s, [&] { return installer->calls.size() == 3; }));
}

}  // namespace jobs_test
}  // namespace tovrin_font_manager::panel::jobs
