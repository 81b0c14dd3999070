#include "harness.hpp"

#include "common.hpp"
#include "plist.hpp"
#include "signing.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>

namespace codesign_test {

namespace fs = std::filesystem;
using standin_test::run_program;
using standin_test::Tools;
using tovrin_test_support::read_file;
using tovrin_tool_paths::Tool;

namespace signing = tovrin_macos_standins::signing;

namespace {

// The trusted publisher's team in the trust file and the team the requirements ask for; both sides
// must agree for the identity check to pass.
constexpr const char* TEAM = "ABCDE12345";

// The requirement texts the launcher builds.
std::string designated(const std::string& team, const std::vector<std::string>& ids) {
  // The leading "=" marks the text as an inline requirement. Identifiers are joined with "or"
  // inside one pair of parentheses, so the ids a and b end in (identifier "a" or identifier "b")
  // and the certificate conditions apply to both. The list must not be empty, since that would
  // leave "and ()".
  std::string r =
      "=anchor apple generic and certificate 1[field.1.2.840.113635.100.6.2.6] exists and certificate "
      "leaf[field.1.2.840.113635.100.6.1.13] exists and certificate leaf[subject.OU]=\"" + team + "\" and (";
  for (std::size_t i = 0; i < ids.size(); ++i) r += (i ? " or " : "") + std::string("identifier \"") + ids[i] + "\"";
  return r + ")";
}
// Asks for the anchor and the team but for no certificate fields and no identifier, so it does not
// tell bundles of one team apart. The spaces around "=" differ from designated(), which has the
// parser read both spellings.
std::string team_only(const std::string& team) {
  return "=anchor apple generic and certificate leaf[subject.OU] = \"" + team + "\"";
}

// Reads the base64 public key beside a key path. It serves the keys of SetUp(), which writes that
// file itself, and the key the kit's keygen makes.
std::string pub(const fs::path& key) { return tovrin_macos_standins::trim(read_file(key.string() + ".pub")); }

// googletest builds a new fixture for each test, so keys, trust file, settings and bundle are
// fresh every time and a test may damage them freely.
class StandinSigning : public ::testing::Test {
 public:
  void SetUp() override {
    // Four separate key pairs. Only the public halves reach the disk; the secret halves stay in
    // `keys` and go straight to the signing functions.
    for (const char* k : {"publisher", "stranger", "notary", "rogue-notary"}) {
      keys[k] = signing::generate_key();
      const auto& pk = keys[k].public_key;
      // The stream is a temporary, so the file is flushed and closed at the end of this statement,
      // before pub() reads it below.
      std::ofstream(key(k).string() + ".pub")
          << tovrin_macos_standins::base64_encode(std::string(reinterpret_cast<const char*>(pk.data()), pk.size()));
    }
    // Both signers share these certificate fields, so they differ in nothing but name, key and
    // team, and a refused "other-team" bundle can be put down to its team.
    const nlohmann::json developer_id = {{"leaf_fields", {"1.2.840.113635.100.6.1.13"}},
                                         {"intermediate_fields", {"1.2.840.113635.100.6.2.6"}}};
    nlohmann::json publisher = developer_id;
    publisher.update({{"name", "publisher"}, {"public_key", pub(key("publisher"))}, {"team", TEAM}});
    nlohmann::json other = developer_id;
    // The key called "stranger" is trusted, but only under the name "other-team". Signing with it
    // as "publisher" or "nobody" must therefore fail.
    other.update({{"name", "other-team"}, {"public_key", pub(key("stranger"))}, {"team", "ZZZZZ99999"}});
    // "rogue-notary" is left out on purpose of this list, which makes its tickets worthless. The
    // extra braces around the notary's object make the value an array of one.
    nlohmann::json trust = {{"signers", {publisher, other}},
                            {"notaries", {{{"name", "notary"}, {"public_key", pub(key("notary"))}}}}};
    std::ofstream(tools.dir() / "trust.json") << trust.dump();
    tools.configure({{"trust_file", "trust.json"}});
    standin_test::make_bundle(app(), "ai.brevant.demo", "Demo");
  }

