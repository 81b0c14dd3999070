#pragma once
// The checks of untrusted faces. A face nothing vouches for (`FontData::untrusted`) is measured,
// and each instance of it at variation coordinates first loaded, on the "font-checks" queue of the
// context's executor (gui/work.hpp), never on the thread that draws; so is a CFF glyph it has not
// measured yet. One check runs at a time (a face's measure is not shared between threads), the
// newest first: what was asked last is what the window shows now.
//
// A check is asked under the fonts' lock and runs without it. Its answer goes in place under the
// lock, to be drawn from the next layout on; what the check held is let go of before it counts as
// answered (a face unloaded meanwhile gives its bytes back by the time the checks are done); then
// the executor's ready generation moves on, and the window is woken once the check has ended.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "gui/work.hpp"
#include "font_faces.hpp"

namespace gui::font_checks {

// What the checks need of the fonts.
class Faces {
 public:
  // Under the fonts' lock: the face named while it is the one the check was asked for; none once
  // it was replaced or let go of.
  virtual font_faces::Face* same(const std::string& name, std::uint64_t id) = 0;
  // Under the fonts' lock: the face's instance at `applied`, drawn by `own`, its own rasteriser.
  virtual text_detail::FaceInstance* add_instance(font_faces::Face& face, std::vector<FontVariation> applied,
                                                  FT_Face own) = 0;
  // Any thread, under the FreeType library's own lock: a face of the data (none when it does not
  // read), and its end.
  virtual FT_Face new_face(const FontData& data) = 0;
  virtual void done_face(FT_Face face) = 0;

 protected:
  ~Faces() = default;
};

class Checks {
 public:
  // `lock`: the fonts' lock. On a queue of `executor`, or of one of their own when none.
  Checks(Faces& faces, std::mutex& lock, std::shared_ptr<work::Executor> executor);
  // The checks not started are dropped, and the one running is waited for (but on its own lane):
  // it reads the faces.
  ~Checks();
  Checks(const Checks&) = delete;
  Checks& operator=(const Checks&) = delete;

  // Under the fonts' lock, once for each thing asked about.
  void ask_face(const std::string& name, font_faces::Face& face);
  void ask_instance(const std::string& name, font_faces::Face& face, const std::vector<FontVariation>& applied,
                    std::vector<FT_Fixed> coords);
  // The glyphs the instance's face asked for since the last call.
  void ask_glyphs(const text_detail::FaceInstance& inst);

  // Asked, not answered yet.
  std::size_t waiting() const { return waiting_.load(); }
  // With the fonts' lock held in `lock`: waits until none is waiting, at most `limit`.
  bool wait(std::unique_lock<std::mutex>& lock, std::chrono::milliseconds limit);
  // The executor's ready generation: it has moved on with every answer given.
  std::uint64_t answered() const { return executor_->ready(); }

 private:
  void ask(work::Task task);
  template <class Apply, class... Held>
  void answer(Apply&& apply, Held&... held);

  Faces& faces_;
  std::mutex& lock_;
  std::condition_variable answered_;  // with `lock_`
  std::atomic<std::size_t> waiting_ = 0;
  std::shared_ptr<work::Executor> executor_;
  work::Queue queue_;
};

// What the fonts say of a face drawn unhinted, or of an instance drawn from its default outlines.
void warn_unhinted(const std::string& name);
void warn_default_outlines(const std::string& name);

}  // namespace gui::font_checks
