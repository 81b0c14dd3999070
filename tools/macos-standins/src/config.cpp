#include "config.hpp"

#include <tovrin_json/json.hpp>

#include <fmt/core.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <pwd.h>
#include <unistd.h>
#include <sstream>

namespace tovrin_macos_standins::config {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

fs::path resolve(const fs::path& folder, const std::string& p) {
  const fs::path q(p);
  return q.is_absolute() ? q : folder / q;
}

std::string wrong(const std::string& key, const char* what) {
  return fmt::format("{}: \"{}\" must be {}", FILE_NAME, key, what);
}

std::expected<void, std::string> read_faults(const json& j, Faults& f) {
  if (!j.is_object()) return std::unexpected(wrong("faults", "an object"));
  for (const auto& [key, v] : j.items()) {
    if (key == "attach_fail_first") {
      if (!v.is_number_unsigned()) return std::unexpected(wrong(key, "a whole number"));
      f.attach_fail_first = v.get<std::uint64_t>();
    } else if (key == "attach_fail_leaves_device") {
      if (!v.is_boolean()) return std::unexpected(wrong(key, "true or false"));
      f.attach_fail_leaves_device = v.get<bool>();
    } else if (key == "detach_busy") {
      const std::string s = v.is_string() ? v.get<std::string>() : "";
      if (s == "never") f.detach_busy = DetachBusy::Never;
      else if (s == "unforced") f.detach_busy = DetachBusy::Unforced;
      else if (s == "always") f.detach_busy = DetachBusy::Always;
      else return std::unexpected(wrong(key, "\"never\", \"unforced\" or \"always\""));
    } else if (key == "ditto_fail_after_files") {
      if (!v.is_number_unsigned()) return std::unexpected(wrong(key, "a whole number"));
      f.ditto_fail_after_files = v.get<std::uint64_t>();
    } else if (key == "assessments_disabled") {
      if (v.is_boolean()) {
        f.assessments_disabled = v.get<bool>();
      } else if (v.is_string() && v.get<std::string>() == "stderr") {
        f.assessments_disabled = f.assessments_disabled_on_stderr = true;
      } else {
        return std::unexpected(wrong(key, "true, false or \"stderr\""));
      }
    } else {
      return std::unexpected(fmt::format("{}: unknown fault \"{}\"", FILE_NAME, key));
    }
  }
  return {};
}

}  // namespace

fs::path default_state_folder() {
  // The user's own state folder: a build or install tree is shared, read-only or thrown away.
  if (const char* state = std::getenv("XDG_STATE_HOME"); state && *state == '/')
    return fs::path(state) / STATE_NAME;
  if (const char* home = std::getenv("HOME"); home && *home == '/')
    return fs::path(home) / ".local/state" / STATE_NAME;
  if (const passwd* user = ::getpwuid(::getuid()); user && user->pw_dir && *user->pw_dir == '/')
    return fs::path(user->pw_dir) / ".local/state" / STATE_NAME;
  return {};
}

std::expected<Config, std::string> load(const fs::path& folder) {
  Config c;
  c.folder = folder;
  c.state_folder = default_state_folder();
  if (const char* home = std::getenv("HOME"); home && *home)
    c.applications_folders = {"/Applications", fs::path(home) / "Applications"};
  else
    c.applications_folders = {"/Applications"};

  const fs::path file = folder / FILE_NAME;
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    if (errno == ENOENT) return c;
    return std::unexpected(fmt::format("{}: {}", file.string(), std::strerror(errno)));
  }
  std::ostringstream s;
  s << in.rdbuf();
  auto parsed = tovrin_json::parse(s.str());
  if (!parsed) return std::unexpected(fmt::format("{}: {}", file.string(), parsed.error().to_string()));
  const json& j = *parsed;
  if (!j.is_object()) return std::unexpected(fmt::format("{}: not a JSON object", file.string()));

  for (const auto& [key, v] : j.items()) {
    if (key == "trust_file" || key == "state_folder" || key == "call_log") {
      if (!v.is_string() || v.get<std::string>().empty()) return std::unexpected(wrong(key, "a path"));
      const fs::path p = resolve(folder, v.get<std::string>());
      if (key == "trust_file") c.trust_file = p;
      else if (key == "state_folder") c.state_folder = p;
      else c.call_log = p;
    } else if (key == "scutil_proxy") {
      if (!v.is_string()) return std::unexpected(wrong(key, "a text"));
      c.scutil_proxy = v.get<std::string>();
    } else if (key == "opener") {
      if (!v.is_string() || v.get<std::string>().empty()) return std::unexpected(wrong(key, "a program"));
      c.opener = v.get<std::string>();
    } else if (key == "applications_folders") {
      if (!v.is_array()) return std::unexpected(wrong(key, "a list of paths"));
      c.applications_folders.clear();
      for (const auto& e : v) {
        if (!e.is_string()) return std::unexpected(wrong(key, "a list of paths"));
        c.applications_folders.push_back(resolve(folder, e.get<std::string>()));
      }
    } else if (key == "image_size_cap" || key == "image_entry_cap") {
      if (!v.is_number_unsigned()) return std::unexpected(wrong(key, "a whole number"));
      (key == "image_size_cap" ? c.image_size_cap : c.image_entry_cap) = v.get<std::uint64_t>();
    } else if (key == "faults") {
      if (auto r = read_faults(v, c.faults); !r) return std::unexpected(r.error());
    } else {
      return std::unexpected(fmt::format("{}: unknown key \"{}\"", FILE_NAME, key));
    }
  }
  return c;
}

}  // namespace tovrin_macos_standins::config