  fs::path key(const std::string& name) const { return tools.scratch() / (name + ".key"); }
  fs::path app() const { return tools.scratch() / "Demo.app"; }

  // Key and signer name are separate arguments so that a case can claim a name that belongs to
  // another key. A failed ASSERT_TRUE leaves only this helper; the calling test is marked as
  // failed but runs on.
  void sign(const std::string& key_name, const std::string& signer, const fs::path& bundle) const {
    const auto r = signing::sign_bundle(bundle, keys.at(key_name), signer, std::nullopt);
    ASSERT_TRUE(r) << r.error();
  }
  // The ticket names "notary" whichever key signs it, so a ticket made with "rogue-notary" carries
  // a trusted name and fails on its signature alone.
  void notarize(const std::string& key_name, const fs::path& bundle) const {
    const auto r = signing::notarize_bundle(bundle, keys.at(key_name), "notary");
    ASSERT_TRUE(r) << r.error();
  }

  // The three checks of an install, then the assessment.
  std::vector<standin_test::Run> runs(const fs::path& bundle, const std::vector<std::string>& ids = {"ai.brevant.demo"}) const {
    // The order is fixed: integrity, identity, notarization, assessment. The expected code lists
    // follow it, and the first element is the one whose error text gets compared.
    return {
        tools.run(Tool::Codesign, {"--verify", "--all-architectures", "--deep", "--strict", bundle.string()}),
        tools.run(Tool::Codesign, {"--verify", "--all-architectures", "--strict", "-R", designated(TEAM, ids), bundle.string()}),
        tools.run(Tool::Codesign, {"--verify", "--check-notarization", "-R=notarized", bundle.string()}),
        tools.run(Tool::Spctl, {"--assess", "--type", "execute", "--ignore-cache", "--no-cache", "--raw", bundle.string()}),
    };
  }
  std::vector<int> checks(const fs::path& bundle, const std::vector<std::string>& ids = {"ai.brevant.demo"}) const {
    std::vector<int> codes;
    for (const auto& r : runs(bundle, ids)) codes.push_back(r.code);
    return codes;
  }

