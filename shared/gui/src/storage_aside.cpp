#include "gui/storage_aside.hpp"

#include <string>

#include <fmt/format.h>
#include <tovrin_log/log.hpp>

namespace gui {

namespace {
const tovrin_log::Logger ASIDE_LOG{"gui::storage"};
}

namespace {

void keep_aside(const std::filesystem::path& path, bool copy) {
  for (int n = 1; n < 100; ++n) {
    auto aside = path;
    aside += n == 1 ? std::string(".malformed") : fmt::format(".malformed.{}", n);
    std::error_code ec;
    if (std::filesystem::exists(std::filesystem::symlink_status(aside, ec))) continue;
    if (copy)
      std::filesystem::copy_file(path, aside, ec);
    else
      std::filesystem::rename(path, aside, ec);
    if (ec) {
      ASIDE_LOG.warn("{}: cannot keep the malformed file aside: {}", path.string(), ec.message());
    } else if (copy) {
      ASIDE_LOG.warn("{}: a copy of the file was kept as {}", path.string(), aside.string());
    } else {
      ASIDE_LOG.warn("{}: the malformed file was kept as {}", path.string(), aside.string());
    }
    return;
  }
  ASIDE_LOG.warn("{}: too many malformed files kept aside; this one stays in place", path.string());
}

}  // namespace

void keep_malformed_aside(const std::filesystem::path& path) { keep_aside(path, false); }

void keep_malformed_copy(const std::filesystem::path& path) { keep_aside(path, true); }

}  // namespace gui
