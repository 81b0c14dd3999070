/*
 * Gives transaction tests a throwaway channel, small text trees to install and a driver that
 * carries one change through. Channel derives its paths from a ScratchDir, and build() and
 * record() produce the matching files and manifest entry for a version. change() then takes a
 * lease, prepares, stages, seals, applies, verifies, publishes and finishes, in that order.
 * Afterwards installed() and manifest_record() read the outcome back from disk, so a test can
 * compare folder and manifest with what it expected.
 */
#pragma once
// A nightly channel in a temporary folder and the builds the transaction tests install into it.

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "nightly_bundle.hpp"
#include "nightly/transaction.hpp"
#include "tovrin_test_support/test_support.hpp"

namespace nightly_test {

namespace fs = std::filesystem;
namespace nt = palevo_launcher_native::nightly_transaction;
using palevo_launcher_native::manifest::PackageKind;
using palevo_launcher_native::manifest::Record;
using palevo_launcher_native::nightly_profile::Adapter;
using palevo_launcher_native::nightly_profile::Arch;
using palevo_launcher_native::nightly_profile::Os;

// Turns a result into text that tests can compare, with "(ok)" for success. Errors come in two
// shapes: those with a text member, and those that convert to a string directly.
inline std::string error_of(const auto& result) {
  if (result) return "(ok)";
  if constexpr (requires { result.error().text; })
    return result.error().text;
  else
    return std::string(result.error());
}

// A failure of the test's own making, handed to abort or finish.
inline nt::Error refusal(std::string text) { return nt::Error(nt::ErrorKind::Mismatch, std::move(text)); }

// System and architecture are fixed, so the adapter is the same whatever machine runs the tests.
inline Adapter mac(std::string id = "lumetto", std::string name = "Lumetto") {
  return Adapter{std::move(id), std::move(name), "wendmoor/lumetto", Os::MacOs, Arch::Arm64};
}

// Program-relative path -> bytes.
using Tree = std::map<std::string, std::string>;

using nightly_bundle::B;
using nightly_bundle::BADGE;
using nightly_bundle::PLIST;
using nightly_bundle::PROGRAM;
inline const std::string DOCS = B + "/Contents/Resources/docs";

// The tag goes into the contents of each file, so two builds with different tags share paths but
// no bytes, and a mix of them shows up: build("old", false) has "program old" where build("new",
// false) has "program new". The docs add a folder that the smaller build lacks.
inline Tree build(std::string_view tag, bool with_docs) {
  Tree t{{PROGRAM, fmt::format("program {}", tag)},
         {BADGE, fmt::format("badge {}", tag)},
         {PLIST, fmt::format("plist {}", tag)}};
  if (with_docs) {
    t[DOCS + "/LICENSE"] = fmt::format("license {}", tag);
    t[DOCS + "/NOTICE"] = fmt::format("notice {}", tag);
  }
  return t;
}

// A scratch folder in memory where the system has one: the transaction flushes after every step,
// and the tests run thousands of steps.
class ScratchDir {
 public:
  ScratchDir() {
    // The memory folder must both exist and be writable; otherwise the usual temporary folder
    // serves.
    const fs::path base = fs::is_directory("/dev/shm") && ::access("/dev/shm", W_OK) == 0 ? fs::path("/dev/shm")
                                                                                           : fs::temp_directory_path();
    // mkdtemp replaces the X characters in place, so it needs a mutable string.
    std::string templ = (base / "nightly-test-XXXXXX").string();
    if (!::mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
    // Resolves symlinks in the base folder, so paths built on this one start from its real
    // location.
    path_ = fs::canonical(templ);
  }
  ~ScratchDir() {
    std::error_code ec;
    // Removing an entry needs write and search rights on its folder, which a test may have taken
    // away. The iterator yields a folder before descending into it, so the rights are back in
    // time. Symlinks are skipped because changing permissions would follow them.
    for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
      if (it->is_directory(ec) && !it->is_symlink(ec)) fs::permissions(it->path(), fs::perms::owner_all, ec);
    }
    fs::remove_all(path_, ec);
  }
  // A copy would own the same folder, and the first destructor would delete it under the other.
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const fs::path& path() const { return path_; }
  // The path must be relative, since joining an absolute one would discard the scratch folder.
  // Parents are created and an existing file is replaced.
  fs::path write(const fs::path& relative, std::string_view bytes) const {
    const auto target = path_ / relative;
    fs::create_directories(target.parent_path());
    std::ofstream(target, std::ios::binary | std::ios::trunc) << bytes;
    return target;
  }

 private:
  fs::path path_;
};

struct Channel {
  // Declared first because the paths below are initialised from it; it is also destroyed last.
  ScratchDir tmp;
  fs::path home = tmp.path() / "home";
  palevo_launcher_native::paths::Paths paths{tmp.path() / "data/pre-release/v1", tmp.path() / "cache/pre-release/v1"};
  Adapter adapter = mac();
  fs::path copy = paths.data / "apps" / "lumetto";