  // Filled by SetUp(); the helpers use at(), so a misspelt key name throws instead of signing with
  // an empty key.
  std::map<std::string, signing::KeyPair> keys;
  Tools tools;
};

// The accepting case that the refusals below are measured against: the right key, the right name
// and a ticket for the current seal.
TEST_F(StandinSigning, ASignedNotarizedBundlePassesEveryCheck) {
  sign("publisher", "publisher", app());
  notarize("notary", app());
  EXPECT_EQ(checks(app()), (std::vector<int>{0, 0, 0, 0}));
  // One matching identifier is enough, here the second of two, so a renamed product can list its
  // old and new identifiers together.
  EXPECT_EQ(checks(app(), {"ai.brevant.old", "ai.brevant.demo"}), (std::vector<int>{0, 0, 0, 0}));
  EXPECT_EQ(tools.run(Tool::Codesign, {"--verify", "--deep", "-R", team_only(TEAM), app().string()}).code, 0);

  const auto assess = tools.run(Tool::Spctl, {"--assess", "--type", "execute", "--ignore-cache", "--no-cache", "--raw", app().string()});
  // With --raw the verdict arrives on stdout as a property list, which is parsed here instead of
  // being searched as text.
  auto p = tovrin_macos_standins::plist::parse(assess.out);
  ASSERT_TRUE(p);
  plist_t verdict = plist_dict_get_item(p->get(), "assessment:verdict");
  ASSERT_NE(verdict, nullptr);
  std::uint8_t v = 0;
  plist_get_bool_val(verdict, &v);
  EXPECT_EQ(v, 1);
  plist_t authority = plist_dict_get_item(p->get(), "assessment:authority");
  EXPECT_EQ(tovrin_macos_standins::plist::string_at(authority, "assessment:authority:source"), "Notarized Developer ID");
  // An override would mean that the answer does not come from a real assessment, so it must be
  // absent both inside the authority dictionary and at the top level.
  EXPECT_EQ(plist_dict_get_item(authority, "assessment:authority:override"), nullptr);
  EXPECT_EQ(plist_dict_get_item(p->get(), "assessment:override"), nullptr);
}

// Each case prepares its own bundle, runs all four checks on it and compares the four exit codes
// and the first check's error text.
TEST_F(StandinSigning, ChecksRefuseWhatTheyShould) {
  struct Case {
    const char* name;
    // Brings the fresh, unsigned bundle at the given path into the state under test; doing nothing
    // leaves it unsigned.
    std::function<void(const StandinSigning&, const fs::path&)> make;
    std::vector<int> codes;  // integrity, identity, notarization, assessment
    std::string first_err;
  };
  // In the code lists, 1 from codesign means that the seal or its signer did not hold, and 3 that
  // it held but the requirement was not met; spctl answers 3 for a rejection. "Other team" gives
  // {0, 3, 0, 0} because the identity requirement is the only check that names a team. In the
  // error texts "{}" stands for the bundle's path.
  const std::vector<Case> cases = {
      {"unsigned", [](const StandinSigning&, const fs::path&) {}, {1, 1, 1, 3}, "{}: code object is not signed at all\n"},
      {"not notarized", [](const StandinSigning& s, const fs::path& b) { s.sign("publisher", "publisher", b); }, {0, 0, 3, 3}, ""},
      {"other team",
       [](const StandinSigning& s, const fs::path& b) { s.sign("stranger", "other-team", b); s.notarize("notary", b); },
       {0, 3, 0, 0}, ""},
      {"untrusted signer", [](const StandinSigning& s, const fs::path& b) { s.sign("stranger", "nobody", b); }, {1, 1, 1, 3},
       "{}: CSSMERR_TP_NOT_TRUSTED\n"},
      {"signer name with another key",
       [](const StandinSigning& s, const fs::path& b) { s.sign("stranger", "publisher", b); s.notarize("notary", b); },
       {1, 1, 1, 3}, "{}: invalid signature (code or signature have been modified)\n"},
      {"untrusted notary",
       [](const StandinSigning& s, const fs::path& b) { s.sign("publisher", "publisher", b); s.notarize("rogue-notary", b); },
       {0, 0, 3, 3}, ""},
      {"ticket of an earlier seal",
       [](const StandinSigning& s, const fs::path& b) {
         s.sign("publisher", "publisher", b);
         s.notarize("notary", b);
         // The first ticket is kept, a file is changed and the bundle is signed again, so the
         // second seal lists another digest. Without that change both seals could be identical and
         // the ticket would still fit. Writing the ticket back guarantees that the outdated one is
         // in place whatever signing did with it.
         const std::string ticket = read_file(b / "Contents/CodeResources");
         std::ofstream(b / "Contents/Resources/notes.txt") << "changed\n";
         s.sign("publisher", "publisher", b);
         std::ofstream(b / "Contents/CodeResources") << ticket;
       },
       {0, 0, 3, 3}, ""},
      {"modified after signing",
       [](const StandinSigning& s, const fs::path& b) {
         s.sign("publisher", "publisher", b);
         s.notarize("notary", b);
         // Appending keeps the file in place, so it is reported as modified, not as missing or
         // added. The ticket does not help: all four checks refuse.
         std::ofstream(b / "Contents/MacOS/Demo", std::ios::app) << "echo tampered\n";
       },
       {1, 1, 1, 3}, "{}: a sealed resource is missing or invalid\nfile modified: {}/Contents/MacOS/Demo\n"},
      {"file added after signing",
       [](const StandinSigning& s, const fs::path& b) {
         s.sign("publisher", "publisher", b);
         s.notarize("notary", b);
         std::ofstream(b / "Contents/Resources/extra") << "x";
       },
       {1, 1, 1, 3}, "{}: a sealed resource is missing or invalid\nfile added: {}/Contents/Resources/extra\n"},
      {"file removed after signing",
       [](const StandinSigning& s, const fs::path& b) {
         s.sign("publisher", "publisher", b);
         s.notarize("notary", b);
         fs::remove(b / "Contents/Resources/notes.txt");
       },
       {1, 1, 1, 3}, "{}: a sealed resource is missing or invalid\nfile missing: {}/Contents/Resources/notes.txt\n"},
      {"link retargeted after signing",
       [](const StandinSigning& s, const fs::path& b) {
         // The seal covers a link by its target text. Both targets exist inside the bundle, so the
         // changed text is the only difference. The old link has to go first, because
         // create_symlink fails on an existing path.
         fs::create_symlink("MacOS/Demo", b / "Contents/Program");
         s.sign("publisher", "publisher", b);
         s.notarize("notary", b);
         fs::remove(b / "Contents/Program");
         fs::create_symlink("Resources/notes.txt", b / "Contents/Program");
       },
       {1, 1, 1, 3}, "{}: a sealed resource is missing or invalid\nfile modified: {}/Contents/Program\n"},
      {"seal edited",
       [](const StandinSigning& s, const fs::path& b) {
         s.sign("publisher", "publisher", b);
         std::string seal = read_file(b / "Contents/_CodeSignature/CodeResources");
         // "<data>" takes six characters, so offset 10 lies four characters past the tag. Changing
         // one character keeps the length and the XML around it, and the expected message shows
         // that the signature check is what refuses.
         seal[seal.find("<data>") + 10] ^= 1;
         std::ofstream(b / "Contents/_CodeSignature/CodeResources") << seal;
       },
       {1, 1, 1, 3}, "{}: invalid signature (code or signature have been modified)\n"},
  };
  int n = 0;
  for (const auto& c : cases) {
    // A numbered parent folder keeps the cases apart while each bundle is still called Demo.app.
    const fs::path b = tools.scratch() / ("case" + std::to_string(n++)) / "Demo.app";
    standin_test::make_bundle(b, "ai.brevant.demo", "Demo");
    c.make(*this, b);
    const auto r = runs(b);
    std::vector<int> codes;
    for (const auto& x : r) codes.push_back(x.code);
    EXPECT_EQ(codes, c.codes) << c.name;
    std::string want = c.first_err;
    // Fills in every placeholder, for instance both in "{}: a sealed resource is missing or
    // invalid\nfile modified: {}/Contents/MacOS/Demo". The search restarts at the beginning each
    // time, so the path itself must not contain "{}".
    for (auto at = want.find("{}"); at != std::string::npos; at = want.find("{}")) want.replace(at, 2, b.string());
    EXPECT_EQ(r[0].err, want) << c.name;
  }
}

// The bundle is signed but not notarized, which is why "=notarized" yields 3 while "!notarized"
// holds. "anchor apple" is stricter than "anchor apple generic" and refuses this signer. The
// identifier may also stand without quotes.
TEST_F(StandinSigning, IdentityRequirementNamesTeamAndIdentifiers) {
  sign("publisher", "publisher", app());
  struct Case {
    std::string requirement;
    int code;
  } cases[] = {
      {designated(TEAM, {"ai.brevant.demo"}), 0},
      {designated(TEAM, {"ai.brevant.other"}), 3},
      {designated(TEAM, {"ai.brevant.other", "ai.brevant.demo"}), 0},
      {designated("ZZZZZ99999", {"ai.brevant.demo"}), 3},
      {team_only(TEAM), 0},
      {team_only("ZZZZZ99999"), 3},
      {"=anchor apple", 3},
      {"=identifier ai.brevant.demo and !notarized", 0},
      {"=notarized", 3},
  };
  for (const auto& c : cases)
    EXPECT_EQ(tools.run(Tool::Codesign, {"--verify", "-R", c.requirement, app().string()}).code, c.code) << c.requirement;
}

// Malformed calls end with 2, which keeps them apart from 1 for a failed verification and 3 for an
// unmet requirement.
TEST_F(StandinSigning, RequirementArgumentErrors) {
  sign("publisher", "publisher", app());
  // Without "=" the argument names a file, as on the platform.
  const std::string text = designated(TEAM, {"ai.brevant.demo"}).substr(1);
  // No file has the requirement text as its name, so the error begins with that text in the place
  // of a path.
  auto r = tools.run(Tool::Codesign, {"--verify", "-R", text, app().string()});
  EXPECT_EQ(r.code, 2);
  EXPECT_TRUE(r.err.starts_with("codesign: anchor apple generic")) << r.err;
  // The same text, still without "=", is accepted once it is the content of a file that -R names.
  std::ofstream(tools.scratch() / "req.txt") << text;
  EXPECT_EQ(tools.run(Tool::Codesign, {"--verify", "-R", (tools.scratch() / "req.txt").string(), app().string()}).code, 0);

  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--verify", "-R", "=anchor apple generic and (", app().string()},
       "codesign: requirement syntax error: expected a requirement but found the end\n"},
      {{"--verify", "-R", "=certificate leaf[subject.OU] \"x\"", app().string()},
       "codesign: requirement syntax error: expected \"exists\" or \"=\" but found \"x\"\n"},
      {{"--verify", "-R"}, "codesign: option -R needs a requirement\n"},
      {{"-s", "id", app().string()}, "codesign: unrecognized option \"-s\"\n"},
      {{app().string()}, "codesign: the stand-in only verifies (--verify); sign with macos-standin-kit\n"},
  };
  for (const auto& [args, err] : cases) {
    r = tools.run(Tool::Codesign, args);
    EXPECT_EQ(r.code, 2) << err;
    EXPECT_EQ(r.err, err);
  }
  // The arguments are well formed here and only the bundle is absent, so the answer is 1 and the
  // message starts with the bundle's path instead of "codesign:".
  r = tools.run(Tool::Codesign, {"--verify", (tools.scratch() / "Gone.app").string()});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, (tools.scratch() / "Gone.app").string() + ": No such file or directory\n");
}

