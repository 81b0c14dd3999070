/*
 * Turns a downloaded nightly archive into the installed app and returns its new record. The
 * archive's digest, the profile and the current record are checked before a lease is taken or
 * borrowed and a preparation opened under it. The first stage unpacks and checks the files, then
 * seals the old and new records; the second applies the change, checks the result and registers
 * it. The stages must run in that order, because an error in the first ends in abort and one in
 * the second in finish.
 */
#include "install/install_nightly.hpp"

#include <system_error>

#include "palevo_launcher_native/host/process.hpp"

namespace palevo_launcher_native::install {

namespace fs = std::filesystem;
namespace nt = nightly_transaction;
using manifest::Record;

namespace {

// Handed to apply as its callback; it ignores its arguments and reports success on each call.
nt::Result<void> always(void*, int) { return {}; }

}  // namespace

nightly_profile::Result<Record> complete_nightly_install(const fs::path& archive, const NightlyRequest& request) {
  const std::string digest = request.sha256;
  // Checked first, so an archive with the wrong digest is turned down before a lease is taken or
  // anything is unpacked.
  if (auto ok = nightly_unix::verify_archive_digest(archive, digest); !ok) return std::unexpected(ok.error());
  const auto& adapter = request.adapter;
  if (auto ok = adapter.validate_profile(request.channel, request.home); !ok) return std::unexpected(ok.error());
  if (request.current) {
    if (auto ok = adapter.validate_record(request.channel, *request.current, request.home); !ok) {
      return std::unexpected(ok.error());
    }
  }
  // Holds a lease acquired here, while a lease from the caller is only borrowed. Since own is
  // declared before the preparation, it is destroyed after it, and the pointer into it stays valid
  // throughout.
  std::optional<nt::Lease> own;
  const nt::Lease* lease = request.lease;
  if (!lease) {
    auto acquired = nt::Lease::acquire(request.channel, adapter, request.home);
    if (!acquired) return std::unexpected(acquired.error());
    own.emplace(std::move(*acquired));
    lease = &*own;
  }
  auto opened = lease->prepare();
  if (!opened) return std::unexpected(opened.error());
  auto& prep = *opened;

  // Staging and checks: a failure here aborts, and the installed copy was never touched.
  auto staged = [&]() -> nightly_profile::Result<Record> {
    if (auto ok = prep.directories("unpacked"); !ok) return std::unexpected(ok.error());
    // This refusal comes back as the stage's error, so the folder just made is dealt with by abort
    // like any other staging failure.
    if (adapter.os != nightly_profile::Os::MacOs)
      return nightly_profile::failed(nightly_unix::UNSUPPORTED_ARCHIVE);
    auto inventory = nightly_unix::extract_zip(prep, archive);
    if (!inventory) return std::unexpected(inventory.error());
    const auto unpacked = nt::Preparation::path(*lease) / "unpacked";
    if (auto ok = nightly_unix::layout(adapter, inventory->files, inventory->names); !ok)
      return std::unexpected(ok.error());
    if (auto ok = nightly_unix::verify_content(adapter, unpacked, inventory->files); !ok)
      return std::unexpected(ok.error());
    if (auto ok = nightly_unix::verify_program(adapter, unpacked, request.version, request.tools); !ok) {
      return std::unexpected(ok.error());
    }
    // The archive is read by path during unpacking, so its digest is taken again afterwards; a
    // file that changed in between fails the stage before anything is sealed.
    if (!nightly_unix::verify_archive_digest(archive, digest)) {
      return nightly_profile::failed(nightly_unix::ARCHIVE_CHANGED);
    }
    // The record names the final place under the channel's data folder, not the staging folder: an
    // unpacked "a/b" is listed as data/apps/<id>/a/b.
    const auto copy = request.channel.data / "apps" / adapter.id;
    Record next;
    next.version = request.version;
    next.kind = manifest::PackageKind::PortableZip;
    next.path = copy / adapter.executable();
    next.installed_at = palevo_launcher_native::now();
    for (const auto& file : inventory->files) next.files.push_back(copy / file);
    next.needs_root = false;
    if (auto ok = prep.seal(request.current, next); !ok) return std::unexpected(ok.error());
    return next;
  }();
  if (!staged) return std::unexpected(prep.abort(staged.error()));

  // From here a failure finishes the transaction, which rolls back unless the new copy is recorded.
  std::optional<nt::Dir> held;
  // Registration comes last, so a copy that fails the record check, the approval or the
  // installed-files check is never registered. The held directory lives outside the lambda because
  // finish takes it over after success and failure alike.
  auto checked = [&]() -> nightly_profile::Result<void> {
    if (auto ok = prep.apply(held, nullptr, always); !ok) return ok;
    if (auto ok = adapter.validate_record(request.channel, *staged, request.home); !ok) return ok;
    if (auto ok = nightly_unix::approve(adapter, request.channel.data, *staged, request.tools); !ok) return ok;
    if (auto ok = prep.verify_installed(); !ok) return ok;
    if (request.register_record) {
      if (auto ok = request.register_record(*staged); !ok) return ok;
    }
    return {};
  }();
  if (!checked) {
    // If finishing fails too, its error is the one returned; otherwise the caller sees the check
    // that failed.
    auto finished = prep.finish(checked.error(), std::move(held), false);
    return std::unexpected(finished ? checked.error() : finished.error());
  }
  if (auto ok = prep.finish(std::nullopt, std::move(held), true); !ok) return std::unexpected(ok.error());
  // The install is already complete here, so an archive that can't be deleted is left behind
  // without turning success into an error.
  std::error_code ignored;
  fs::remove(archive, ignored);
  return std::move(*staged);
}

}  // namespace palevo_launcher_native::install
