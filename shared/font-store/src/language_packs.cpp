/*
 * Parses the record of installed language packs and deletes, a few at a time, the entries it lists
 * as committed removals. clean_up drives this: it reads the record, parses it, filters the names,
 * opens the folder handles and removes the entries at the cursor. The caller owns the cursor,
 * which carries the position from one call to the next. Nothing here writes the record, so a name
 * stays listed after its entry is gone.
 */
#include "language_packs.hpp"

#include "tovrin_font_store/store.hpp"
#include "transaction.hpp"

#include "store_files.hpp"

#include <tovrin_json/json.hpp>
#include <tovrin_log/log.hpp>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <mutex>

namespace tovrin_font_store::language_packs {
namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

// Stops at the first missing or wrongly typed field, so on false the pack may be half filled and
// the caller must drop it. A size of -1 or 1.0 is refused, not converted.
bool read_pack(const Json& v, InstalledLanguagePack& pack) {
  if (!v.is_object()) return false;
  std::pair<const char*, std::string*> texts[] = {{"locale", &pack.locale},   {"name", &pack.name},
                                                  {"release", &pack.release}, {"version", &pack.version},
                                                  {"licence", &pack.licence}, {"sha256", &pack.sha256}};
  for (auto& [key, out] : texts) {
    auto it = v.find(key);
    if (it == v.end() || !it->is_string()) return false;
    *out = it->get<std::string>();
  }
  auto size = v.find("size");
  if (size == v.end() || !size->is_number_unsigned()) return false;
  pack.size = size->get<std::uint64_t>();
  return true;
}

}  // namespace

std::vector<std::string> read_receipts(const Json& value) {
  std::vector<std::string> names;
  if (!value.is_array()) return names;
  for (const auto& e : value)
    if (e.is_string()) names.push_back(e.get<std::string>());
  return names;
}

// Accepts an object with named keys or an array in the order version, packs, removals: [1, []]
// reads as version 1 with no packs and no removals. The three pointers point into tree, which must
// outlive them.
std::optional<Installed> parse_installed(std::string_view text) {
  auto tree = tovrin_json::parse(text);
  if (!tree) return std::nullopt;
  const Json* version = nullptr;
  const Json* packs = nullptr;
  const Json* removals = nullptr;
  if (tree->is_object()) {
    if (auto it = tree->find("version"); it != tree->end()) version = &*it;
    if (auto it = tree->find("packs"); it != tree->end()) packs = &*it;
    if (auto it = tree->find("committed_removals"); it != tree->end()) removals = &*it;
  } else if (tree->is_array() && tree->size() >= 2 && tree->size() <= 3) {
    version = &(*tree)[0];
    packs = &(*tree)[1];
    if (tree->size() == 3) removals = &(*tree)[2];
  } else {
    return std::nullopt;
  }
  // Compared as 64 bits before the cast below, which would turn 4294967296 into 0.
  if (!version || !version->is_number_unsigned() ||
      version->get<std::uint64_t>() > std::numeric_limits<std::uint32_t>::max())
    return std::nullopt;
  if (!packs || !packs->is_array()) return std::nullopt;
  Installed out;
  out.version = std::uint32_t(version->get<std::uint64_t>());
  for (const auto& p : *packs) {
    InstalledLanguagePack pack;
    if (!read_pack(p, pack)) return std::nullopt;
    out.packs.push_back(std::move(pack));
  }
  if (removals) out.committed_removals = read_receipts(*removals);
  return out;
}

}  // namespace tovrin_font_store::language_packs

