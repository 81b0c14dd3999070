/*
 * Checks that a nightly copy on macOS or Linux matches its adapter and record, and that its
 * folders stay clear of the stable channel's and the app's own data. Each check returns at its
 * first failure. validate_record starts with validate_namespaces, then goes through the recorded
 * files and hands their relative names to layout, verify_content and verify_structure. approve
 * leads to verify_program, which adds the architecture and signature checks that run outside
 * tools. In both, a record whose kind is one program file takes a short branch of its own. File
 * types are judged with lstat, so a link is seen as a link.
 */
#include "nightly/unix.hpp"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/evp.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <set>

#include <fmt/format.h>

#include "palevo_launcher_core/version.hpp"
#include "palevo_launcher_native/host/process.hpp"
#include <tovrin_atomic/io.hpp>
#include <tovrin_i18n/utf8.hpp>
#include <tovrin_platform_names/formats.hpp>
#include <tovrin_update/install/macos.hpp>
#include <tovrin_update/plist.hpp>

namespace palevo_launcher_native::nightly_unix {

namespace fs = std::filesystem;
namespace core = palevo_launcher_core;
using nightly_profile::Os;
using nightly_profile::failed;
using nightly_profile::os_failed;

namespace {

constexpr std::chrono::seconds TOOL_LIMIT{60};

// Strips the line end a tool prints: "arm64\n" gives first 0 and last 4, so five characters
// remain. Once a first character is found the last one exists too, so the second search can't
// fail.
std::string_view trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// Paths compare by components, so "a//b" and "a/b" are one entry.
bool same_path(std::string_view a, std::string_view b) { return fs::path(a) == fs::path(b); }

// A trailing slash still matters: "a/" has an empty last component and does not match "a".
bool contains(const std::vector<std::string>& list, std::string_view item) {
  for (const auto& entry : list) {
    if (same_path(entry, item)) return true;
  }
  return false;
}

// Compares whole components, so "a/bc" is not under "a/b". A path counts as under itself; callers
// that want only the contents must exclude that case.
bool under(std::string_view path, const std::string& folder) {
  const fs::path p(path);
  const fs::path f(folder);
  auto pi = p.begin();
  for (auto fi = f.begin(); fi != f.end(); ++fi, ++pi) {
    if (pi == p.end() || *pi != *fi) return false;
  }
  return true;
}

std::string program_name(const Adapter& adapter) { return fs::path(adapter.executable()).filename().string(); }

// Reads at most `limit` bytes, so a file that grew since its size was read is caught. The type is
// told again on the opened file: a FIFO put in its place since it was looked at is not waited on.
Result<std::string> read_bounded(const fs::path& path, std::size_t limit) {
  const auto file = tovrin_atomic::open_regular(path, tovrin_atomic::Links::Refuse);
  // A zero os_error means that no system call failed but the file was refused for what it is.
  if (!file) return file.error().os_error != 0 ? os_failed(path, file.error().os_error) : failed(NOT_PLAIN);
  std::string out;
  std::array<char, 65536> buffer{};
  while (out.size() < limit) {
    // Never asks for more than is left of the limit, so the result can't exceed it. Callers pass
    // their maximum plus one: getting that extra byte proves the file is too large, without
    // reading the rest.
    const auto n = ::read(file->fd(), buffer.data(), std::min(buffer.size(), limit - out.size()));
    if (n < 0) {
      if (errno == EINTR) continue;
      return os_failed(path, errno);
    }
    if (n == 0) break;
    out.append(buffer.data(), static_cast<std::size_t>(n));
  }
  return out;
}

}  // namespace

// Judges the text alone and touches no file, so it can be used on names before they are joined to
// a folder.
Result<void> safe_relative(std::string_view path) {
  if (!tovrin_i18n::utf8::valid(path)) return failed(NON_TEXTUAL);
  // The explicit length 3 keeps the NUL in the set; without it the literal would end there and a
  // name with an embedded NUL would pass.
  if (path.empty() || path.front() == '/' || path.find_first_of(std::string_view(":\\\0", 3)) != std::string_view::npos)
    return failed(UNSAFE);
  for (auto piece : nightly_fs::split_path(path)) {
    // The empty test must come first, since back() on an empty piece is undefined. Names ending in
    // a space or a dot are refused because Windows drops those characters, which would make two
    // names one file.
    if (piece.empty() || piece == "." || piece == ".." || piece.back() == ' ' || piece.back() == '.')
      return failed(UNSAFE);
  }
  return {};
}

Result<FileFacts> regular(const fs::path& path) {
  struct stat st{};
  if (::lstat(path.c_str(), &st) != 0) return os_failed(path, errno);
  // A second hard link would let the file be changed under another name, so exactly one link is
  // required.
  if (!S_ISREG(st.st_mode) || st.st_nlink != 1) return failed(NOT_PLAIN);
  // A snapshot only: the size can be out of date by the time the file is read, so readers check
  // the length again. The mode still has its type bits; mask it before use.
  return FileFacts{st.st_mode, static_cast<std::uint64_t>(st.st_size)};
}

// Walks from the path up to the root and wants each part that exists to be a real folder. Missing
// parts are accepted, so success does not mean that the folder exists. With /a/b/c where b is a
// link, c may pass but b ends in DIR_ALIAS.
Result<void> directory(const fs::path& path) {
  if (path.empty() || !path.is_absolute()) return failed(DIR_NOT_ABSOLUTE);
  fs::path current = path;
  while (true) {
    struct stat st{};
    if (::lstat(current.c_str(), &st) != 0) {
      if (errno != ENOENT) return os_failed(current, errno);
    } else if (!S_ISDIR(st.st_mode)) {
      return failed(DIR_ALIAS);
    }
    if (current == current.root_path()) return {};
    auto parent = current.parent_path();
    if (parent == current) return {};
    current = std::move(parent);
  }
}

// Resolves the longest part that exists and adds the missing rest unchanged. For /u/link/x/y,
// where link leads to /data and x is missing, y and then x move into rest, /u/link resolves to
// /data, and the result is /data/x/y.
Result<fs::path> resolved_missing(const fs::path& path) {
  if (!path.is_absolute()) return failed(PROTECTED_AMBIGUOUS);
  fs::path clean;
  for (const auto& part : path) {
    // Refused and not folded away: after a link, ".." leads to the parent of the link's target,
    // which the text can't tell.
    if (part == "..") return failed(PROTECTED_AMBIGUOUS);
    if (part == "." || part.empty()) continue;
    clean /= part;
  }
  fs::path current = clean;
  fs::path rest;
  // A folder another task creates between the two looks is resolved again, not taken for an alias.
  int appeared = 0;
  while (true) {
    std::error_code ec;
    auto canonical = fs::canonical(current, ec);
    if (!ec) return rest.empty() ? canonical : canonical / rest;
    if (ec != std::errc::no_such_file_or_directory)
      return nightly_profile::failed(ErrorKind::System, fmt::format("{}: {}", current.string(), ec.message()));
    struct stat st{};
    if (::lstat(current.c_str(), &st) == 0) {
      // Something lies here although canonical found nothing: a link without a target, or a folder
      // that has just appeared. The latter is tried again eight times in all, so a path that keeps
      // coming and going can't hold the loop for ever.
      if (S_ISLNK(st.st_mode) || ++appeared > 8) return failed(PROTECTED_DANGLING);
      continue;
    }
    // At the root there is nothing left to strip, and without this stop the loop would not end.
    if (!current.has_relative_path()) return failed(PROTECTED_ROOTLESS);
    rest = rest.empty() ? current.filename() : current.filename() / rest;
    current = current.parent_path();
  }
}

bool notice(std::string_view name) {
  static constexpr std::array<std::string_view, 7> FIXED{"NOTICE",       "LICENSE",        "README.md", "COPYRIGHT",
                                                         "LICENSE-MIT",  "LICENSE-APACHE", "ATTRIBUTION.md"};
  for (auto fixed : FIXED) {
    if (name == fixed) return true;
  }
  // The prefix and suffix take eight characters together, so a longer name is needed for something
  // to stand between them: "OFL-.txt" is refused, "OFL-A.txt" passes.
  return name.size() > 8 && name.starts_with("OFL-") && name.ends_with(".txt") && name.find('/') == std::string_view::npos;
}

// Two questions on two lists: files must contain the required pieces, and each entry of names must
// be on the allowed list. names may hold folders too, which is why the bundle's folders are listed
// below.
Result<void> layout(const Adapter& adapter, const std::vector<std::string>& files, const std::vector<std::string>& names) {
  if (adapter.os != Os::MacOs && adapter.os != Os::Linux) return failed(NOT_UNIX);
  const auto program = adapter.executable();
  if (!contains(files, program)) return failed(NO_PROGRAM);
  const bool has_bin = adapter.os == Os::Linux && adapter.id != "lumetto";
  const auto bin = adapter.id + "-bin";
  if (has_bin && !contains(files, bin)) return failed(NO_BIN);
  const auto badge = adapter.badge();
  if (badge && !contains(files, *badge)) return failed(NO_BADGE);

  const auto bundle = adapter.bundle();
  for (const auto& entry : names) {
    if (auto ok = safe_relative(entry); !ok) return ok;
    bool allowed = false;
    if (adapter.os == Os::MacOs) {
      const std::string b = bundle->first;
      const std::string c = b + "/Contents";
      static constexpr std::array<std::string_view, 8> INSIDE{"MacOS",         "PkgInfo",        "Resources",
                                                              "Info.plist",    "CodeResources",  "Resources/docs",
                                                              "_CodeSignature", "_CodeSignature/CodeResources"};
      allowed = same_path(entry, b) || same_path(entry, c) || same_path(entry, program) || same_path(entry, *badge);
      for (auto r : INSIDE) allowed = allowed || same_path(entry, c + "/" + std::string(r));
      const auto docs = c + "/Resources/docs";
      if (!allowed && under(entry, docs)) {
        // Notices are accepted only directly in the docs folder: "docs/LICENSE" leaves one
        // component and passes, "docs/x/LICENSE" leaves two and is refused.
        const fs::path rest = fs::path(entry).lexically_relative(docs);
        allowed = std::distance(rest.begin(), rest.end()) == 1 && notice(rest.string());
      }
    } else {
      // The Linux layout is flat, so a slash alone rules an entry out.
      allowed = entry.find('/') == std::string::npos &&
                (entry == program || (has_bin && entry == bin) || (badge && entry == *badge) || notice(entry));
    }
    if (!allowed) return failed(OUTSIDE_FLAVOR);
  }
  if (adapter.os == Os::MacOs) {
    const auto tools = bundle->first + "/Contents/MacOS";
    // The loop above looked only at names. This one goes over files, so a second program beside
    // the main one is refused even if names leaves it out.
    for (const auto& file : files) {
      if (under(file, tools) && !same_path(file, tools) && !same_path(file, program))
        return failed(STRAY_TOOL);
    }
  }
  return {};
}

Result<void> verify_content(const Adapter& adapter, const fs::path& root, const std::vector<std::string>& files) {
  const auto program = adapter.executable();
  const bool has_bin = adapter.os == Os::Linux && adapter.id != "lumetto";
  for (const auto& file : files) {
    if (same_path(file, program) || (has_bin && same_path(file, adapter.id + "-bin"))) continue;
    auto facts = regular(root / file);
    if (!facts) return std::unexpected(facts.error());
    // One execute bit is enough to refuse, whether for owner, group or others.
    if (facts->mode & 0111) return failed(EXECUTABLE_RESOURCE);
  }
  return {};
}

Result<void> verify_structure(const Adapter& adapter, const fs::path& root, std::string_view version) {
  auto facts = regular(root / adapter.executable());
  if (!facts) return std::unexpected(facts.error());
  if (!(facts->mode & 0111)) return failed(PROGRAM_NOT_EXECUTABLE);
  // Outside macOS this ends in NOT_HERE even when the program itself is in order, so there a
  // record gets through validate_record only by the one-program branch.
  if (adapter.os != Os::MacOs) return failed(NOT_HERE);
  return verify_mac_metadata(adapter, root, version);
}

// The expected version must itself be a nightly: with "1.2.0" the answer is false even for the
// same text. With "1.2.0-nightly.5" the text must equal the parsed version written out again, so a
// shortened form fails.
bool exact_full_version(std::string_view text, std::string_view expected) {
  const auto version = core::version::parse(expected);
  if (!version || version->pre.empty() || version->pre.front() != "nightly") return false;
  return text == version->to_string();
}

Result<void> verify_mac_metadata(const Adapter& adapter, const fs::path& root, std::string_view version) {
  const auto bundle = adapter.bundle();
  if (!bundle) return failed(NOT_HERE);
  const auto key = adapter.compact_name() + "Version";
  const auto file = root / bundle->first / "Contents/Info.plist";
  auto facts = regular(file);
  if (!facts) return std::unexpected(facts.error());
  if (facts->size > MAX_STATE_BYTES) return failed(PLIST_TOO_LARGE);
  auto bytes = read_bounded(file, MAX_STATE_BYTES + 1);
  if (!bytes) return std::unexpected(bytes.error());
  if (bytes->size() > MAX_STATE_BYTES) return failed(PLIST_GREW);

  const auto dict = tovrin_update::plist::read_dictionary(*bytes);
  if (!dict && dict.error() == tovrin_update::plist::Unread::Unparsable)
    return failed(ErrorKind::Mismatch, "The property list could not be parsed.");
  if (!dict) return failed(NO_DICTIONARY);
  // A missing key and a key without a text value both give none, which matches no expected string.
  auto string_of = [&](const std::string& name) -> std::optional<std::string> {
    const auto it = dict->find(name);
    return it == dict->end() ? std::nullopt : it->second;
  };
  // The last two keys would have macOS offer this copy for documents or links, so their mere
  // presence is refused, whatever they hold.
  const bool matches = string_of("CFBundleIdentifier") == bundle->second &&
                       string_of("CFBundleExecutable") == program_name(adapter) &&
                       exact_full_version(string_of(key).value_or(""), version) &&
                       !dict->contains("CFBundleDocumentTypes") && !dict->contains("CFBundleURLTypes");
  if (!matches) return failed(IDENTITY_MISMATCH);
  return {};
}


// The checks that only read files come first, so no tool is started on a copy that already fails
// them. They also refuse an adapter without a bundle, which the dereference below relies on.
Result<void> verify_program(const Adapter& adapter, const fs::path& root, std::string_view version, const Tools& tools) {
  if (auto ok = verify_structure(adapter, root, version); !ok) return ok;
  if (auto ok = verify_mac_metadata(adapter, root, version); !ok) return ok;
  const auto bundle_path = root / adapter.bundle()->first;
  const auto program = root / adapter.executable();
  if (!tovrin_i18n::utf8::valid(program.native())) return failed(LOSSY_EXECUTABLE);
  auto lipo = process::run_with_output(tools.paths.path(tovrin_tool_paths::Tool::Lipo).string(), {"-archs", program.native()},
                                       TOOL_LIMIT);
  if (!lipo) return nightly_profile::failed(ErrorKind::System, std::move(lipo.error().text));
  // The whole output must be this one name; a universal program listing "x86_64 arm64" is refused.
  if (!lipo->success || trimmed(lipo->stdout_text) != "arm64") return failed(WRONG_ARCH);
  return verify_mac_signature(adapter, bundle_path, tools);
}

Result<void> verify_mac_signature(const Adapter& adapter, const fs::path& bundle, const Tools& tools) {
  const auto* row = core::catalog::TovrinApp::by_id(adapter.id);
  if (!row) return failed(UNKNOWN_APP);
  if (!row->mac_team || *row->mac_team != tools.maker_team)
    return failed(ErrorKind::Mismatch, nightly_profile::TEAM_DIFFERS);
  // The one check every app the launcher puts in place meets, with the profile's one identifier.
  const std::string identifiers[] = {adapter.bundle() ? adapter.bundle()->second : std::string()};
  auto verified = tovrin_update::install::macos::verify(tools.maker_team, identifiers, bundle,
                                                        tovrin_update::install::macos::process_runner(), tools.paths);
  if (verified) return {};
  using Check = tovrin_update::install::macos::CheckKind;
  // Keeps "could not be checked" apart from "checked and refused": the first three kinds become
  // System errors, while a real refusal falls through to Mismatch below. There is no default, so a
  // compiler can warn about a kind added later.
  switch (verified.error().kind) {
    case Check::Unchecked:
    case Check::GatekeeperUnknown:
    case Check::Cancelled: return nightly_profile::failed(ErrorKind::System, std::move(verified.error().text));
    case Check::UnusualPath: return failed(UNUSUAL_PATH);
    case Check::NoTeam:
    case Check::NoIdentity: return failed(NO_IDENTITY);
    case Check::Refused:
    case Check::NotAffirmative: break;
  }
  return nightly_profile::failed(ErrorKind::Mismatch, std::move(verified.error().text));
}

Result<void> verify_archive_digest(const fs::path& archive, std::string_view expected) {
  // 64 hex digits are the 32 bytes of a SHA-256 digest. The comparison below indexes expected up
  // to 63 and relies on this length.
  if (expected.size() != 64) return failed(ARCHIVE_CHANGED);
  auto unreadable = [&](int code) {
    return nightly_profile::failed(ErrorKind::System, fmt::format("couldn't read {} ({} (os error {}))",
                                                                  archive.string(), std::strerror(code), code));
  };
  const int fd = ::open(archive.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return unreadable(errno);
  std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr);
  std::array<char, 65536> buffer{};
  while (true) {
    const auto n = ::read(fd, buffer.data(), buffer.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      // Saved before close, which may overwrite errno.
      const int code = errno;
      ::close(fd);
      return unreadable(code);
    }
    if (n == 0) break;
    EVP_DigestUpdate(ctx.get(), buffer.data(), static_cast<std::size_t>(n));
  }
  ::close(fd);
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  EVP_DigestFinal_ex(ctx.get(), digest.data(), &length);
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) hex += fmt::format("{:02x}", digest[i]);
  for (std::size_t i = 0; i < 64; ++i) {
    // The computed text is lower case, so only the expected side is folded and capital digits are
    // accepted. The cast matters: tolower is undefined for a negative char.
    if (std::tolower(static_cast<unsigned char>(expected[i])) != hex[i])
      return failed(ARCHIVE_CHANGED);
  }
  return {};
}

