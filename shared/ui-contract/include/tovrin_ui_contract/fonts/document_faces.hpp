#pragma once
// Faces a document draws samples with besides the UI's own stack: what a caller's job produces for
// a face's key ("face:{id}"), and asking the frame for the face under that key. See
// fonts/document.hpp for the registry that loads and serves them.

#include <gui/work.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "tovrin_ui_contract/runtime/toolkit/fonts.hpp"  // the toolkit's font types, through its adapter

namespace gui {
class Context;
}  // namespace gui

namespace tovrin_ui_contract::fonts::document {

// What a job produces.
struct FaceBytes {
  // (axis tag, value); the tag's four characters big-endian, as font files store it.
  std::vector<std::pair<std::uint32_t, float>> variations{};
  // Face ids (without "face:") this face falls back to.
  std::vector<std::string> families{};
  std::shared_ptr<const gui::FontBytes> bytes{};
  std::uint32_t index = 0;

  gui::FontData data() const;
  // The fallback families: each face id prefixed "face:".
  std::vector<std::string> chain_families() const;
};

using Result = std::optional<FaceBytes>;
// A keyed task of the faces' queue: it may read the `Cancel` and stop early.
using Job = std::move_only_function<Result(const gui::work::Cancel&)>;

enum class FaceState : std::uint8_t { Failed, Ready, Pending, Unknown };

struct DocumentFaces {
  static FaceState known(const gui::Context& ctx, const std::string& key);
  // The family to draw the face with.
  static std::optional<gui::FontFamily> ready(const gui::Context& ctx, const std::string& key);
  // Records the key as pending and queues its job in place of a waiting one of the key. A closed
  // queue drops the job, and the key fails; a job dropped unrun, past the queue's bound of what
  // waits, leaves its key unknown from the next begin pass, to be asked again.
  static void submit(const gui::Context& ctx, const std::string& key, Job job);
  // Changes whenever the context's fonts are rebuilt: a layout made before it changed is stale.
  static std::uint64_t fonts_generation(const gui::Context& ctx);
  // Whether a layout that waited for the fonts' check of a face (`gui::Galley::waiting`) was made
  // before a check was answered since: laid out again, it draws in the faces now ready.
  static bool outdated(const gui::Context& ctx, const gui::Galley& galley);
  // Whether the font reader opens face `index` of the bytes.
  static bool opens(std::span<const std::uint8_t> bytes, std::uint32_t index);
};

}  // namespace tovrin_ui_contract::fonts::document