namespace tovrin_font_store::language_packs::removal {
namespace fs = std::filesystem;
using tovrin_atomic::File;
using tovrin_atomic::IoError;

namespace {

const tovrin_log::Logger LOG{"tovrin_font_store::language_packs::removal"};

// Removes `name` beneath the folder handle `dir`, never following a link; 0 or an errno.
int remove_at(int dir, const char* name) {
  struct ::stat st {};
  if (::fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return errno;
  if (!S_ISDIR(st.st_mode)) return ::unlinkat(dir, name, 0) == 0 ? 0 : errno;
  const int fd = ::openat(dir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return errno;
  DIR* listing = ::fdopendir(fd);
  if (listing == nullptr) {
    // Saved first because close may overwrite errno. The descriptor passes to the listing only
    // when fdopendir succeeds; closedir then closes it.
    const int error = errno;
    ::close(fd);
    return error;
  }
  // Names are collected before anything is deleted, because readdir may skip or repeat entries of
  // a folder that changes while it is listed.
  std::vector<std::string> names;
  while (const dirent* e = ::readdir(listing)) {
    const std::string_view n = e->d_name;
    if (n != "." && n != "..") names.emplace_back(n);
  }
  // A failed child doesn't stop the others. The first error is reported only if the folder itself
  // can't be removed, as it tells more than ENOTEMPTY would.
  int first = 0;
  for (const auto& n : names)
    if (int error = remove_at(::dirfd(listing), n.c_str()); error != 0 && error != ENOENT && first == 0) first = error;
  ::closedir(listing);
  if (::unlinkat(dir, name, AT_REMOVEDIR) != 0) return first != 0 ? first : errno;
  return 0;
}

bool is_real_folder(const fs::path& path) {
  struct ::stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

tovrin_atomic::IoResult<PackRemovalRoot> PackRemovalRoot::open(const fs::path& store_root) {
  PackRemovalRoot root;
  // The store root may itself be a link; O_NOFOLLOW is added only for the two folders beneath it.
  constexpr int FOLDER = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
  root.store_ = File(::open(store_root.c_str(), FOLDER));
  if (!root.store_.is_open()) return std::unexpected(IoError::last_os_error());
  root.packs_ = File(::openat(root.store_.fd(), "language-packs", FOLDER | O_NOFOLLOW));
  if (!root.packs_.is_open()) return std::unexpected(IoError::last_os_error());
  root.removing_ = File(::openat(root.packs_.fd(), ".removing", FOLDER | O_NOFOLLOW));
  if (!root.removing_.is_open()) return std::unexpected(IoError::last_os_error());
  return root;
}

tovrin_atomic::IoResult<> PackRemovalRoot::remove_entry(std::string_view name) const {
  const std::string n(name);
  if (int error = remove_at(removing_.fd(), n.c_str()); error != 0) return std::unexpected(IoError::from_errno(error));
  return {};
}

void clean_up(const fs::path& store_root, Cursor& cursor) {
  const fs::path record = store_root / "language-packs.json";
  auto text = store::read_small_file(record, MAX_RECORD_BYTES);
  if (!text) return;
  auto installed = parse_installed(*text);
  if (!installed) return;
  std::vector<std::string> names;
  for (auto& n : installed->committed_removals)
    if (store::transaction::Stage::valid_name(n)) names.push_back(std::move(n));
  if (installed->version != 1) return;
  const fs::path packs = store_root / "language-packs";
  if (!is_real_folder(packs) || !is_real_folder(packs / ".removing")) return;
  auto root = PackRemovalRoot::open(store_root);
  if (!root) return;

  const std::uint64_t n = names.size();
  if (n == 0) return;
  // A pass keeps the length it started with, so names appended later wait for the next pass; a
  // shorter list lowers it, which keeps next within names. With ten names and a fresh cursor,
  // successive calls handle 0 to 3, 4 to 7, then 8, 9, 0 and 1.
  cursor.end = std::min(cursor.end, n);
  if (cursor.next >= cursor.end) {
    cursor.next = 0;
    cursor.end = n;
  }
  for (std::uint64_t i = 0; i < std::min(n, REMOVALS_PER_LOCK); ++i) {
    if (cursor.next == cursor.end) {
      cursor.next = 0;
      cursor.end = n;
    }
    const std::string& name = names[cursor.next];
    // NotFound is the normal answer for a name whose entry an earlier call deleted.
    if (auto removed = root->remove_entry(name); !removed && removed.error().kind != tovrin_atomic::ErrorKind::NotFound)
      LOG.warn("cannot clean up committed Language pack removal {}: {}", name, removed.error().message);
    // Advances after a failure too, so one stubborn entry doesn't hold up those behind it.
    ++cursor.next;
  }
}

}  // namespace tovrin_font_store::language_packs::removal