  // Only home is created; the data and cache folders start out absent, as before a first install.
  Channel() { fs::create_directories(home); }

  nt::Result<nt::Lease> lease() const { return nt::Lease::acquire(paths, adapter, home); }

  Record record(std::string version, const Tree& tree) const {
    Record r;
    r.version = std::move(version);
    r.kind = PackageKind::PortableZip;
    r.path = copy / PROGRAM;
    // A fixed time makes two records of the same version and tree compare equal.
    r.installed_at = 1'700'000'000;
    for (const auto& [path, bytes] : tree) r.files.push_back(copy / path);
    return r;
  }

  // The names come from the transaction code itself, but the literal id must match the adapter's
  // default.
  fs::path journal() const { return paths.data / nt::journal_name("lumetto"); }
  fs::path slot() const { return paths.data / "apps" / nt::preparation_name("lumetto"); }
  fs::path pending() const { return paths.data / nt::pending_name("lumetto"); }

  // Files of the installed copy; none when its folder is absent.
  std::optional<Tree> installed() const {
    // An absent folder gives none, while an existing folder without files gives an empty tree.
    if (!fs::exists(copy)) return std::nullopt;
    Tree t;
    for (const auto& e : fs::recursive_directory_iterator(copy)) {
      // Only files are recorded, so a leftover empty folder does not show in the result.
      if (e.is_regular_file()) t[fs::relative(e.path(), copy).string()] = tovrin_test_support::read_file(e.path());
    }
    return t;
  }

  // None means the manifest has no entry for the app, or could not be read; the second case has
  // already failed the test through EXPECT_TRUE.
  std::optional<Record> manifest_record() const {
    auto m = nt::stored_manifest(paths.data);
    EXPECT_TRUE(m) << error_of(m);
    if (!m) return std::nullopt;
    const auto found = m->apps.find("lumetto");
    if (found == m->apps.end()) return std::nullopt;
    return found->second;
  }
};

inline nt::Result<void> no_checkpoint(void*, int) { return {}; }

// Stages a tree into "unpacked" the way the install driver does.
inline nt::Result<void> stage(nt::Preparation& prep, const Tree& tree) {
  for (const auto& [path, bytes] : tree) {
    const auto node_path = "unpacked/" + path;
    // The prefix guarantees a slash even for a bare file name: "unpacked/a" splits into "unpacked"
    // and "a".
    const auto slash = node_path.rfind('/');
    auto dir = prep.directories(node_path.substr(0, slash));
    if (!dir) return std::unexpected(dir.error());
    const auto name = node_path.substr(slash + 1);
    // Admission comes before the file exists, registration only after it is written, because the
    // registered node carries the file's id.
    if (auto ok = prep.admit_node(node_path); !ok) return ok;
    auto file = dir->file(name, true);
    if (!file) return std::unexpected(file.error());
    // Lets a fault hook stop the process while the file exists but is still empty and
    // unregistered.
    nt::fault::point("staged file created");
    // A partial write counts as failure and is not retried.
    if (::write(file->fd(), bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
      return palevo_launcher_native::nightly_profile::failed(nt::ErrorKind::System, "short write");
    }
    auto id = nt::Dir::file_id(*file);
    if (!id) return std::unexpected(id.error());
    if (auto ok = prep.register_(nt::Node{node_path, *id, false}); !ok) return ok;
  }
  return {};
}

// One whole transaction: stage `next` (none removes), seal, apply, publish, finish.
inline nt::Result<void> change(const Channel& c, const std::optional<Record>& current, const std::optional<Tree>& tree,
                               const std::optional<Record>& next) {
  auto lease = c.lease();
  if (!lease) return std::unexpected(lease.error());
  auto prep = lease->prepare();
  if (!prep) return std::unexpected(prep.error());
  if (tree) {
    // Up to and including seal, a failure goes through abort, and the caller gets the error that
    // abort returns.
    if (auto ok = stage(*prep, *tree); !ok) return std::unexpected(prep->abort(ok.error()));
  }
  if (auto ok = prep->seal(current, next); !ok) return std::unexpected(prep->abort(ok.error()));
  std::optional<nt::Dir> held;
  // From apply onwards a failure goes to finish instead, together with whatever apply left in held
  // and false for an unsuccessful change.
  if (auto ok = prep->apply(held, nullptr, no_checkpoint); !ok) return prep->finish(ok.error(), std::move(held), false);
  if (auto ok = prep->verify_installed(); !ok) return prep->finish(ok.error(), std::move(held), false);
  // The manifest is updated only after the installed copy has been verified, so a failed check
  // never publishes the new record.
  if (auto ok = lease->publish(current, next); !ok) return prep->finish(ok.error(), std::move(held), false);
  return prep->finish(std::nullopt, std::move(held), true);
}

}  // namespace nightly_test