// Covers both ways of reporting disabled assessments: on stdout with exit code 0, and on stderr
// with exit code 1 and an empty stdout. A caller has to recognise both.
TEST_F(StandinSigning, GatekeeperStatusAndDisabledAssessments) {
  auto r = tools.run(Tool::Spctl, {"--status"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "assessments enabled\n");
  // configure() replaces the whole settings file, so trust_file must be given again.
  tools.configure({{"trust_file", "trust.json"}, {"faults", {{"assessments_disabled", true}}}});
  r = tools.run(Tool::Spctl, {"--status"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "assessments disabled\n");
  // With assessments off the answer carries the override, which no caller may take as an affirmative verdict.
  r = tools.run(Tool::Spctl, {"--assess", "--type", "execute", "--raw", app().string()});
  // The bundle was never signed and the exit code is still 0, so the code alone does not prove an
  // acceptance; the override key in the output has to be looked at.
  EXPECT_EQ(r.code, 0);
  EXPECT_NE(r.out.find("<key>assessment:authority:override</key>"), std::string::npos);

  tools.configure({{"trust_file", "trust.json"}, {"faults", {{"assessments_disabled", "stderr"}}}});
  r = tools.run(Tool::Spctl, {"--status"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "assessments disabled\n");

  r = tools.run(Tool::Spctl, {"--assess", "--type", "install", app().string()});
  EXPECT_EQ(r.code, 2);
  r = tools.run(Tool::Spctl, {"--master-disable"});
  EXPECT_EQ(r.code, 2);
}

// A rejection speaks on both streams: the reason goes to stderr, and --raw still prints the
// property list, with a false verdict, to stdout.
TEST_F(StandinSigning, RejectedAssessmentSaysSo) {
  sign("publisher", "publisher", app());
  const auto r = tools.run(Tool::Spctl, {"--assess", "--type", "execute", "--raw", app().string()});
  EXPECT_EQ(r.code, 3);
  EXPECT_EQ(r.err, app().string() + ": rejected\nsource=Unnotarized Developer ID\n");
  // The match includes the line break and the tab between key and value, so it depends on how the
  // property list is indented.
  EXPECT_NE(r.out.find("<key>assessment:verdict</key>\n\t<false/>"), std::string::npos) << r.out;
}

TEST_F(StandinSigning, OpensslVerifiesTheSealSignatureTheKitMade) {
  const fs::path kit_key = tools.scratch() / "kit.key";
  ASSERT_EQ(run_program(standin_test::kit(), {"keygen", kit_key.string()}).code, 0);
  const auto signed_by_kit = run_program(standin_test::kit(), {"sign", "--key", kit_key.string(), "--signer", "publisher", app().string()});
  ASSERT_EQ(signed_by_kit.code, 0) << signed_by_kit.err;
  auto p = tovrin_macos_standins::plist::read(app() / "Contents/_CodeSignature/CodeResources");
  ASSERT_TRUE(p);
  const auto seal = tovrin_macos_standins::plist::data_at(p->get(), "seal");
  const auto sig = tovrin_macos_standins::plist::data_at(p->get(), "signature");
  ASSERT_TRUE(seal && sig);
  const fs::path dir = tools.scratch();
  // The signature covers the decoded seal bytes, so they are written in binary and without any
  // addition.
  std::ofstream(dir / "seal", std::ios::binary) << *seal;
  std::ofstream(dir / "sig", std::ios::binary) << *sig;
  // An Ed25519 public key in SubjectPublicKeyInfo form is a fixed 12-byte prefix and the 32 key bytes.
  const auto raw = tovrin_macos_standins::base64_decode(pub(kit_key));
  ASSERT_TRUE(raw);
  // The length 12 is given explicitly because the prefix ends in a zero byte, at which a plain C
  // string would stop after 11. With the 32 key bytes the result is 44 bytes long.
  const std::string der = std::string("\x30\x2a\x30\x05\x06\x03\x2b\x65\x70\x03\x21\x00", 12) + *raw;
  std::ofstream(dir / "pub.pem") << "-----BEGIN PUBLIC KEY-----\n"
                                 << tovrin_macos_standins::base64_encode(der) << "\n-----END PUBLIC KEY-----\n";
  // -rawin hands over the message itself, since Ed25519 signs the message and not a digest
  // computed beforehand.
  const auto ok = run_program("/usr/bin/openssl", {"pkeyutl", "-verify", "-pubin", "-inkey", (dir / "pub.pem").string(),
                                                   "-rawin", "-in", (dir / "seal").string(), "-sigfile", (dir / "sig").string()});
  EXPECT_EQ(ok.code, 0) << ok.out << ok.err;

  // The seal lists each file with the digest openssl computes for it.
  const auto dgst = run_program("/usr/bin/openssl", {"dgst", "-sha256", "-r", (app() / "Contents/MacOS/Demo").string()});
  ASSERT_EQ(dgst.code, 0);
  // With -r the digest comes first in the output; SHA-256 has 32 bytes, hence 64 hexadecimal
  // characters.
  EXPECT_NE(seal->find("file " + dgst.out.substr(0, 64) + " Contents/MacOS/Demo\n"), std::string::npos) << *seal;

  std::string bad = *seal;
  // Changes the last character before the final byte and keeps the length. The refusal shows that
  // the success above depended on the content.
  bad[bad.size() - 2] ^= 1;
  std::ofstream(dir / "seal", std::ios::binary) << bad;
  const auto refused = run_program("/usr/bin/openssl", {"pkeyutl", "-verify", "-pubin", "-inkey", (dir / "pub.pem").string(),
                                                        "-rawin", "-in", (dir / "seal").string(), "-sigfile", (dir / "sig").string()});
  EXPECT_NE(refused.code, 0);
}

}  // namespace

namespace {

// A seal written and signed entirely by hand and by openssl, so the verifier is checked against another signer.
TEST_F(StandinSigning, AcceptsASealSignedByOpenssl) {
  const fs::path dir = tools.scratch();
  ASSERT_EQ(run_program("/usr/bin/openssl", {"genpkey", "-algorithm", "ed25519", "-out", (dir / "k.pem").string()}).code, 0);
  ASSERT_EQ(run_program("/usr/bin/openssl", {"pkey", "-in", (dir / "k.pem").string(), "-pubout", "-outform", "DER",
                                             "-out", (dir / "k.der").string()}).code, 0);
  const std::string der = read_file(dir / "k.der");
  // The same layout as above, 12 prefix bytes and 32 key bytes; the key put into the trust file is
  // what follows the prefix.
  ASSERT_EQ(der.size(), 44u);

  nlohmann::json trust = nlohmann::json::parse(read_file(tools.dir() / "trust.json"));
  // The new signer gets the publisher's team and certificate fields, so the designated requirement
  // can hold for a key the kit never saw.
  trust["signers"].push_back({{"name", "outside"},
                              {"public_key", tovrin_macos_standins::base64_encode(der.substr(12))},
                              {"team", TEAM},
                              {"leaf_fields", {"1.2.840.113635.100.6.1.13"}},
                              {"intermediate_fields", {"1.2.840.113635.100.6.2.6"}}});
  std::ofstream(tools.dir() / "trust.json") << trust.dump();

  std::string seal = "tovrin-standin-seal 1\nidentifier ai.brevant.demo\nsigner outside\n";
  // These are all the files make_bundle() creates, in path order. One left out would count as
  // added after signing. The seal's own folder is not listed.
  for (const char* f : {"Contents/Info.plist", "Contents/MacOS/Demo", "Contents/Resources/notes.txt"}) {
    const auto d = run_program("/usr/bin/openssl", {"dgst", "-sha256", "-r", (app() / f).string()});
    ASSERT_EQ(d.code, 0);
    seal += "file " + d.out.substr(0, 64) + " " + f + "\n";
  }
  std::ofstream(dir / "seal", std::ios::binary) << seal;
  ASSERT_EQ(run_program("/usr/bin/openssl", {"pkeyutl", "-sign", "-inkey", (dir / "k.pem").string(), "-rawin", "-in",
                                             (dir / "seal").string(), "-out", (dir / "sig").string()}).code, 0);
  fs::create_directories(app() / "Contents/_CodeSignature");
  // Pairs any seal text with the one signature in the "sig" file, so a second call with other text
  // leaves a signature that no longer fits.
  auto write_seal = [&](const std::string& s) {
    std::ofstream(app() / "Contents/_CodeSignature/CodeResources")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
        << "<key>seal</key><data>" << tovrin_macos_standins::base64_encode(s) << "</data>"
        << "<key>signature</key><data>" << tovrin_macos_standins::base64_encode(read_file(dir / "sig")) << "</data>"
        << "</dict></plist>\n";
  };
  write_seal(seal);
  const auto ok = tools.run(Tool::Codesign, {"--verify", "--all-architectures", "--strict", "-R",
                                             designated(TEAM, {"ai.brevant.demo"}), app().string()});
  EXPECT_EQ(ok.code, 0) << ok.err;

  // The same signature over a seal that names another identifier is refused.
  std::string other = seal;
  // 15 is the length of "ai.brevant.demo", and the replacement is equally long. The seal stays
  // well formed, so the signature is the reason for the refusal.
  other.replace(other.find("ai.brevant.demo"), 15, "ai.brevant.evil");
  write_seal(other);
  const auto refused = tools.run(Tool::Codesign, {"--verify", app().string()});
  EXPECT_EQ(refused.code, 1);
  EXPECT_EQ(refused.err, app().string() + ": invalid signature (code or signature have been modified)\n");
}

}  // namespace

}  // namespace codesign_test
