#include "disk_image.hpp"
#include "plist.hpp"
#include "state.hpp"
#include "tools.hpp"

#include <fmt/core.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <optional>

namespace tovrin_macos_standins::hdiutil {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

constexpr const char* ATTACHMENTS = "attachments.json";
constexpr const char* ATTACH_COUNT = "attach-count.json";

json empty_attachments() { return json{{"next_device", 4}, {"attachments", json::array()}}; }

fs::path canonical_or_absolute(const fs::path& p) {
  std::error_code ec;
  fs::path c = fs::weakly_canonical(fs::absolute(p, ec), ec);
  return ec ? fs::absolute(p) : c;
}

std::string disk_name(const std::string& dev) { return dev.substr(dev.rfind('/') + 1); }

Result attach_failed(const std::string& why) { return Result::fail(1, "hdiutil: attach failed - " + why); }

Result attach(const config::Config& c, Args args) {
  std::optional<std::string> mount, image;
  bool quiet = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "-mountpoint") {
      if (++i == args.size()) return Result::fail(1, "hdiutil: attach: -mountpoint needs a folder");
      mount = args[i];
    } else if (a == "-quiet") {
      quiet = true;
    } else if (a == "-nobrowse" || a == "-readonly" || a == "-noautoopen" || a == "-noverify" ||
               a == "-noautofsck") {
      // Accepted: the extracted tree is never shown, opened or written by the stand-in.
    } else if (a.starts_with("-")) {
      return Result::fail(1, fmt::format("hdiutil: attach: unknown option \"{}\"", a));
    } else if (image) {
      return Result::fail(1, "hdiutil: attach: only one image can be attached at a time");
    } else {
      image = a;
    }
  }
  if (!image) return Result::fail(1, "hdiutil: attach: no image given");
  if (!mount) return Result::fail(1, "hdiutil: attach: the stand-in needs -mountpoint");

  auto lock = state::Lock::take(c.state_folder);
  if (!lock) return Result::fail(1, "hdiutil: " + lock.error());
  auto tab = lock->read(ATTACHMENTS, empty_attachments());
  if (!tab) return Result::fail(1, "hdiutil: " + tab.error());
  auto count = lock->read(ATTACH_COUNT, json{{"attaches", 0}});
  if (!count) return Result::fail(1, "hdiutil: " + count.error());

  const std::uint64_t n = (*count)["attaches"].get<std::uint64_t>() + 1;
  (*count)["attaches"] = n;
  if (auto w = lock->write(ATTACH_COUNT, *count); !w) return Result::fail(1, "hdiutil: " + w.error());

  auto new_device = [&]() {
    const int dev = (*tab)["next_device"].get<int>();
    (*tab)["next_device"] = dev + 1;
    return fmt::format("/dev/disk{}", dev);
  };

  if (n <= c.faults.attach_fail_first) {
    if (c.faults.attach_fail_leaves_device) {
      (*tab)["attachments"].push_back(
          {{"device", new_device()}, {"image", canonical_or_absolute(*image).string()}, {"mount_point", nullptr}});
      if (auto w = lock->write(ATTACHMENTS, *tab); !w) return Result::fail(1, "hdiutil: " + w.error());
    }
    return attach_failed("Resource temporarily unavailable");
  }

  struct stat st {};
  if (::stat(image->c_str(), &st) != 0) return attach_failed(errno_text(errno));
  const fs::path mp = fs::absolute(*mount);
  if (::stat(mp.c_str(), &st) == 0) {
    if (!S_ISDIR(st.st_mode)) return attach_failed("Not a directory");
    std::error_code ec;
    if (!fs::is_empty(mp, ec) || ec) return attach_failed("Resource busy");
  } else {
    std::error_code ec;
    fs::create_directories(mp, ec);
    if (ec) return attach_failed(ec.message());
  }
  const fs::path mp_canonical = canonical_or_absolute(mp);
  for (const auto& a : (*tab)["attachments"])
    if (a["mount_point"].is_string() && a["mount_point"].get<std::string>() == mp_canonical.string())
      return attach_failed("Resource busy");

  if (auto r = disk_image::extract(*image, mp, {c.image_size_cap, c.image_entry_cap}); !r)
    return attach_failed(disk_image::failure_text(r.error()));

  const std::string dev = new_device();
  (*tab)["attachments"].push_back(
      {{"device", dev}, {"image", canonical_or_absolute(*image).string()}, {"mount_point", mp_canonical.string()}});
  if (auto w = lock->write(ATTACHMENTS, *tab); !w) {
    (void)remove_contents(mp);
    return Result::fail(1, "hdiutil: " + w.error());
  }
  if (quiet) return Result::ok();
  return Result::ok(fmt::format("{}          \tTovrin_ISO9660                 \t{}\n", dev, mp_canonical.string()));
}