std::optional<fs::path> home_folder() {
  // An empty HOME counts as unset and falls through to the user database.
  if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home);
  if (const auto* entry = ::getpwuid(::getuid()); entry && entry->pw_dir && *entry->pw_dir) return fs::path(entry->pw_dir);
  return std::nullopt;
}

namespace {

// Equal paths count as a prefix. An empty component comes from a trailing slash and is skipped, so
// "/a/b/" still covers "/a/b/c".
bool component_prefix(const fs::path& prefix, const fs::path& path) {
  auto p = path.begin();
  for (auto q = prefix.begin(); q != prefix.end(); ++q, ++p) {
    if (q->empty()) continue;
    if (p == path.end() || *p != *q) return false;
  }
  return true;
}

std::string upper_first(std::string_view id) {
  std::string out(id);
  if (!out.empty() && out[0] >= 'a' && out[0] <= 'z') out[0] = static_cast<char>(out[0] - 'a' + 'A');
  return out;
}

// Folds only A to Z; other letters keep their case.
std::string lowered(std::string_view text) {
  std::string out = tovrin_i18n::utf8::lossy(text);
  for (auto& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace

Result<void> validate_namespaces(const Adapter& adapter, const paths::Paths& channel, const std::optional<fs::path>& home) {
  if (!home || home->empty()) return failed(NO_HOME);
  const auto n = adapter.compact_name();
  const auto c = upper_first(adapter.id);
  const auto* row = core::catalog::TovrinApp::by_id(adapter.id);
  const auto s = row ? row->bundle_id() : "ai.brevant." + adapter.id;
  // A set, because the two spellings n and c can be the same name.
  std::set<fs::path> protected_paths;
  for (const auto* folder : {"Library/Application Support", "Library/Caches", "Library/Preferences"}) {
    protected_paths.insert(*home / folder / n);
    protected_paths.insert(*home / folder / c);
  }
  protected_paths.insert(*home / "Library/Caches" / s);
  protected_paths.insert(*home / "Library/Preferences" / (s + ".plist"));
  protected_paths.insert(*home / "Library/Saved Application State" / (s + ".savedState"));
  protected_paths.insert(*home / "Library/WebKit" / s);
  protected_paths.insert(*home / "Library/HTTPStorages" / s);
  protected_paths.insert(*home / "Applications" / (n + ".app"));
  protected_paths.insert(fs::path("/Applications") / (n + ".app"));

  // A trailing slash is dropped first, or parent_path would only remove the slash. With data at
  // /s/v/d, versioned is /s/v and stable is /s, so /s/apps/<id> and /s/installed.json belong to
  // the stable channel.
  const auto data = channel.data.has_filename() ? channel.data : channel.data.parent_path();
  const auto versioned = data.parent_path();
  if (versioned.empty() || versioned == data) return failed(NO_STABLE_OWNER);
  const auto stable = versioned.parent_path();
  if (stable.empty() || stable == versioned) return failed(NO_STABLE_OWNER);
  protected_paths.insert(stable / "apps" / adapter.id);

  const auto manifest_file = stable / "installed.json";
  struct stat st{};
  if (::lstat(manifest_file.c_str(), &st) != 0) {
    // No stable manifest is fine and adds nothing; any other failure stops the check, since an
    // unread record could name a path to protect.
    if (errno != ENOENT) return os_failed(manifest_file, errno);
  } else {
    auto facts = regular(manifest_file);
    if (!facts) return std::unexpected(facts.error());
    if (facts->size > MAX_STATE_BYTES) return failed(STABLE_TOO_LARGE);
    auto bytes = read_bounded(manifest_file, MAX_STATE_BYTES + 1);
    if (!bytes) return std::unexpected(bytes.error());
    if (bytes->size() > MAX_STATE_BYTES) return failed(STABLE_GREW);
    auto stable_manifest = manifest::parse(*bytes);
    if (!stable_manifest) return failed(STABLE_UNREADABLE);
    // The stable record may point outside the usual folders, so its own path is protected as well.
    if (auto it = stable_manifest->apps.find(adapter.id); it != stable_manifest->apps.end()) protected_paths.insert(it->second.path);
  }

  std::vector<fs::path> resolved;
  for (const auto& path : protected_paths) {
    auto r = resolved_missing(path);
    if (!r) return std::unexpected(r.error());
    resolved.push_back(std::move(*r));
  }
  for (const auto* folder : {&channel.data, &channel.cache}) {
    auto r = resolved_missing(*folder);
    if (!r) return std::unexpected(r.error());
    for (const auto& p : resolved) {
      // Tested both ways: the nightly folder must not lie inside a protected path, nor contain
      // one. Both sides were resolved before, so a link can't hide an overlap.
      if (component_prefix(p, *r) || component_prefix(*r, p)) return failed(OVERLAP);
    }
  }
  return {};
}

Result<void> validate_record(const Adapter& adapter, const paths::Paths& channel, const manifest::Record& record,
                             const std::optional<fs::path>& home) {
  if (auto ok = validate_namespaces(adapter, channel, home); !ok) return ok;
  const auto copy = channel.data / "apps" / adapter.id;
  // Passes for a missing folder too; a missing program is caught by regular() further down.
  if (auto ok = directory(copy); !ok) return ok;
  if (tovrin_platform_names::one_program_file(adapter.os, record.kind)) {
    const auto program = copy / adapter.record_executable(record.kind);
    if (record.path != program || record.files.size() != 1 || record.files.front() != program)
      return failed(APPIMAGE_NOT_OWNED);
    auto facts = regular(program);
    if (!facts) return std::unexpected(facts.error());
    if (!(facts->mode & 0111)) return failed(APPIMAGE_NOT_EXECUTABLE);
    return {};
  }
  // Counted before any recorded file is touched.
  if (record.path != copy / adapter.executable() || record.files.size() > MAX_RECORDED_FILES ||
      std::find(record.files.begin(), record.files.end(), record.path) == record.files.end())
    return failed(NOT_OWNED);
  std::vector<std::string> remainders;
  std::set<std::string> seen;
  for (const auto& file : record.files) {
    // Compares components as written, so copy/../x gets past this line; its remainder "../x" is
    // then refused by safe_relative.
    if (!component_prefix(copy, file) || file == copy) return failed(ESCAPES);
    const auto rest = file.lexically_relative(copy).string();
    if (auto ok = safe_relative(rest); !ok) return ok;
    // On a file system that ignores case, "Docs/A" and "docs/a" are one file. The same path listed
    // twice is refused here too.
    if (!seen.insert(lowered(rest)).second) return failed(COLLIDING);
    if (!file.has_parent_path()) return failed(NO_RECORDED_PARENT);
    if (auto ok = directory(file.parent_path()); !ok) return ok;
    if (auto facts = regular(file); !facts) return std::unexpected(facts.error());
    remainders.push_back(rest);
  }
  // The recorded files serve as both lists, so each must be allowed and the required ones must be
  // among them.
  if (auto ok = layout(adapter, remainders, remainders); !ok) return ok;
  if (auto ok = verify_content(adapter, copy, remainders); !ok) return ok;
  return verify_structure(adapter, copy, record.version);
}

// Looks at the program itself, not at whether the record owns its path; that question belongs to
// validate_record.
Result<void> approve(const Adapter& adapter, const fs::path& data, const manifest::Record& record, const Tools& tools) {
  if (tovrin_platform_names::one_program_file(adapter.os, record.kind)) {
    auto facts = regular(record.path);
    if (!facts) return std::unexpected(facts.error());
    if (!(facts->mode & 0111)) return failed(APPIMAGE_NOT_EXECUTABLE);
    return {};
  }
  return verify_program(adapter, data / "apps" / adapter.id, record.version, tools);
}

}  // namespace palevo_launcher_native::nightly_unix
