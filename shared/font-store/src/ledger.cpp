/*
 * Reads and writes the ledger of fonts placed in the user's font folder, and carries out the file
 * steps that the ledger describes. parse_ledger and ledger_json convert between text and structs,
 * while publish puts a finished part file in place and remove_if_unchanged takes a file away
 * again. Both work through side names built by aside, so an interrupted step leaves traces that
 * settle and restore_removing can resolve later. File contents are compared by SHA-256 before a
 * file is replaced or deleted, so a file that someone else changed stays where it is.
 */
#include "tovrin_font_store/ledger.hpp"

#include "tovrin_font_store/index.hpp"

#include "store_files.hpp"

#include <tovrin_atomic/io.hpp>
#include <tovrin_json/json.hpp>

#include <fmt/format.h>
#include <openssl/evp.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <tovrin_utf8/text.hpp>

namespace tovrin_font_store::store::os_fonts {
namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

const char* json_type(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return "boolean";
    case Json::value_t::string: return "string";
    case Json::value_t::array: return "sequence";
    case Json::value_t::object: return "map";
    case Json::value_t::number_unsigned:
    case Json::value_t::number_integer: return "integer";
    case Json::value_t::number_float: return "floating point";
    default: return "value";
  }
}

std::string wrong_type(const Json& v, std::string_view expected) {
  return fmt::format("invalid type: {}, expected {}", json_type(v), expected);
}

// Carries the first error through a nested read. Each method returns false or null once it has
// recorded a problem, so callers just pass the failure up, and the message in error is the one to
// report.
struct Reader {
  std::string error;

  bool fail(std::string text) {
    // Only the first message is kept; a later one would describe a consequence rather than the
    // cause.
    if (error.empty()) error = std::move(text);
    return false;
  }

  // The returned pointer refers into o, so it is valid only as long as the parsed tree is alive.
  const Json* need(const Json& o, const char* key) {
    auto it = o.find(key);
    if (it == o.end()) {
      fail(fmt::format("missing field `{}`", key));
      return nullptr;
    }
    return &*it;
  }

  bool string(const Json& o, const char* key, std::string& out) {
    const Json* v = need(o, key);
    if (!v) return false;
    if (!v->is_string()) return fail(wrong_type(*v, "a string"));
    out = v->get<std::string>();
    return true;
  }

  bool optional_string(const Json& o, const char* key, std::optional<std::string>& out) {
    auto it = o.find(key);
    // A missing key and an explicit null both leave out untouched, which for a fresh struct means
    // no value.
    if (it == o.end() || it->is_null()) return true;
    if (!it->is_string()) return fail(wrong_type(*it, "a string"));
    out = it->get<std::string>();
    return true;
  }

  // Maps a two-valued text field to its enum value. The match is exact and case-sensitive: for
  // mechanism, "copy" gives Mechanism::Copy, while "Copy" is an unknown variant.
  template <class E>
  bool variant(const Json& o, const char* key, const char* first, const char* second, E a, E b, E& out) {
    std::string text;
    if (!string(o, key, text)) return false;
    if (text == first) {
      out = a;
    } else if (text == second) {
      out = b;
    } else {
      return fail(fmt::format("unknown variant `{}`, expected `{}` or `{}`", text, first, second));
    }
    return true;
  }

  bool file(const Json& o, LedgerFile& f) {
    if (!o.is_object()) return fail(wrong_type(o, "struct LedgerFile"));
    std::string path;
    if (!string(o, "store_file", f.store_file) || !string(o, "path", path) || !string(o, "sha256", f.sha256))
      return false;
    f.path = fs::path(path);
    const Json* ps = need(o, "postscript");
    if (!ps) return false;
    if (!ps->is_array()) return fail(wrong_type(*ps, "a sequence"));
    for (const auto& p : *ps) {
      if (!p.is_string()) return fail(wrong_type(p, "a string"));
      f.postscript.push_back(p.get<std::string>());
    }
    // The chain stops at the first failure, so the order of the calls decides which error is
    // reported when several fields are bad.
    return variant(o, "mechanism", "copy", "present", Mechanism::Copy, Mechanism::Present, f.mechanism) &&
           variant(o, "state", "adding", "active", State::Adding, State::Active, f.state) &&
           optional_string(o, "replacing", f.replacing) && optional_string(o, "registry", f.registry);
  }

