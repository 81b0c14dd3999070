/*
 * Exercises the settings of a font store against real files in a temporary folder, from reading
 * and rewriting to damage, user sources and the choice of preview service. The fixture opens two
 * handles on one folder, one for the user and one for an app, so each reads what the other wrote.
 * Tests plant a settings.json or call a setter, then compare the decoded values or the bytes on
 * disk. Damage reaches a reader as the unreadable flag with downloads off, and lasts until a
 * setter has kept a copy aside and rewritten the file.
 */
#include "tovrin_font_store/store.hpp"

#include "fixtures.hpp"

#include <tovrin_test_support/log_capture.hpp>
#include <tovrin_test_support/test_support.hpp>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>

namespace tovrin_font_store::store {
namespace settings_test {

namespace fs = std::filesystem;
using tovrin_test_support::read_file;
using tovrin_test_support::ScopedEnv;
using tovrin_test_support::TempDir;

// Runs python3 over `script` with the file path as its argument and returns what it prints.
std::string python(const std::string& script, const fs::path& file) {
  TempDir dir;
  auto path = dir.write("check.py", script);
  std::string out;
  // pclose as the deleter waits for the child to end. The pipe is declared after dir and so
  // destroyed before it, which keeps the script's folder in place while python3 runs.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(
      ::popen(("python3 '" + path.string() + "' '" + file.string() + "'").c_str(), "r"), ::pclose);
  char buffer[4096];
  while (auto n = std::fread(buffer, 1, sizeof buffer, pipe.get())) out.append(buffer, n);
  return out;
}

class Settings_ : public ::testing::Test {
 protected:
  // Declared before the two stores, which are built from its path; members are initialised in the
  // order they are declared.
  TempDir dir;
  // Keeps a value from the surrounding environment out of the tests, as the variable outranks both
  // the settings and the default.
  ScopedEnv no_preview{"TOVRIN_FONT_PREVIEW_URL", std::nullopt};
  // The fixed clock makes added_at predictable, so whole files can be compared as text.
  FontStore store = FontStore::make(dir.path(), false, StoreOptions{.now_s = [] { return 1'700'000'000; }});
  FontStore app = FontStore::make(dir.path(), true);
};

TEST_F(Settings_, MissingFileAndEmptyObjectGiveDefaults) {
  // The order matters: the first round needs the file to be missing, the second writes an empty
  // object.
  for (bool write_empty : {false, true}) {
    if (write_empty) dir.write("settings.json", "{}");
    EXPECT_EQ(store.settings(), Settings{});
    EXPECT_FALSE(store.network());
    EXPECT_TRUE(store.previews_enabled());
    EXPECT_FALSE(store.tovrin_apps_only());
    EXPECT_TRUE(store.user_sources().empty());
    EXPECT_EQ(store.preview_service_and_source().second, PreviewServiceOrigin::NoService);
    // The default answers only while the settings hold no network choice. It is cleared again
    // below so that the second round starts without one.
    store.network_default = true;
    EXPECT_TRUE(store.network());
    store.network_default.reset();
  }
}

TEST_F(Settings_, DamagedFilesTurnDownloadsOffUntilRewritten) {
  // Valid JSON that is merely too long: 17 bytes, 1048576 spaces and a brace make 1048594, which
  // is 18 over the reader's bound.
  const std::string big = "{\"previews\": true" + std::string(1'048'576, ' ') + "}";
  // One wrong member spoils the whole file. Among the rows are a repeated key, a number for a
  // boolean, a source without added_at, text after the object, and an array with a sixth value
  // where the settings have five fields.
  for (const std::string& text :
       {std::string(), std::string("not json"), std::string("{\"network\": \"maybe\"}"), big,
        std::string("{\"previews\": true, \"previews\": false}"), std::string("{\"previews\": 1}"),
        std::string("{\"user_sources\": [{\"url\": \"https://a\"}]}"), std::string("{} x"),
        std::string("[null, [], null, true, false, 1]")}) {
    dir.write("settings.json", text);
    // A default of true would turn downloads on for a file without a network choice, so the checks
    // below show that damage outranks it.
    store.network_default = true;
    const Settings s = store.settings();
    EXPECT_TRUE(s.unreadable) << text.substr(0, 60);
    EXPECT_EQ(s.network, Network::Off);
    EXPECT_FALSE(store.network());
  }
  dir.write("settings.json", "{\"network\": \"maybe\", \"previews\": false}");
  ASSERT_TRUE(store.enable_network());
  // Nothing is carried over from a damaged file: it said "previews": false, yet the rewrite starts
  // from the defaults and writes true.
  EXPECT_EQ(read_file(dir / "settings.json"),
            "{\n  \"network\": \"on\",\n  \"user_sources\": [],\n  \"preview_service\": null,\n  \"previews\": true,\n"
            "  \"tovrin_apps_only\": false\n}");
}

TEST_F(Settings_, AnUnreadableFileIsCopiedAsideBeforeItsFirstRewrite) {
  const std::string damaged = R"({"user_sources": [{"url": "https://fonts.example/i.json", "added_at": 5}],)"
                              R"( "preview_service": "https://previews.example", "network": "maybe"})";
  dir.write("settings.json", damaged);
  {
    tovrin_test_support::LogCapture log(tovrin_log::Level::Warn);
    ASSERT_TRUE(store.enable_network());
    // Comparing the whole list also proves that the warning is logged just once.
    EXPECT_EQ(log.messages(), std::vector<std::string>{(dir / "settings.json").string() +
                                                       " couldn't be read: a copy was kept as " +
                                                       (dir / "settings.json.bad").string() + " before it was written anew"});
  }
  EXPECT_EQ(read_file(dir / "settings.json.bad"), damaged);
  EXPECT_TRUE(store.network());
  // The rewritten file reads: later changes keep the copy as it was.
  ASSERT_TRUE(store.set_previews_enabled(false));
  EXPECT_EQ(read_file(dir / "settings.json.bad"), damaged);

  // Without a copy nothing is written: the damaged file stays as it was.
  dir.write("settings.json", "not json");
  fs::remove(dir / "settings.json.bad");
  // A folder with something in it can be neither unlinked nor replaced by a rename, so no copy can
  // take this name.
  fs::create_directories(dir / "settings.json.bad/inside");
  const auto refused = store.set_previews_enabled(true);
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().message().find("keeping a copy of the unreadable settings.json"), std::string::npos)
      << refused.error().message();
  // The refusal comes before the rewrite, so the only remaining record of the user's settings is
  // not lost.
  EXPECT_EQ(read_file(dir / "settings.json"), "not json");
}

std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> names;
  // Takes the top level only, and the set makes the result independent of the order in which the
  // folder is listed.
  for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

// A link at the copy's name, to a file outside the store or to nothing, is replaced by the copy:
// the file outside keeps its bytes and mode, and nothing new appears there.
TEST_F(Settings_, TheCopyAsideReplacesALinkAtItsNameAndWritesNothingOutside) {
  struct Case {
    const char* what;
    std::function<void(const fs::path& outside, const fs::path& aside)> plant;
  };
  const std::vector<Case> cases = {
      {"a symbolic link", [](const fs::path& outside, const fs::path& aside) { fs::create_symlink(outside / "kept", aside); }},
      {"a hard link", [](const fs::path& outside, const fs::path& aside) { fs::create_hard_link(outside / "kept", aside); }},
      {"a dangling link", [](const fs::path& outside, const fs::path& aside) { fs::create_symlink(outside / "new", aside); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir outside;
    outside.write("kept", "the user's own file");
    // The outside file gets 0640 and the settings 0600, so that the modes checked below tell which
    // file was touched.
    ASSERT_EQ(::chmod((outside / "kept").c_str(), 0640), 0);
    dir.write("settings.json", "not json");
    ASSERT_EQ(::chmod((dir / "settings.json").c_str(), 0600), 0);
    // Clears the copy left by the case before, since a link can't be created at a name in use.
    // Removing a symbolic link leaves its target alone.
    fs::remove(dir / "settings.json.bad");
    c.plant(outside.path(), dir / "settings.json.bad");

    ASSERT_TRUE(store.set_previews_enabled(false));
    EXPECT_FALSE(store.settings().previews);
    EXPECT_EQ(read_file(outside / "kept"), "the user's own file");
    struct ::stat st {};
    ASSERT_EQ(::stat((outside / "kept").c_str(), &st), 0);
    // The mask keeps the permission bits and drops the file type that st_mode also carries.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(names_in(outside.path()), std::set<std::string>{"kept"});
    // lstat does not follow links, so a symbolic link still in place would show as one and fail
    // the next check.
    ASSERT_EQ(::lstat((dir / "settings.json.bad").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    // A count of 2 would mean the copy still shares its data with the outside file through the
    // hard link.
    EXPECT_EQ(st.st_nlink, 1u);
    // The copy takes over the mode of the settings file, so keeping it opens the contents to
    // nobody new.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(read_file(dir / "settings.json.bad"), "not json");
    // Also shows that no temporary file is left behind.
    EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{".lock", "settings.json", "settings.json.bad"}));
  }
}

// Writes past a few MiB fail for as long as it lives, so that a copy aside that streams on fails the
// test instead of filling the disk.
class FileSizeLimit {
 public:
  // Lowers the soft limit to 16 MiB, 16 << 20 bytes, and leaves the hard limit as it was, because
  // a process without privileges could not raise that again.
  FileSizeLimit() {
    ::getrlimit(RLIMIT_FSIZE, &before_);
    // The default action of SIGXFSZ ends the process. With the signal ignored, a write past the
    // limit fails with an error that the test can report.
    sigxfsz_ = std::signal(SIGXFSZ, SIG_IGN);
    const struct ::rlimit limit {16u << 20, before_.rlim_max};
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  // The limit goes back before the signal handler, so the lowered limit never meets the default
  // action.
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &before_);
    std::signal(SIGXFSZ, sigxfsz_);
  }
  // The limit and the handler belong to the whole process, so a copy would put them back a second
  // time, perhaps too early.
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  // Filled by getrlimit in the constructor and written back unchanged in the destructor.
  struct ::rlimit before_ {};
  void (*sigxfsz_)(int) = SIG_DFL;
};

// A damaged file of no end, or one mostly holes, is kept aside up to what the reader could have
// taken: the store goes on with its defaults and nothing else of it changes.
TEST_F(Settings_, AnEndlessOrSparseFileIsKeptAsideOnlyUpToTheReadersBound) {
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> plant;
    bool rewritten;  // a link into /proc leads to no folder the rewrite can write in
  };
  const std::vector<Case> cases = {
      {"a sparse file of 1 GiB",
       [](const fs::path& at) {
         // resize_file needs a file that exists. Growing an empty one to 1 << 30 bytes leaves a
         // hole, so the case takes hardly any disk space.
         std::ofstream(at).close();
         fs::resize_file(at, std::uintmax_t{1} << 30);
       },
       true},
      {"a link to /proc/self/pagemap", [](const fs::path& at) { fs::create_symlink("/proc/self/pagemap", at); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // On the first round there is nothing to remove, which fs::remove reports as false and not as
    // an error. Later it drops the link itself and leaves /proc alone.
    for (const char* name : {"settings.json", "settings.json.bad"}) fs::remove(dir / name);
    // Stands in the store as a witness: the checks below expect its bytes unchanged.
    dir.write("manifest.json", "{\"families\": []}");
    c.plant(dir / "settings.json");
    ASSERT_TRUE(store.settings().unreadable);

    // Has to come after the planting, as growing a file to 1 GiB would itself break the limit. It
    // ends with each round, so the next case can plant its file too.
    const FileSizeLimit limit;
    tovrin_test_support::LogCapture log(tovrin_log::Level::Warn);
    EXPECT_EQ(bool(store.set_previews_enabled(false)), c.rewritten);
    // The warning is expected in both cases, even where the rewrite then fails, because the copy
    // is made first.
    EXPECT_EQ(log.messages(), std::vector<std::string>{(dir / "settings.json").string() +
                                                       " couldn't be read: its first 1048576 bytes were kept as " +
                                                       (dir / "settings.json.bad").string() + " before it was written anew"});
    // Exactly the bound: a shorter copy would lose bytes the reader could have taken.
    EXPECT_EQ(fs::file_size(dir / "settings.json.bad"), MAX_SETTINGS_BYTES);
    EXPECT_EQ(names_in(dir.path()),
              (std::set<std::string>{".lock", "manifest.json", "settings.json", "settings.json.bad"}));
    EXPECT_EQ(read_file(dir / "manifest.json"), "{\"families\": []}");
    EXPECT_EQ(store.settings().unreadable, !c.rewritten);
    // The setter asked for false. Where the rewrite failed the file is still unreadable, and the
    // default of true shows instead.
    EXPECT_EQ(store.previews_enabled(), !c.rewritten);
  }
}

// A FIFO never gives an end, and a link leads out of the store: at a cached user index either is an
// index not downloaded yet, told at once, and the built-in families still come.
TEST_F(Settings_, AFifoOrLinkAtACachedUserIndexIsNotDownloadedYet) {
  TempDir outside;
  const auto elsewhere = outside.write("index.json", "{}");
  const std::string url = "https://a.example/i.json";
  ASSERT_TRUE(store.add_user_source(url));
  // The source was added without a download, so the folder is made here in case it is not there
  // yet.
  fs::create_directories(dir / "indexes");
  const std::vector<std::pair<const char*, std::function<void(const fs::path&)>>> plants = {
      {"a FIFO", [](const fs::path& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); }},
      {"a link", [&](const fs::path& at) { fs::create_symlink(elsewhere, at); }},
  };
  for (const auto& [what, plant] : plants) {
    SCOPED_TRACE(what);
    // Makes room for the next plant; on the first round there may be nothing to remove.
    fs::remove(store.user_cache(url));
    plant(store.user_cache(url));
    // Opening a FIFO to read normally waits for a writer, and none comes here, so a plain open
    // would hang the test.
    const auto offline = store.offline_indexes();
    // Exactly one problem: the user's source is reported, and the built-in indexes load without
    // any.
    ASSERT_EQ(offline.problems.size(), 1u);
    EXPECT_EQ(offline.problems[0].source, url);
    EXPECT_EQ(offline.problems[0].message, "not downloaded yet");
    EXPECT_GT(offline.families.size(), 100u);
    EXPECT_FALSE(offline.families_named("Noto Sans").empty());
    EXPECT_EQ(read_file(elsewhere), "{}");
  }
  // The same at the settings themselves: read as damaged at once, downloads off.
  ASSERT_TRUE(store.set_previews_enabled(false));
  // Moves the readable settings out of the store, to serve below as the target of the link.
  fs::rename(dir / "settings.json", outside / "settings.json");
  ASSERT_EQ(::mkfifo((dir / "settings.json").c_str(), 0600), 0);
  EXPECT_TRUE(store.settings().unreadable);
  EXPECT_FALSE(store.network());
  // The settings, unlike the store's own files, may be a link the user keeps elsewhere.
  fs::remove(dir / "settings.json");
  fs::create_symlink(outside / "settings.json", dir / "settings.json");
  EXPECT_FALSE(store.settings().unreadable);
  // False is the value saved before the move, and the default is true, so the link was really
  // followed.
  EXPECT_FALSE(store.settings().previews);
}

TEST_F(Settings_, ReadingTheArrayFormAndIgnoringUnknownKeys) {
  // The array gives the fields in the order they are written: network, user_sources,
  // preview_service, previews, tovrin_apps_only. The fourth value, false, is therefore previews,
  // and the missing fifth keeps its default.
  dir.write("settings.json", R"(["on", [{"url": "https://a.example/i.json", "added_at": 5}], null, false])");
  Settings s = store.settings();
  EXPECT_FALSE(s.unreadable);
  EXPECT_EQ(s.network, Network::On);
  ASSERT_EQ(s.user_sources.size(), 1u);
  EXPECT_EQ(s.user_sources[0], (UserSource{"https://a.example/i.json", std::nullopt, 5}));
  EXPECT_FALSE(s.previews);
  EXPECT_FALSE(s.tovrin_apps_only);

  // An unknown key is skipped along with everything nested in it, and a null network means no
  // choice, the same as leaving it out.
  dir.write("settings.json", R"({"extra": [1, {"x": 2}], "network": null, "tovrin_apps_only": true})");
  s = store.settings();
  EXPECT_FALSE(s.unreadable);
  EXPECT_FALSE(s.network);
  EXPECT_TRUE(s.tovrin_apps_only);
}

TEST_F(Settings_, SettersWriteTheExactFormatThatPythonReadsBack) {
  // The spaces around the URL are gone from the file below.
  ASSERT_TRUE(store.add_user_source("  https://fonts.example/index.json  "));
  // Both slashes at the end are dropped, while the capital in the host and the two UTF-8 bytes are
  // kept as given.
  ASSERT_TRUE(store.set_preview_service("https://Preview.example/\xC3\xA9//"));
  ASSERT_TRUE(store.set_tovrin_apps_only(true));
  ASSERT_TRUE(store.disable_network());
  EXPECT_EQ(
      read_file(dir / "settings.json"),
      "{\n  \"network\": \"off\",\n  \"user_sources\": [\n    {\n      \"url\": \"https://fonts.example/index.json\",\n"
      "      \"added_at\": 1700000000,\n      \"last_sha256\": null\n    }\n  ],\n"
      "  \"preview_service\": \"https://Preview.example/\xC3\xA9\",\n  \"previews\": true,\n"
      "  \"tovrin_apps_only\": true\n}");
  // A second JSON parser checks the file independently. The accented letter is compared inside the
  // script through an escape, so the printed text is plain ASCII whatever the locale, and list(d)
  // shows the order of the keys.
  const std::string printed = python(
      "import json, sys\n"
      "d = json.load(open(sys.argv[1], encoding='utf-8'))\n"
      "print(d['network'], d['user_sources'][0]['url'], d['user_sources'][0]['added_at'],\n"
      "      d['user_sources'][0]['last_sha256'], d['preview_service'] == 'https://Preview.example/\\u00e9',\n"
      "      d['previews'], d['tovrin_apps_only'], list(d))\n",
      dir / "settings.json");
  EXPECT_EQ(printed,
            "off https://fonts.example/index.json 1700000000 None True True True "
            "['network', 'user_sources', 'preview_service', 'previews', 'tovrin_apps_only']\n");
}

TEST_F(Settings_, UserOnlySettersRefuseAnAppHandleBeforeAnythingElse) {
  EXPECT_EQ(app.enable_network().error().kind, Error::Kind::UserOnly);
  EXPECT_EQ(app.set_previews_enabled(false).error().kind, Error::Kind::UserOnly);
  EXPECT_EQ(app.set_tovrin_apps_only(true).error().kind, Error::Kind::UserOnly);
  // The URL is bad as well, yet the answer is UserOnly: the handle is judged before the argument.
  EXPECT_EQ(app.set_preview_service("not a url").error().kind, Error::Kind::UserOnly);
  EXPECT_EQ(app.add_user_source("ftp://x").error().kind, Error::Kind::UserOnly);
  // No lock file means that the refused calls did not get as far as locking the store.
  EXPECT_FALSE(fs::exists(dir / ".lock"));
  // An app may still turn downloads off and remove a source; what it may not do is turn them on or
  // add one. Removing a source that isn't listed succeeds.
  ASSERT_TRUE(app.disable_network());
  ASSERT_TRUE(app.remove_user_source("https://a.example"));
  EXPECT_EQ(app.settings().network, Network::Off);
}

TEST_F(Settings_, UserSources) {
  auto refused = store.add_user_source(" http://fonts.example/i.json ");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "http://fonts.example/i.json is not an https URL");
  // The URL is checked before the lock is taken, so a refusal leaves no trace in the folder.
  EXPECT_FALSE(fs::exists(dir / ".lock"));

  ASSERT_TRUE(store.add_user_source("https://a.example/i.json"));
  // Trimmed, this is the URL already listed; adding it again succeeds and changes nothing.
  ASSERT_TRUE(store.add_user_source(" https://a.example/i.json"));
  EXPECT_EQ(store.user_sources().size(), 1u);
  // 63 more beside the first make 64, the most the list holds.
  for (int i = 1; i < 64; ++i) ASSERT_TRUE(store.add_user_source("https://a.example/" + std::to_string(i)));
  EXPECT_EQ(store.user_sources().size(), 64u);
  // Past the limit the call still succeeds, but the new source is dropped: the list stays at 64
  // and ends with number 63.
  ASSERT_TRUE(store.add_user_source("https://a.example/65"));
  EXPECT_EQ(store.user_sources().size(), 64u);
  EXPECT_EQ(store.user_sources().back().url, "https://a.example/63");

  // The cache file is named after the text as given, so a near miss removes no source but its own cache.
  const fs::path cache = store.user_cache("https://a.example/i.json ");
  EXPECT_EQ(cache.parent_path(), dir / "indexes");
  // The name is built from the first 16 hex digits of the digest, and the space at the end counts
  // towards it.
  EXPECT_EQ(cache.filename().string(), "user-" + verify::sha256_hex("https://a.example/i.json ").substr(0, 16));
  dir.write("indexes/" + cache.filename().string(), "cached");
  ASSERT_TRUE(store.remove_user_source("https://a.example/i.json "));
  EXPECT_FALSE(fs::exists(cache));
  EXPECT_EQ(store.user_sources().size(), 64u);
  // The exact text does match, so 64 becomes 63, and the others keep their order with number 1 now
  // first.
  ASSERT_TRUE(store.remove_user_source("https://a.example/i.json"));
  EXPECT_EQ(store.user_sources().size(), 63u);
  EXPECT_EQ(store.user_sources().front().url, "https://a.example/1");
}

TEST(NormalizeServiceUrl, Table) {
  struct Case {
    std::string in;
    std::optional<std::string> out;
  };
  const std::vector<Case> cases = {
      {"https://preview.example///", "https://preview.example"},
      {"  https://preview.example/base/ \t", "https://preview.example/base"},
      {"http://127.0.0.1:8080/", "http://127.0.0.1:8080"},
      {"http://[::1]:9/x", "http://[::1]:9/x"},
      {"https://Preview.EXAMPLE", "https://Preview.EXAMPLE"},
      {"http://localhost:8080", std::nullopt},
      {"http://127.0.0.1.evil.example", std::nullopt},
      {"https://preview.example/?q", std::nullopt},
      {"https://preview.example/#f", std::nullopt},
      {"https://user@preview.example", std::nullopt},
      {"HTTPS://preview.example", std::nullopt},
      {"https:///path", std::nullopt},
      {"https://pre view.example", std::nullopt},
      {"https://preview.example/a\\b", std::nullopt},
      {"https://preview.example/\xC2\xA0x", std::nullopt},
      {"https://preview.example/\xE3\x80\x80x", std::nullopt},
      {"///", std::nullopt},
      {"https://" + std::string(1992, 'a') + "/", "https://" + std::string(1992, 'a')},
      {"https://" + std::string(1993, 'a'), std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(normalize_service_url(c.in), c.out) << c.in.substr(0, 40);
}

TEST_F(Settings_, PreviewServiceOrigin) {
  // The default is normalised too, so its slash is missing from the result.
  store.default_preview_service = "https://default.example/";
  EXPECT_EQ(store.preview_service_and_source(),
            std::pair(std::optional<std::string>("https://default.example"), PreviewServiceOrigin::FromDefault));

  // A setting that is valid JSON but no acceptable service URL is passed over in favour of the
  // default.
  dir.write("settings.json", R"({"preview_service": "http://localhost"})");
  EXPECT_EQ(store.preview_service_and_source().second, PreviewServiceOrigin::FromDefault);

  ASSERT_TRUE(store.set_preview_service(" https://chosen.example/ "));
  EXPECT_EQ(store.preview_service_and_source(),
            std::pair(std::optional<std::string>("https://chosen.example"), PreviewServiceOrigin::FromSettings));
  auto refused = store.set_preview_service("http://localhost:80");
  ASSERT_FALSE(refused);
  // The message repeats the refused URL and names the forms that are accepted.
  EXPECT_EQ(refused.error().message(), "http://localhost:80 is not an https URL, or an http URL to 127.0.0.1 or [::1]");

  {
    // A variable with nothing but spaces counts as unset, so the settings decide.
    ScopedEnv blank("TOVRIN_FONT_PREVIEW_URL", "   ");
    EXPECT_EQ(store.preview_service_and_source().second, PreviewServiceOrigin::FromSettings);
  }
  {
    ScopedEnv env("TOVRIN_FONT_PREVIEW_URL", "http://127.0.0.1:9/");
    EXPECT_EQ(store.preview_service_and_source(),
              std::pair(std::optional<std::string>("http://127.0.0.1:9"), PreviewServiceOrigin::FromEnvironment));
  }
  {
    // A bad URL in the variable switches the service off; neither the settings nor the default
    // steps in, though both are set here.
    ScopedEnv env("TOVRIN_FONT_PREVIEW_URL", "http://elsewhere.example");
    EXPECT_EQ(store.preview_service_and_source(),
              std::pair(std::optional<std::string>(), PreviewServiceOrigin::NoService));
  }
  ASSERT_TRUE(store.set_preview_service(std::nullopt));
  EXPECT_EQ(store.preview_service_and_source().second, PreviewServiceOrigin::FromDefault);
  // The default is still set, but damaged settings could have held another choice, so no service
  // is used.
  dir.write("settings.json", "damaged");
  EXPECT_EQ(store.preview_service_and_source().second, PreviewServiceOrigin::NoService);
}

TEST(UserIndex, ChangedDigestMarksEverySource) {
  const std::string bytes = fixtures::document().dump();
  UserSource fresh{"https://a.example/i.json", std::nullopt, 1};
  // With no digest remembered there is nothing to compare, so a source read for the first time is
  // not marked.
  auto unmarked = sources::user_index(bytes, fresh);
  ASSERT_TRUE(unmarked) << unmarked.error().message();
  // Without this the loop below would pass on an empty list and prove nothing.
  ASSERT_FALSE(unmarked->sources.empty());
  for (const auto& s : unmarked->sources) EXPECT_FALSE(s.changed);

  fresh.last_sha256 = verify::sha256_hex(bytes);
  auto same = sources::user_index(bytes, fresh);
  for (const auto& s : same->sources) EXPECT_FALSE(s.changed);
  // A remembered digest that differs from that of the bytes marks every source in the index, not
  // just one.
  fresh.last_sha256 = std::string(64, '0');
  auto changed = sources::user_index(bytes, fresh);
  for (const auto& s : changed->sources) EXPECT_TRUE(s.changed);
}

}  // namespace settings_test
}  // namespace tovrin_font_store::store
