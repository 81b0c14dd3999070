/*
 * Feeds hand-made zips to extract_zip and zipped signed bundles to complete_nightly_install, and
 * checks the files, records and refusals that result. raw_zip writes each header field itself, so
 * an entry can claim a mode, name or size that its data does not bear out. Staging and Download
 * both build on Channel and use its folders. Staging opens a lease and then a preparation, which
 * extraction needs, while Download makes the archive and its digest for a whole install. After a
 * refusal the tests look at what must be gone as well as at what must remain.
 */
#include "install/install_nightly.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>

#include <array>
#include <fstream>

#include <gtest/gtest.h>

#include "nightly_bundle.hpp"
#include "nightly_channel.hpp"
#include "palevo_launcher_native/net/http.hpp"

namespace install_nightly_test {

namespace nu = palevo_launcher_native::nightly_unix;
using namespace nightly_test;
using palevo_launcher_native::install::complete_nightly_install;
using palevo_launcher_native::install::NightlyRequest;

namespace {

// The usual table-driven CRC-32 used by zip. The checksums have to be right, or a reader could
// refuse an entry for its CRC before the lie under test is noticed. As a check, "123456789" gives
// 0xCBF43926 and empty data gives 0.
std::uint32_t crc32(std::string_view data) {
  static const auto table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  std::uint32_t c = 0xFFFFFFFFu;
  for (const char ch : data) c = table[(c ^ static_cast<unsigned char>(ch)) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

// A stored zip written byte by byte, so that names, modes and declared sizes can lie.
struct RawEntry {
  std::string name;
  std::string data;
  // Without a mode, the entry is not marked as made on Unix and its attributes are zero, so a
  // reader has no permissions to take from it.
  std::optional<std::uint32_t> mode = 0100644;
  std::optional<std::uint32_t> declared;  // the uncompressed size it claims
};

// Zip fields are little-endian, and the shifts give that order on any host. Bits above the lowest
// 16 are dropped.
void put16(std::string& out, std::uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}
// Low half first: 0x04034b50 is written as the bytes 50 4b 03 04.
void put32(std::string& out, std::uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

std::string raw_zip(const std::vector<RawEntry>& entries) {
  std::string out;
  std::string central;
  for (const auto& e : entries) {
    // Taken before the header is written, as the central record must point at the header's first
    // byte.
    const auto offset = static_cast<std::uint32_t>(out.size());
    const auto crc = crc32(e.data);
    const auto size = static_cast<std::uint32_t>(e.data.size());
    const auto declared = e.declared.value_or(size);
    put32(out, 0x04034b50);
    put16(out, 20);
    // Zero flags leave the UTF-8 bit clear, so names count as CP437. That is how the byte 0x82 in
    // a test name becomes "é".
    put16(out, 0);
    put16(out, 0);
    put32(out, 0);
    put32(out, crc);
    put32(out, size);
    // Only the uncompressed size can lie. The stored size above stays true, so a reader still
    // finds the next entry.
    put32(out, declared);
    put16(out, static_cast<std::uint32_t>(e.name.size()));
    put16(out, 0);
    out += e.name;
    out += e.data;

    put32(central, 0x02014b50);
    // The high byte 3 names Unix as the maker, which tells a reader to look for a mode in the
    // external attributes.
    put16(central, e.mode ? (3u << 8) | 20 : 20);
    put16(central, 20);
    put16(central, 0);
    put16(central, 0);
    put32(central, 0);
    put32(central, crc);
    put32(central, size);
    put32(central, declared);
    put16(central, static_cast<std::uint32_t>(e.name.size()));
    put16(central, 0);
    put16(central, 0);
    put16(central, 0);
    put16(central, 0);
    // The mode sits in the upper 16 bits: 0100644 is 0x81A4, stored as 0x81A40000.
    put32(central, e.mode.value_or(0) << 16);
    put32(central, offset);
    central += e.name;
  }
  // Read before the central directory is appended, so it is the position where the directory
  // starts.
  const auto cd_offset = static_cast<std::uint32_t>(out.size());
  out += central;
  put32(out, 0x06054b50);
  put16(out, 0);
  put16(out, 0);
  // The count is written twice, for this disk and for the whole archive. The field has 16 bits,
  // which is enough for the 10,001 entries of the largest test.
  put16(out, static_cast<std::uint32_t>(entries.size()));
  put16(out, static_cast<std::uint32_t>(entries.size()));
  put32(out, static_cast<std::uint32_t>(central.size()));
  put32(out, cd_offset);
  put16(out, 0);
  return out;
}

struct Staging : Channel {
  std::optional<nt::Lease> lease;
  // Declared after the lease it was prepared from, so it is destroyed first.
  std::optional<nt::Preparation> prep;
  fs::path archive = tmp.path() / "build.zip";
  Staging() {
    // The qualified name is needed because the member lease hides the base class method.
    lease.emplace(Channel::lease().value());
    prep.emplace(lease->prepare().value());
  }
  // Runs before the members are destroyed, so the preparation is aborted while its lease is still
  // held. The result is dropped, as a destructor has nobody to report it to.
  ~Staging() {
    if (prep) (void)prep->abort(refusal("done"));
  }
  nu::Result<nu::Inventory> extract(const std::vector<RawEntry>& entries) {
    // The stream is a temporary, closed at the end of this statement, so the archive is complete
    // on disk before it is read.
    std::ofstream(archive, std::ios::binary) << raw_zip(entries);
    return nu::extract_zip(*prep, archive);
  }
};

TEST(NightlyZip, UnpacksAndRegistersEveryEntryInArchiveOrder) {
  Staging s;
  auto inventory = s.extract({
      {"dir/", "", 040755},
      {"dir/tool", "#!", 0100755},
      {"dir/sub/deeper/file", "data", 0100600},
      {"plain", "xyz", std::nullopt},
      {std::string("caf\x82"), "cp437", 0100644},
  });
  ASSERT_TRUE(inventory) << inventory.error();
  EXPECT_EQ(inventory->names, (std::vector<std::string>{"dir", "dir/tool", "dir/sub/deeper/file", "plain", "café"}));
  EXPECT_EQ(inventory->files, (std::vector<std::string>{"dir/tool", "dir/sub/deeper/file", "plain", "café"}));
  // The sum of the data: 0 + 2 + 4 + 3 + 5 bytes.
  EXPECT_EQ(inventory->total, 14u);
  const auto unpacked = s.slot() / "unpacked";
  EXPECT_EQ(tovrin_test_support::read_file(unpacked / "dir/sub/deeper/file"), "data");
  // Modes are reduced to two forms: the executable stays 0755, while 0600 and a missing mode both
  // become 0644.
  EXPECT_EQ(fs::status(unpacked / "dir/tool").permissions() & fs::perms::all, static_cast<fs::perms>(0755));
  EXPECT_EQ(fs::status(unpacked / "dir/sub/deeper/file").permissions() & fs::perms::all, static_cast<fs::perms>(0644));
  EXPECT_EQ(fs::status(unpacked / "plain").permissions() & fs::perms::all, static_cast<fs::perms>(0644));
  // Folders that no entry lists are made and recorded on the way.
  for (const auto* path : {"unpacked/dir/sub", "unpacked/dir/sub/deeper", "unpacked/dir/sub/deeper/file", "unpacked/café"}) {
    EXPECT_TRUE(s.prep->created().contains(path)) << path;
  }
}

TEST(NightlyZip, RefusesHostileEntries) {
  struct Case {
    std::string name;
    std::vector<RawEntry> entries;
    std::string_view refusal;
  };
  // In the last case 0xC0000000 + 0x40000001 is 4,294,967,297, one byte over four GiB. Each size
  // fits in 32 bits, but a 32-bit sum would wrap to 1 and pass. The entries hold no data, so the
  // declared sizes alone must trigger the refusal.
  const std::vector<Case> cases{
      {"symbolic link", {{"link", "target", 0120777}}, nu::LINK_OR_SPECIAL.text},
      {"directory mode on a file name", {{"dir", "", 040755}}, nu::LINK_OR_SPECIAL.text},
      {"letter case", {{"Read", "a"}, {"read", "b"}}, nu::COLLIDING_PATHS.text},
      {"repeated name", {{"same", "a"}, {"same", "b"}}, nu::COLLIDING_PATHS.text},
      {"folder with and without slash", {{"dir/", "", 040755}, {"dir", "x"}}, nu::COLLIDING_PATHS.text},
      {"one byte longer", {{"file", "abcd", 0100644, 3}}, nu::UNEXPECTED_UNPACKED_SIZE.text},
      {"escaping path", {{"../up", "x"}}, nu::UNSAFE.text},
      {"over four GiB declared",
       {{"a/", "", 040755, 0xC0000000u}, {"b/", "", 040755, 0x40000001u}},
       nu::ARCHIVE_TOO_LARGE.text},
  };
  for (const auto& k : cases) {
    // A new preparation for each case, so nothing unpacked before one refusal can collide with the
    // next case.
    Staging s;
    EXPECT_EQ(error_of(s.extract(k.entries)), k.refusal) << k.name;
  }
  // Data shorter than declared: the zip reader notices first and says so.
  Staging s;
  const auto shorter = error_of(s.extract({{"file", "abcd", 0100644, 5}}));
  EXPECT_NE(shorter.find("wrong size"), std::string::npos) << shorter;
}

TEST(NightlyZip, EntryCountIsCheckedBeforeUnpacking) {
  std::vector<RawEntry> many;
  // The link tells the two outcomes apart: with 10,000 entries the count passes and the link is
  // refused, with one more the count is refused first.
  many.push_back({"link", "x", 0120777});
  for (int i = 1; i < 10'000; ++i) many.push_back({fmt::format("f{}", i), ""});
  {
    Staging s;
    EXPECT_EQ(error_of(s.extract(many)), nu::LINK_OR_SPECIAL.text) << "exactly 10,000 passes the count";
  }
  many.push_back({"one-more", ""});
  Staging s;
  EXPECT_EQ(error_of(s.extract(many)), nu::TOO_MANY_ZIP_ENTRIES.text);
  EXPECT_TRUE(s.prep->created().empty()) << "nothing was unpacked";
}

// A signed and notarized build zipped for download, and a channel to install it into.
struct Download : Channel {
  nightly_bundle::SignedBundle bundle{"W7DM2PLV4K", true};
  fs::path archive = tmp.path() / "lumetto-1.2.0-nightly.7-macos-aarch64-nightly.zip";
  std::string sha256;

  Download() {
    nightly_bundle::zip_folder(bundle.root.path(), archive);
    sha256 = palevo_launcher_native::http::sha256_file(archive).value();
  }
  // Only the lease's address is stored, so the caller's lease must outlive the request. The tests
  // that pass none are refused before registration.
  NightlyRequest request(const nt::Lease* held = nullptr) const {
    NightlyRequest r{.adapter = adapter, .version = std::string(nightly_bundle::VERSION), .current = std::nullopt,
                     .channel = paths, .sha256 = sha256, .lease = held};
    r.tools = bundle.standins();
    r.home = home;
    return r;
  }
};

TEST(NightlyInstall, InstallsASignedBuildAndRegistersIt) {
  Download d;
  auto lease = d.lease().value();
  auto request = d.request(&lease);
  std::optional<Record> registered;
  // Registering is left to the caller. This callback keeps the record for comparison and publishes
  // it through the same lease that the request holds, which is what puts it in the manifest
  // checked below.
  request.register_record = [&](const Record& record) -> nu::Result<void> {
    registered = record;
    auto published = lease.publish(std::nullopt, record);
    if (!published) return std::unexpected(published.error());
    return {};
  };
  auto record = complete_nightly_install(d.archive, request);
  ASSERT_TRUE(record) << record.error();
  EXPECT_EQ(registered, *record);
  EXPECT_EQ(record->kind, PackageKind::PortableZip);
  EXPECT_EQ(record->path, d.copy / PROGRAM);
  EXPECT_EQ(record->version, nightly_bundle::VERSION);
  EXPECT_FALSE(record->needs_root);
  EXPECT_TRUE(std::find(record->files.begin(), record->files.end(), d.copy / BADGE) != record->files.end());
  EXPECT_EQ(d.manifest_record(), *record);
  EXPECT_TRUE(fs::is_regular_file(d.copy / PROGRAM));
  EXPECT_FALSE(fs::exists(d.archive)) << "the download goes after a success";
  EXPECT_FALSE(fs::exists(d.slot()));
  EXPECT_FALSE(fs::exists(d.journal()));
}

TEST(NightlyInstall, FailuresLeaveThePreviousStateAndTheDownload) {
  {
    Download d;
    auto request = d.request();
    // No longer the digest of the archive, so the install must stop before it creates the apps
    // folder.
    request.sha256 = std::string(64, '0');
    EXPECT_EQ(error_of(complete_nightly_install(d.archive, request)), nu::ARCHIVE_CHANGED.text);
    EXPECT_FALSE(fs::exists(d.paths.data / "apps")) << "nothing was touched";
  }
  {
    Download d;
    auto lease = d.lease().value();
    auto request = d.request(&lease);
    // Registration fails after the build itself has been accepted, so the installed copy has to be
    // taken back and the manifest must stay without a record.
    request.register_record = [](const Record&) -> nu::Result<void> {
      return palevo_launcher_native::nightly_profile::failed(nu::ErrorKind::Unavailable,
                                                             "the back end could not record it");
    };
    EXPECT_EQ(error_of(complete_nightly_install(d.archive, request)), "the back end could not record it");
    EXPECT_FALSE(fs::exists(d.copy)) << "rolled back";
    EXPECT_TRUE(fs::exists(d.archive));
    EXPECT_FALSE(fs::exists(d.slot()));
    EXPECT_FALSE(d.manifest_record());
  }
  {
    Download d;
    auto request = d.request();
    // The digest still matches, so the archive passes that check and is refused because its kind
    // does not suit a Linux adapter.
    request.adapter.os = Os::Linux;
    request.adapter.arch = Arch::X64;
    EXPECT_EQ(error_of(complete_nightly_install(d.archive, request)), nu::UNSUPPORTED_ARCHIVE.text);
    EXPECT_FALSE(fs::exists(d.slot())) << "the preparation is aborted";
    EXPECT_FALSE(fs::exists(d.journal()));
  }
  {
    // A build whose signature no longer matches its content is refused before anything moves.
    Download d;
    d.bundle.root.write(BADGE, "changed after signing");
    fs::remove(d.archive);
    nightly_bundle::zip_folder(d.bundle.root.path(), d.archive);
    auto request = d.request();
    // The digest is taken again from the new zip. With the old one the install would end at the
    // digest check and never get to the signature.
    request.sha256 = palevo_launcher_native::http::sha256_file(d.archive).value();
    const auto refused = error_of(complete_nightly_install(d.archive, request));
    EXPECT_TRUE(refused.starts_with("macOS verification did not succeed")) << refused;
    EXPECT_FALSE(fs::exists(d.copy));
    EXPECT_FALSE(fs::exists(d.slot()));
  }
}

}  // namespace

}  // namespace install_nightly_test