  bool family(const Json& o, LedgerFamily& f) {
    if (!o.is_object()) return fail(wrong_type(o, "struct LedgerFamily"));
    if (!string(o, "family", f.family) || !string(o, "source", f.source) || !string(o, "dir", f.dir)) return false;
    const Json* files = need(o, "files");
    if (!files) return false;
    if (!files->is_array()) return fail(wrong_type(*files, "a sequence"));
    for (const auto& e : *files) {
      LedgerFile file;
      if (!this->file(e, file)) return false;
      f.files.push_back(std::move(file));
    }
    return true;
  }
};

std::string hex(const unsigned char* bytes, unsigned length) {
  static constexpr char DIGITS[] = "0123456789abcdef";
  std::string out;
  out.reserve(length * 2);
  for (unsigned i = 0; i < length; ++i) {
    // The high four bits come first: the byte 0xa7 gives index 10, then 7, and so "a7".
    out.push_back(DIGITS[bytes[i] >> 4]);
    out.push_back(DIGITS[bytes[i] & 15]);
  }
  return out;
}

void remove_quietly(const fs::path& path) { ::unlink(path.c_str()); }

}  // namespace

bool LedgerFamily::is(std::string_view source_id, std::string_view name) const {
  return source == source_id && index::same_lowercase(family, name);
}

// All or nothing: one bad field anywhere gives an error instead of a partial ledger. Families are
// looked at only once the version has been accepted, so a version problem is the one reported.
std::expected<Ledger, std::string> parse_ledger(std::string_view text) {
  auto tree = tovrin_json::parse(text);
  if (!tree) return std::unexpected(tree.error().to_string());
  Reader r;
  Ledger ledger;
  if (!tree->is_object()) return std::unexpected(wrong_type(*tree, "struct Ledger"));
  const Json* version = r.need(*tree, "version");
  if (version) {
    if (!version->is_number_unsigned() || version->get<std::uint64_t>() > UINT32_MAX) {
      // is_number_integer is also true for unsigned numbers, hence the double test to single out
      // negative ones. -1 and 4294967296 are reported as invalid values, 1.5 as an invalid type.
      r.fail(version->is_number_integer() && !version->is_number_unsigned()
                 ? fmt::format("invalid value: integer `{}`, expected u32", version->get<std::int64_t>())
             : version->is_number_unsigned()
                 ? fmt::format("invalid value: integer `{}`, expected u32", version->get<std::uint64_t>())
                 : wrong_type(*version, "u32"));
    } else {
      ledger.version = std::uint32_t(version->get<std::uint64_t>());
    }
  }
  if (r.error.empty()) {
    if (const Json* families = r.need(*tree, "families")) {
      if (!families->is_array()) {
        r.fail(wrong_type(*families, "a sequence"));
      } else {
        for (const auto& e : *families) {
          LedgerFamily f;
          // The break leaves the message in r.error, which the check after the loop turns into the
          // result.
          if (!r.family(e, f)) break;
          ledger.families.push_back(std::move(f));
        }
      }
    }
  }
  if (!r.error.empty()) return std::unexpected(r.error);
  return ledger;
}

// Gives no text when a string can't be written as JSON. Keys keep the order in which they are set,
// and replacing and registry are left out when unset, which the parser reads back as no value.
std::optional<std::string> ledger_json(const Ledger& ledger) {
  nlohmann::ordered_json doc;
  doc["version"] = ledger.version;
  doc["families"] = nlohmann::ordered_json::array();
  for (const auto& family : ledger.families) {
    nlohmann::ordered_json f;
    f["family"] = family.family;
    f["source"] = family.source;
    f["dir"] = family.dir;
    f["files"] = nlohmann::ordered_json::array();
    for (const auto& file : family.files) {
      // A path on disk may hold arbitrary bytes, but JSON text has to be UTF-8, so such a ledger
      // is refused as a whole rather than saved with an altered path.
      if (!tovrin_i18n::utf8::valid(file.path.native())) return std::nullopt;
      nlohmann::ordered_json e;
      e["store_file"] = file.store_file;
      e["path"] = file.path.native();
      e["sha256"] = file.sha256;
      e["postscript"] = file.postscript;
      e["mechanism"] = file.mechanism == Mechanism::Copy ? "copy" : "present";
      e["state"] = file.state == State::Adding ? "adding" : "active";
      if (file.replacing) e["replacing"] = *file.replacing;
      if (file.registry) e["registry"] = *file.registry;
      f["files"].push_back(std::move(e));
    }
    doc["families"].push_back(std::move(f));
  }
  try {
    return doc.dump(2);
  } catch (const nlohmann::json::exception&) {
    return std::nullopt;
  }
}

