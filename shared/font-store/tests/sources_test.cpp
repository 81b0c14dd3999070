/*
 * Checks the list of published indexes, the documents it names, and the unpacking of gzip data.
 * Small lists built by list_with and entry go through SourcesFile::from_json, and refusals are
 * compared as whole sentences. Published writes a real document and describes it in a SourceEntry
 * with figures from the system's gzip and sha256sum, so read is measured against digests the store
 * didn't compute. The last tests take gunzip to its limit and through damaged data, and check the
 * addresses an IndexPin makes.
 */
#include "fixtures.hpp"
#include "tovrin_font_store/index.hpp"
#include "tovrin_font_store/pin.hpp"
#include "sources.hpp"
#include "tovrin_font_store/verify.hpp"
#include "tovrin_test_support/test_support.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

namespace sources_test {

using tovrin_font_store::index::IndexError;
using tovrin_font_store::sources::SourceEntry;
using tovrin_font_store::sources::SourcesFile;
using Doc = nlohmann::ordered_json;

namespace {

// Runs a shell command line of the test's own making and returns what it printed.
std::string run(const std::string& command) {
  std::string out;
  // Only standard output is collected and the exit status is dropped, so a failing command shows
  // up as missing output in the caller's checks.
  FILE* p = popen(command.c_str(), "r");
  char buf[4096];
  // The count from fread is passed on because the buffer isn't zero-terminated; a count of zero
  // ends the loop.
  for (std::size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  pclose(p);
  return out;
}

// A document in plain and packed form, with an entry that describes both exactly. Tests copy the
// entry and change one member to see read refuse it.
struct Published {
  tovrin_test_support::TempDir dir;
  std::string plain, gz;
  SourceEntry entry;

  // A document compressed and digested by the system's gzip and sha256sum.
  explicit Published(const Doc& doc) {
    plain = doc.dump();
    const auto p = dir.write("acme.json", plain);
    // -n leaves the file's name and time out of the header, and -k keeps the plain file, which
    // sha256sum still has to read.
    run("gzip -n -k " + p.string());
    gz = tovrin_test_support::read_file(p.string() + ".gz");
    entry.source = "acme/fonts";
    // The path as a list would carry it, not where the file lies: read is handed the bytes and
    // names this path in a refusal.
    entry.path = "indexes/acme.json";
    entry.size = plain.size();
    // sha256sum prints the file's name after the digest, so only the first 64 hex characters are
    // kept.
    entry.sha256 = run("sha256sum " + p.string()).substr(0, 64);
    entry.gz_path = "indexes/acme.json.gz";
    entry.gz_size = gz.size();
    entry.gz_sha256 = run("sha256sum " + p.string() + ".gz").substr(0, 64);
  }
};

Doc list_with(Doc entry) { return {{"version", "1.0"}, {"schema", 1}, {"indexes", {entry}}}; }

// Valid as it stands. The three gzip members are left out, so has_gzip is false until a test adds
// them.
Doc entry(const std::string& source) {
  return {{"source", source}, {"path", "a.json"}, {"size", 10}, {"sha256", fixtures::SHA_A}, {"families", 3}};
}

std::string message_of(const Doc& d) {
  auto r = SourcesFile::from_json(d.dump());
  return r ? "accepted" : r.error().message();
}

}  // namespace

TEST(SourcesList, ReadsEntriesAndIgnoresUnknownKeys) {
  Doc d = list_with(entry("a"));
  d["indexes"][0]["gz_path"] = "a.json.gz";
  d["indexes"][0]["gz_size"] = 5;
  d["indexes"][0]["gz_sha256"] = fixtures::SHA_B;
  // `a` and `A` are two different sources: the check for duplicates minds upper and lower case.
  d["indexes"].push_back(entry("A"));
  auto r = SourcesFile::from_json(d.dump());
  ASSERT_TRUE(r) << r.error().message();
  ASSERT_EQ(r->indexes.size(), 2u);
  EXPECT_TRUE(r->indexes[0].has_gzip());
  EXPECT_FALSE(r->indexes[1].has_gzip());
}

TEST(SourcesList, Refusals) {
  const std::string bad = "the index has an invalid entry: ";
  using Edit = std::function<void(Doc&)>;
  // The listed size can be neither 0 nor 33,554,433, one byte over 32 MiB. The gzip members have
  // to come all together, so any of them missing beside the others makes the entry incomplete.
  const std::pair<Edit, std::string> cases[] = {
      {[](Doc& d) { d.erase("indexes"); }, "the index can't be read: missing field `indexes`"},
      {[](Doc& d) { d["indexes"][0].erase("size"); }, "the index can't be read: missing field `size`"},
      {[](Doc& d) { d["version"] = 1; }, "the index has version (none); this build reads version 1.x"},
      {[](Doc& d) { d["indexes"].push_back(entry("a")); }, bad + "source `a` is empty or listed twice"},
      {[](Doc& d) { d["indexes"][0]["source"] = ""; }, bad + "source `` is empty or listed twice"},
      {[](Doc& d) { d["indexes"][0]["size"] = 0; }, bad + "the index of `a` has a bad sha256 or size"},
      {[](Doc& d) { d["indexes"][0]["size"] = 33'554'433; }, bad + "the index of `a` has a bad sha256 or size"},
      {[](Doc& d) { d["indexes"][0]["sha256"] = std::string(64, 'A'); }, bad + "the index of `a` has a bad sha256 or size"},
      {[](Doc& d) { d["indexes"][0]["gz_size"] = 4; }, bad + "the gzipped index of `a` is incomplete"},
      {[](Doc& d) {
         // Path and size are given, but the digest is still missing.
         d["indexes"][0]["gz_path"] = "a.gz";
         d["indexes"][0]["gz_size"] = 4;
       },
       bad + "the gzipped index of `a` is incomplete"},
      {[](Doc& d) {
         // With the entry already there this makes 65 indexes. The list built after the loop has
         // 64 and is accepted.
         for (int i = 0; i < 64; ++i) d["indexes"].push_back(entry("s" + std::to_string(i)));
       },
       bad + "sources.json lists too many indexes"},
  };
  for (const auto& [edit, message] : cases) {
    Doc d = list_with(entry("a"));
    edit(d);
    EXPECT_EQ(message_of(d), message);
  }
  Doc many = list_with(entry("s0"));
  for (int i = 1; i < 64; ++i) many["indexes"].push_back(entry("s" + std::to_string(i)));
  EXPECT_EQ(message_of(many), "accepted");

  std::string big = list_with(entry("a")).dump();
  // Padding with spaces brings the list to exactly 1 MiB without changing what it says.
  big.resize(1'048'576, ' ');
  EXPECT_TRUE(SourcesFile::from_json(big));
  big.push_back(' ');
  EXPECT_EQ(SourcesFile::from_json(big).error(), IndexError::too_large(1'048'576));
}

TEST(SourcesList, ListedDocumentMustBeExactlyTheOneListed) {
  Published pub(fixtures::document());
  auto plain = pub.entry.read(pub.plain, false);
  ASSERT_TRUE(plain) << plain.error().message();
  // The second argument says that the bytes are gzipped, and so which size and digest of the entry
  // apply.
  auto packed = pub.entry.read(pub.gz, true);
  ASSERT_TRUE(packed) << packed.error().message();
  EXPECT_EQ(packed->families, plain->families);

  std::string tampered = pub.plain;
  // One flipped bit leaves the size as it was, so only the digest can show the change.
  tampered[tampered.size() / 2] ^= 1;
  EXPECT_EQ(pub.entry.read(tampered, false).error(), IndexError::digest());
  // The packed bytes are checked before they are unpacked: damage here is a digest error, not a
  // gzip one.
  EXPECT_EQ(pub.entry.read(pub.gz.substr(1), true).error(), IndexError::digest());
  SourceEntry no_gz = pub.entry;
  // Without a listed digest the packed form is refused, never unpacked unchecked.
  no_gz.gz_sha256.reset();
  EXPECT_EQ(no_gz.read(pub.gz, true).error(), IndexError::digest());

  SourceEntry other = pub.entry;
  // Size and digest still match. The document names its own source, and that has to be the one the
  // entry lists.
  other.source = "someone/else";
  EXPECT_EQ(other.read(pub.plain, false).error().message(),
            "the index has an invalid entry: the index at indexes/acme.json is not of source someone/else");
}

TEST(Gunzip, LimitsAndDamage) {
  tovrin_test_support::TempDir dir;
  const std::string exact(33'554'432, 'x');
  dir.write("exact", exact);
  dir.write("over", exact + "x");
  // Without -k, gzip replaces both files with their packed forms.
  run("gzip -n " + (dir / "exact").string() + " " + (dir / "over").string());
  const auto gz_exact = tovrin_test_support::read_file(dir / "exact.gz");
  auto r = tovrin_font_store::index::gunzip(gz_exact);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->size(), exact.size());
  // The limit applies to the unpacked size: the packed file is tiny, and one byte too many is
  // refused.
  EXPECT_EQ(tovrin_font_store::index::gunzip(tovrin_test_support::read_file(dir / "over.gz")).error(),
            IndexError::too_large(33'554'432));

