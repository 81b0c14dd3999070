/*
 * Brings the version choices stored in the pins file into line with the given ones. sync loads the
 * file, has merged work out the wanted state, and saves only if the entries differ; its result
 * tells whether it wrote. prepare_folder separately creates the folder around the file and only
 * logs a failure.
 */
#include "palevo_launcher_native/host/pins.hpp"

#include <system_error>
#include <vector>

#include <tovrin_log/log.hpp>

namespace palevo_launcher_native::pins {
namespace {

tovrin_log::Logger LOG{"palevo_launcher_native::pins"};

namespace core = palevo_launcher_core::protocol;
namespace update = tovrin_update::pins;

}  // namespace

void prepare_folder(const std::filesystem::path& pins_file) {
  const auto folder = pins_file.parent_path();
  if (folder.empty() || folder == pins_file) return;
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) LOG.warn("couldn't create {} ({}); Flatpak apps won't see version choices", folder.string(), ec.message());
}

update::Pins merged(update::Pins loaded, const Choices& choices) {
  // The ids are collected first because changing loaded during the walk over its tracks could
  // upset the loop.
  std::vector<std::string> stale;
  for (const auto& [id, track] : loaded.tracks())
    if (!choices.contains(id)) stale.push_back(id);
  // An id without a choice goes back to Stable.
  for (const auto& id : stale) loaded.set(id, update::Stable{});
  for (const auto& [id, track] : choices) loaded.set(id, track);
  return loaded;
}

std::expected<bool, Error> sync(const std::filesystem::path& pins_file, const Choices& choices) {
  const auto loaded = update::Pins::load(pins_file);
  auto wanted = merged(loaded, choices);
  if (wanted.entries() == loaded.entries()) return false;
  if (auto saved = wanted.save(pins_file); !saved)
    return std::unexpected(Error(ErrorKind::Save, std::move(saved.error().text)));
  return true;
}

}  // namespace palevo_launcher_native::pins
