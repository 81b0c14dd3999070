// Every reader of outside bytes, fed damaged copies of valid inputs: each must answer (a value or
// its refusal) without crashing or reading out of bounds. Runs under the sanitizers in CI.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "github_fixture.hpp"
#include "nightly_fixture.hpp"
#include "palevo_launcher_core/args.hpp"
#include "palevo_launcher_core/details.hpp"
#include "palevo_launcher_core/nightly.hpp"
#include "palevo_launcher_core/platform.hpp"
#include "palevo_launcher_core/release.hpp"
#include "palevo_launcher_core/time.hpp"
#include "palevo_launcher_core/feed.hpp"
#include "palevo_launcher_core/notices.hpp"
#include "signing_fixture.hpp"

namespace hostile_input_test {

namespace {

using namespace palevo_launcher_core;

// Flips, drops, duplicates and cuts bytes; deterministic for a given seed.
class Mutator {
  // Bytes that JSON, versions, paths and time stamps give meaning to, plus 0xff, which is never
  // valid UTF-8, and 0xc3, which opens a two-byte UTF-8 sequence.
  static constexpr std::string_view NOISE = "{}[]\",:\\\xff\xc3-.~ ";

 public:
  // The output of std::mt19937 is fixed by the standard, so a failing round comes back on every
  // run with the same seed.
  explicit Mutator(unsigned seed) : rng_(seed) {}
  // Works on its own copy, so the caller's sample stays whole. The generator moves on with each
  // call, so a result depends on the calls made before it.
  std::string operator()(std::string s) {
    const int edits = 1 + static_cast<int>(rng_() % 4);
    // An edit can empty the string, and the modulo by its size would then divide by zero, so the
    // loop stops early.
    for (int i = 0; i < edits && !s.empty(); ++i) {
      // The position is below the size, which keeps erase, insert and substr from throwing
      // out_of_range.
      const std::size_t at = rng_() % s.size();
      switch (rng_() % 5) {
        case 0: s[at] = static_cast<char>(rng_() % 256); break;
        // Takes out 1 to 8 bytes; erase clips the count at the end of the string.
        case 1: s.erase(at, 1 + rng_() % 8); break;
        // substr makes a separate copy before the insert. With "abcd", position 1 and length 2 the
        // result is "abcbcd".
        case 2: s.insert(at, s.substr(at, 1 + rng_() % 16)); break;
        // Position 0 leaves an empty string, which a reader must also answer.
        case 3: s.resize(at); break;
        default: s.insert(at, 1, NOISE[rng_() % NOISE.size()]); break;
      }
    }
    return s;
  }