  auto truncated = tovrin_font_store::index::gunzip(gz_exact.substr(0, gz_exact.size() / 2));
  ASSERT_FALSE(truncated);
  EXPECT_EQ(truncated.error().kind, IndexError::Kind::Gzip);
  std::string bad_crc = gz_exact;
  // A gzip stream ends with four bytes of CRC and four of length, so the sixth byte from the end
  // belongs to the CRC.
  bad_crc[bad_crc.size() - 6] ^= 1;
  EXPECT_EQ(tovrin_font_store::index::gunzip(bad_crc).error().kind, IndexError::Kind::Gzip);
  // Starts with gzip's two marker bytes, but no valid header follows.
  EXPECT_EQ(tovrin_font_store::index::gunzip("\x1f\x8b junk").error().kind, IndexError::Kind::Gzip);
}

TEST(IndexPin, AddressesEncodeThePath) {
  tovrin_font_store::pin::IndexPin pin{"owner/repo", "0123456789012345678901234567890123456789", fixtures::SHA_A};
  // The space is encoded as `%20` and the slash kept. Both addresses name the same commit and
  // path, joined by `@` in the first and by a slash in the second.
  const auto urls = pin.file_urls("sources dir/sources.json");
  EXPECT_TRUE(urls[0].ends_with("/gh/owner/repo@0123456789012345678901234567890123456789/sources%20dir/sources.json"));
  EXPECT_TRUE(urls[1].ends_with("/owner/repo/0123456789012345678901234567890123456789/sources%20dir/sources.json"));
  EXPECT_TRUE(urls[0].starts_with("https://") && urls[1].starts_with("https://"));
  EXPECT_NE(urls[0], urls[1]);
}

}  // namespace sources_test
