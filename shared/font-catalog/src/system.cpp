#include "system.hpp"

#include "tovrin_font_catalog/env.hpp"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <new>
#include <thread>
#include <utility>

#include <tovrin_machine_faces/faces.hpp>

namespace tovrin_font_catalog::system {
namespace fs = std::filesystem;

namespace imp {

namespace {
struct CloseAtExit {
  Shared* shared;
  ~CloseAtExit() {
    std::lock_guard holder(shared->lock);
    shared->closed = true;
    shared->collection.reset();
  }
};
}  // namespace

Shared& shared() {
  static Shared* const one = [] {
    auto* made = new Shared;
    static const CloseAtExit closer{made};
    return made;
  }();
  return *one;
}

namespace {
constexpr std::uint64_t MAX_ENTRIES = 200'000;
constexpr std::size_t MAX_FILES = 20'000;
constexpr unsigned MAX_PARENT_DEPTH = 15;
constexpr std::uint32_t MAX_COLLECTION_FONTS = 64;

bool too_big_collection(const fs::path& p) {
  int fd = ::open(p.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  unsigned char head[12];
  ssize_t n = ::pread(fd, head, sizeof head, 0);
  ::close(fd);
  if (n != 12 || std::string_view(reinterpret_cast<char*>(head), 4) != "ttcf") return false;
  std::uint32_t count = (std::uint32_t(head[8]) << 24) | (std::uint32_t(head[9]) << 16) |
                        (std::uint32_t(head[10]) << 8) | head[11];
  return count > MAX_COLLECTION_FONTS;
}
}  // namespace

void StoreWalk::dir(const fs::path& folder, unsigned depth) {
  std::error_code ec;
  fs::path canon = fs::canonical(folder, ec);
  if (!seen.insert(ec ? folder : canon).second) return;
  fs::directory_iterator it(folder, ec), end;
  if (ec) return;
  for (; it != end; it.increment(ec)) {
    if (ec) break;
    ++entries;
    if (entries > MAX_ENTRIES || files.size() > MAX_FILES - 1) break;
    fs::path p = it->path();
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0) continue;
    if (S_ISREG(st.st_mode)) {
      if (!too_big_collection(p)) files.push_back(std::move(p));
    } else if (S_ISDIR(st.st_mode)) {
      if (depth <= MAX_PARENT_DEPTH) dir(p, depth + 1);
    }
  }
}

}  // namespace imp

namespace {

// The machine's one set of faces, which the window's own readers of the machine's fonts share, with
// the registered files read beside it: a folder the window's look-up scanned is not scanned again
// here, nor the other way round.
class FcCollection final : public FontCollection {
 public:
  void register_file(const fs::path& path) override { beside_.add(path); }
  void update() override { families_ = tovrin_machine_faces::families(&beside_); }

  std::vector<std::string> family_names() override {
    std::vector<std::string> names;
    names.reserve(families_.size());
    for (const auto& [name, fonts] : families_) names.push_back(name);
    return names;
  }

  std::optional<std::vector<std::optional<fs::path>>> family_fonts(const std::string& name) override {
    const auto it = families_.find(name);
    if (it == families_.end() || it->second.empty()) return std::nullopt;
    // fontconfig lists in no stable order; file and face order stands in for the collection's.
    auto fonts = it->second;
    std::sort(fonts.begin(), fonts.end());
    std::vector<std::optional<fs::path>> out;
    for (auto& [file, index] : fonts) {
      if (file.empty())
        out.emplace_back(std::nullopt);
      else
        out.emplace_back(fs::path(file));
    }
    return out;
  }

 private:
  tovrin_machine_faces::Beside beside_;
  tovrin_machine_faces::Families families_;
};

}  // namespace

std::unique_ptr<FontCollection> FontCollection::from_system() { return std::make_unique<FcCollection>(); }

std::vector<fs::path> font_files(const std::vector<std::string>& names, FontCollection& collection) {
  std::vector<fs::path> out;
  for (const auto& n : names) {
    auto fonts = collection.family_fonts(n);
    if (!fonts) continue;
    for (auto& f : *fonts)
      if (f) out.push_back(std::move(*f));
  }
  return out;
}

namespace {

// One look, off every lock: the collection is this look's alone until it is handed back.
std::vector<fs::path> look(std::unique_ptr<FontCollection>& collection, bool reload) {
  if (!collection || reload) {
    // The configuration loaded anew is the machine's set built anew, for its every reader.
    if (reload) tovrin_machine_faces::renew();
    auto fresh = FontCollection::from_system();
    if (auto store = env::font_store_dir(env::FontEnv::from_process())) {
      std::error_code ec;
      if (fs::is_directory(*store, ec)) {
        imp::StoreWalk walk;
        walk.dir(*store, 0);
        for (const auto& f : walk.files) fresh->register_file(f);
      }
    }
    collection = std::move(fresh);
  }
  collection->update();
  auto files = font_files(collection->family_names(), *collection);
  std::sort(files.begin(), files.end());
  files.erase(std::unique(files.begin(), files.end()), files.end());
  return files;
}

void keep_asking(imp::Shared& s) {
  pthread_setname_np(pthread_self(), "font-service");
  for (;;) {
    std::unique_ptr<FontCollection> collection;
    bool reload = false;
    {
      std::lock_guard holder(s.lock);
      if (s.closed || !s.again) {
        s.asking = false;
        return;
      }
      s.again = false;
      reload = std::exchange(s.reload, false);
      collection = std::move(s.collection);
    }
    std::optional<std::vector<fs::path>> files;
    try {
      files = look(collection, reload);
    } catch (const std::bad_alloc&) {
      // The last answer stands.
    }
    std::vector<std::function<bool()>> listeners;
    {
      std::lock_guard holder(s.lock);
      if (s.closed) {
        // The process is ending: the collection is left open, never closed under a scan, and held
        // where the shared state (never freed) keeps it in reach, so no leak check takes it for lost.
        s.collection = std::move(collection);
        s.asking = false;
        return;
      }
      s.collection = std::move(collection);
      if (!files) continue;
      s.files = std::make_shared<const std::vector<fs::path>>(std::move(*files));
      listeners = s.listeners;
    }
    std::vector<bool> kept;
    for (auto& listener : listeners) {
      bool keep = false;
      try {
        keep = listener();
      } catch (...) {
        keep = true;
      }
      kept.push_back(keep);
    }
    // Only this thread drops listeners; others are added behind the ones it called.
    std::lock_guard holder(s.lock);
    std::size_t at = 0;
    std::erase_if(s.listeners, [&](const auto&) { return at < kept.size() && !kept[at++]; });
  }
}

}  // namespace

std::shared_ptr<const std::vector<fs::path>> service_files() {
  auto& s = imp::shared();
  std::lock_guard holder(s.lock);
  return s.files;
}

void ask_service(bool reload) {
  auto& s = imp::shared();
  std::lock_guard holder(s.lock);
  if (s.closed) return;
  s.again = true;
  s.reload = s.reload || reload;
  if (s.asking) return;
  try {
    std::thread([&s] { keep_asking(s); }).detach();
    s.asking = true;
  } catch (const std::system_error&) {
    // No thread now: the next scan asks again.
  }
}

void listen_to_service(std::function<bool()> listener) {
  auto& s = imp::shared();
  std::lock_guard holder(s.lock);
  s.listeners.push_back(std::move(listener));
}

}  // namespace tovrin_font_catalog::system