 private:
  std::mt19937 rng_;
};

TEST(HostileInput, TextReaders) {
  const std::string samples[] = {
      "palevo-v1.2.3-rc.1+build.7", "2024-02-29T12:00:00.123+01:00", "--size 10 \"my file\" 'x'",
      "inkpad-1.2.3-beta.1-macos-arm64.tar.gz", "inkpad_1.2.3_x86_64_en-US.msi",
      std::string(64, 'a') + "  *app.dmg\r\n" + std::string(64, 'B') + " x.tar.gz\n",
      "https://github.com/wendmoor/nodric/releases/tag/v1.2.3",
  };
  constexpr std::string_view stems[] = {"inkpad"};
  Mutator mutate(7);
  // The seven samples take turns, about 428 rounds each. A damaged text goes to every reader
  // below, so a reader also meets input shaped for another one.
  for (int round = 0; round < 3000; ++round) {
    const std::string text = mutate(samples[round % std::size(samples)]);
    (void)version::parse(text);
    (void)time::parse_rfc3339(text);
    (void)args::split(text);
    (void)platform::parse_asset_name(text, stems);
    (void)release::parse_sha256sums(text);
    (void)release::safe_web_link(text);
    (void)release::safe_release_html_url("wendmoor/nodric", text);
    (void)release::tag_from_redirect(text, "wendmoor/nodric");
    (void)release::download_url_under_mirror(text, "https://github.com/");
  }
}

TEST(HostileInput, CodeHostAnswers) {
  const std::string repo = "wendmoor/nodric";
  auto r = fixtures::github_release(repo, "v1.2.3", "notes \u00e9\u2026");
  // The digest has the full 64 hex digits, so the undamaged asset is well formed and damage starts
  // from a plausible entry.
  r["assets"].push_back(fixtures::github_asset(repo, "v1.2.3", "a.dmg", 5, "sha256:" + std::string(64, 'c')));
  const std::string list = nlohmann::json::array({r}).dump();
  Mutator mutate(11);
  for (int round = 0; round < 500; ++round) {
    const std::string text = mutate(list);
    (void)release::parse_github_versions(text, repo);
    (void)release::parse_github_release_list(text, repo);
    (void)release::parse_github_release(text.substr(1), repo);
    (void)release::parse_cache(text);
  }
}

TEST(HostileInput, NightlyDescriptorReader) {
  fixtures::NightlyBuild b;
  // An indent of 1 spreads the members over many lines, so faults fall on different line numbers.
  const std::string text = b.descriptor.dump(1);
  Mutator mutate(13);
  for (int round = 0; round < 500; ++round) {
    const auto result = nightly::read(mutate(text));
    // Some edits leave a readable descriptor, such as one changed digit inside a number, so
    // success is allowed. A refusal must say where the fault is.
    if (!result) {
      EXPECT_NE(result.error().text.find(" at line "), std::string::npos) << result.error();
    }
  }
}

TEST(HostileInput, JpegHeaders) {
  std::string jpeg = "\xff\xd8\xff\xe0";
  // The explicit length is needed because the literal holds zero bytes; without it the string
  // would end at the first one.
  jpeg += std::string("\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00", 16);
  jpeg += std::string("\xff\xc0\x00\x0b\x08\x02\x58\x03\x20\x01\x01\x11\x00", 13);
  jpeg += std::string("\xff\xda\x00\x08\x01\x01\x00\x00\x3f\x00", 10);
  Mutator mutate(17);
  for (int round = 0; round < 5000; ++round) {
    // The span passed on does not own its bytes, so the damaged string needs a name that outlives
    // the call.
    const std::string bytes = mutate(jpeg);
    (void)details::jpeg_dimensions(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  }
}

TEST(HostileInput, FeedAndSignedDocumentReaders) {
  const std::string json = R"({"release_info": {"last_fetched": "2027-01-15T10:00:00Z", "apps": {"lumetto": {
    "repo": "wendmoor/lumetto", "app_last_fetched": "2027-01-15T09:00:00Z", "latest_release": {"tag": "v1.4.0",
    "assets": [{"name": "a.dmg", "size_bytes": 5, "download_url": "https://github.com/wendmoor/lumetto/releases/download/v1.4.0/a.dmg"}]}}}},
    "app_renames": [{"old_name": "A", "old_name_lower": "a", "new_name": "\u00c9", "new_name_lower": "\u00c9"}],
    "repo_renames": [["wendmoor/a", "wendmoor/b"]]})";
  const std::string toml = "generated_at = \"2027-01-01T00:00:00Z\"\n[launcher.releases.stable]\ntag = \"v1\"\n"
                           "[[apps]]\nid = \"lumetto\"\nname = \"Lumetto\"\ntagline = \"t\"\ncolor = [1, 2, 3]\n"
                           "ink_light = [1, 2, 3]\nink_dark = [1, 2, 3]\nrepo = \"wendmoor/lumetto\"\nkind = \"official\"\n"
                           "publisher = \"Palevo\"\nmac_team = \"W7DM2PLV4K\"\nicon_url = \"u\"\nicon_sha256 = \"s\"\n"
                           "desktop_categories = []\nstartup_wm_class = \"w\"\n"
                           "details = { headline = \"h\", about = \"a\", platforms = \"p\", shots = [[\"k\", \"c\", \"u\"]] }\n"
                           "releases.stable = [\"v1.4.0\", \"n\", \"2027-01-01T00:00:00Z\"]\n"
                           "[[announcements]]\nid = \"a\"\ntitle = \"T\"\nlink = \"https://x.example/\"\n";
  const fixtures::QuickSigner signer;
  // The undamaged document must pass first. Otherwise each round could stop at the same early
  // refusal and the deeper readers would go untested.
  ASSERT_TRUE(feed::Feed::parse_signed_catalog_with_key(toml, signer.sign(toml), signer.key()));
  Mutator mutate(11);
  const catalog::TovrinApp& lumetto = *catalog::builtin_app("lumetto");
  for (int round = 0; round < 400; ++round) {
    // Damaged text that still parses is also queried, since odd values may only matter once they
    // are used.
    if (const auto f = feed::Feed::parse(mutate(json))) {
      (void)f->answer(lumetto, 1'800'000'000);
    }
    const std::string doc = mutate(toml);
    // Signed after the damage, so the signature fits the damaged bytes and the document gets
    // beyond the signature check. The last call in the loop damages the signature instead.
    const std::string sig = signer.sign(doc);
    if (const auto f = feed::Feed::parse_signed_catalog_with_key(doc, sig, signer.key())) {
      (void)f->answer_prerelease(lumetto, 1'800'000'000);
    }
    (void)hosted_catalog::VerifiedCatalog::verify_with_key(doc, sig, signer.key());
    (void)notices::Notices::verify_with_key(doc, sig, 1'800'000'000, signer.key());
    (void)hosted_catalog::check_signature(doc, mutate(sig), 1048576, signer.key());
  }
}

}  // namespace

}  // namespace hostile_input_test