// Brings the ledger into line with the disk after steps that may have been cut short. Entries to
// keep are moved to kept and the rest fall away; a family left without files is erased at the end.
void Ledger::settle(const OsFontFolder& folder) {
  for (auto& family : families) {
    std::vector<LedgerFile> kept;
    for (auto& file : family.files) {
      if (folder.owns(family.dir, file)) {
        // Must come before the hash below: a file still parked under its removing name would
        // otherwise count as missing and its entry would be dropped.
        restore_removing(file.path);
        if (file.state == State::Active) {
          kept.push_back(std::move(file));
          continue;
        }
        remove_quietly(aside(file.path, "part"));
        const auto hash = file_sha256(file.path);
        if (!hash) continue;
        // The new contents arrived before the interruption, so only the state was left to update.
        if (*hash == file.sha256) {
          file.state = State::Active;
          file.replacing.reset();
          kept.push_back(std::move(file));
        } else if (file.replacing && *hash == *file.replacing) {
          file.sha256 = *hash;
          file.state = State::Active;
          file.replacing.reset();
          kept.push_back(std::move(file));
        }
      } else if (file.mechanism == Mechanism::Copy) {
        if (file.state == State::Active) kept.push_back(std::move(file));
      } else {
        std::error_code ec;
        if (fs::exists(file.path, ec)) kept.push_back(std::move(file));
      }
    }
    family.files = std::move(kept);
  }
  std::erase_if(families, [](const LedgerFamily& f) { return f.files.empty(); });
}

// Builds a hidden name next to the file: Foo.ttf with suffix part becomes .tovrin-Foo.ttf.part.
// Staying in the same folder lets rename work without crossing file systems.
fs::path aside(const fs::path& path, std::string_view suffix) {
  const std::string name = tovrin_utf8::lossy(path.filename().native(), tovrin_utf8::Replacement::EachByte);
  return path.parent_path() / fmt::format(".tovrin-{}.{}", name, suffix);
}

std::optional<std::string> file_sha256(const fs::path& path) {
  // Never waits on a FIFO planted in the font folder.
  auto file = tovrin_atomic::open_regular(path, tovrin_atomic::Links::Follow);
  if (!file) return std::nullopt;
  const int fd = file->fd();
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  bool ok = ctx && EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) == 1;
  std::array<unsigned char, 8192> buffer;
  while (ok) {
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n < 0) {
      // A signal interrupted the read before any data arrived, so it is simply tried again.
      if (errno == EINTR) continue;
      ok = false;
    } else if (n == 0) {
      break;
    } else {
      ok = EVP_DigestUpdate(ctx.get(), buffer.data(), std::size_t(n)) == 1;
    }
  }
  file->close();
  if (!ok) return std::nullopt;
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned length = 0;
  if (EVP_DigestFinal_ex(ctx.get(), md, &length) != 1) return std::nullopt;
  return hex(md, length);
}