Result detach(const config::Config& c, Args args) {
  std::optional<std::string> target;
  bool force = false, quiet = false;
  for (const auto& a : args) {
    if (a == "-force") force = true;
    else if (a == "-quiet") quiet = true;
    else if (a.starts_with("-")) return Result::fail(1, fmt::format("hdiutil: detach: unknown option \"{}\"", a));
    else if (target) return Result::fail(1, "hdiutil: detach: only one device or folder can be detached at a time");
    else target = a;
  }
  if (!target) return Result::fail(1, "hdiutil: detach: no device or folder given");

  auto lock = state::Lock::take(c.state_folder);
  if (!lock) return Result::fail(1, "hdiutil: " + lock.error());
  auto tab = lock->read(ATTACHMENTS, empty_attachments());
  if (!tab) return Result::fail(1, "hdiutil: " + tab.error());
  auto& list = (*tab)["attachments"];

  const bool is_device = target->starts_with("/dev/");
  const std::string wanted = is_device ? *target : canonical_or_absolute(*target).string();
  auto it = std::find_if(list.begin(), list.end(), [&](const json& a) {
    return is_device ? a["device"].get<std::string>() == wanted
                     : a["mount_point"].is_string() && a["mount_point"].get<std::string>() == wanted;
  });
  if (it == list.end()) return Result::fail(1, "hdiutil: detach failed - No such file or directory");

  const std::string dev = (*it)["device"].get<std::string>();
  const bool busy = c.faults.detach_busy == config::DetachBusy::Always ||
                    (c.faults.detach_busy == config::DetachBusy::Unforced && !force);
  if (busy) return Result::fail(16, fmt::format("hdiutil: couldn't unmount \"{}\" - Resource busy", disk_name(dev)));

  if ((*it)["mount_point"].is_string()) {
    const fs::path mp = (*it)["mount_point"].get<std::string>();
    std::error_code ec;
    if (fs::is_directory(fs::symlink_status(mp, ec)))
      if (auto r = remove_contents(mp); !r)
        return Result::fail(16, fmt::format("hdiutil: couldn't unmount \"{}\" - {}", disk_name(dev), r.error()));
  }
  list.erase(it);
  if (auto w = lock->write(ATTACHMENTS, *tab); !w) return Result::fail(1, "hdiutil: " + w.error());
  if (quiet) return Result::ok();
  return Result::ok(fmt::format("\"{}\" ejected.\n", disk_name(dev)));
}

Result info(const config::Config& c, Args args) {
  bool as_plist = false;
  for (const auto& a : args) {
    if (a == "-plist") as_plist = true;
    else return Result::fail(1, fmt::format("hdiutil: info: unknown option \"{}\"", a));
  }
  auto lock = state::Lock::take(c.state_folder);
  if (!lock) return Result::fail(1, "hdiutil: " + lock.error());
  auto tab = lock->read(ATTACHMENTS, empty_attachments());
  if (!tab) return Result::fail(1, "hdiutil: " + tab.error());

  if (!as_plist) {
    std::string out = "framework       : tovrin-standin\n";
    for (const auto& a : (*tab)["attachments"]) {
      out += "================================================\n";
      out += "image-path      : " + a["image"].get<std::string>() + "\n";
      out += a["device"].get<std::string>() + "\t" +
             (a["mount_point"].is_string() ? a["mount_point"].get<std::string>() : std::string()) + "\n";
    }
    return Result::ok(out);
  }
  plist::Owned root(plist_new_dict());
  plist_dict_set_item(root.get(), "framework", plist_new_string("tovrin-standin"));
  plist_t images = plist_new_array();
  for (const auto& a : (*tab)["attachments"]) {
    plist_t img = plist_new_dict();
    plist_dict_set_item(img, "image-path", plist_new_string(a["image"].get<std::string>().c_str()));
    plist_t entities = plist_new_array();
    plist_t ent = plist_new_dict();
    plist_dict_set_item(ent, "dev-entry", plist_new_string(a["device"].get<std::string>().c_str()));
    if (a["mount_point"].is_string())
      plist_dict_set_item(ent, "mount-point", plist_new_string(a["mount_point"].get<std::string>().c_str()));
    plist_array_append_item(entities, ent);
    plist_dict_set_item(img, "system-entities", entities);
    plist_array_append_item(images, img);
  }
  plist_dict_set_item(root.get(), "images", images);
  return Result::ok(plist::to_xml(root.get()));
}

}  // namespace

Result run(const config::Config& c, Args args) {
  if (args.empty()) return Result::fail(1, "Usage: hdiutil <verb> <options>\n  verbs: attach, detach, info");
  const std::string& verb = args[0];
  const Args rest = args.subspan(1);
  if (verb == "attach") return attach(c, rest);
  if (verb == "detach" || verb == "eject") return detach(c, rest);
  if (verb == "info") return info(c, rest);
  return Result::fail(1, fmt::format("hdiutil: unknown verb \"{}\"", verb));
}

}  // namespace tovrin_macos_standins::hdiutil