// Undoes a removal that stopped between its two steps. It does nothing if any entry, even a
// dangling link, holds the original name, because rename would replace it.
void restore_removing(const fs::path& path) {
  if (exists_here(path)) return;
  const fs::path removing = aside(path, "removing");
  struct ::stat st {};
  if (::stat(removing.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::rename(removing.c_str(), path.c_str());
}

// True means the file is gone, including when it was already missing; false means it was left in
// place because it isn't owned or its contents differ from the ledger.
Result<bool> remove_if_unchanged(const OsFontFolder& folder, std::string_view dir, const LedgerFile& file) {
  if (!folder.owns(dir, file)) return false;
  if (file.registry)
    return std::unexpected(Error::io(
        fmt::format("unregistering {} from Windows", file.path.string()),
        tovrin_atomic::IoError::with_kind(tovrin_atomic::ErrorKind::Unsupported, "operation not supported")));
  restore_removing(file.path);
  remove_quietly(aside(file.path, "part"));
  if (!exists_here(file.path)) return true;
  const fs::path removing = aside(file.path, "removing");
  const std::string context = fmt::format("removing {}", file.path.string());
  // Moved aside before hashing, so the file that is checked is the very one that is deleted, even
  // if another program writes a new file at the original path meanwhile.
  if (::rename(file.path.c_str(), removing.c_str()) != 0) return std::unexpected(Error::os(context, errno));
  const auto hash = file_sha256(removing);
  if (hash && *hash == file.sha256) {
    if (::unlink(removing.c_str()) != 0) return std::unexpected(Error::os(context, errno));
    return true;
  }
  if (::rename(removing.c_str(), file.path.c_str()) != 0) return std::unexpected(Error::os(context, errno));
  return false;
}

// Puts part at the target without overwriting a file that isn't known. expected is the hash of the
// file that may be replaced; without it, an existing target is a conflict. After a conflict or an
// error the part file is still there for the caller to deal with.
Result<> publish(const fs::path& part, const Planned& planned, const std::optional<std::string>& expected) {
  const auto conflict = [&] {
    return std::unexpected(Error::not_copied({service::Conflict{planned.target, std::nullopt}}));
  };
  const auto rename_over = [&]() -> Result<> {
    if (::rename(part.c_str(), planned.target.c_str()) != 0)
      return std::unexpected(
          Error::os(fmt::format("copying {} to {}", planned.name, planned.target.string()), errno));
    return {};
  };
  if (!exists_here(planned.target)) {
    // link fails with EEXIST if the target has appeared since the check above, whereas a plain
    // rename would silently replace it.
    if (::link(part.c_str(), planned.target.c_str()) == 0) {
      remove_quietly(part);
      return {};
    }
    if (errno == EEXIST || exists_here(planned.target)) return conflict();
    // No hard links here: a rename that still never replaces a file that appeared meanwhile.
    if (::renameat2(AT_FDCWD, part.c_str(), AT_FDCWD, planned.target.c_str(), RENAME_NOREPLACE) == 0) return {};
    if (errno == EEXIST) return conflict();
    return std::unexpected(Error::os(fmt::format("copying {} to {}", planned.name, planned.target.string()), errno));
  }
  // A target that can't be hashed gives no value, which never equals a set expected, so it ends as
  // a conflict.
  if (expected && file_sha256(planned.target) == expected) return rename_over();
  return conflict();
}

// Succeeds when there is nothing to register. The first copied file that has a registry value and
// isn't in skipped ends it with an Unsupported error; only the first family that matches is
// examined.
Result<> register_all(const std::vector<LedgerFamily>& families, std::string_view source, std::string_view family,
                      const std::vector<LedgerFile>& skipped) {
  for (const auto& f : families) {
    if (!f.is(source, family)) continue;
    for (const auto& file : f.files) {
      if (file.mechanism != Mechanism::Copy) continue;
      const bool skip =
          std::any_of(skipped.begin(), skipped.end(), [&](const LedgerFile& s) { return same_path(s.path, file.path); });
      if (skip || !file.registry) continue;
      return std::unexpected(Error::io(
          fmt::format("registering {} with Windows", file.path.string()),
          tovrin_atomic::IoError::with_kind(tovrin_atomic::ErrorKind::Unsupported, "operation not supported")));
    }
    return {};
  }
  return {};
}

}  // namespace tovrin_font_store::store::os_fonts

namespace tovrin_font_store::store {

bool exists_here(const std::filesystem::path& path) {
  struct ::stat st {};
  // lstat looks at the entry itself, so a link to a missing target still counts as existing.
  return ::lstat(path.c_str(), &st) == 0;
}

bool same_path(const std::filesystem::path& a, const std::filesystem::path& b) {
  // Compares component by component without touching the disk: /a//b equals /a/b, but two paths
  // that meet through a link stay different.
  return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

}  // namespace tovrin_font_store::store
