/*
 * Carries out the checks of a face, of an instance at variation coordinates and of single glyphs,
 * all in the same three steps. A request copies or shares what the check reads into a task; the
 * task measures and loads without the fonts' lock; `answer` then stores the result under it. The
 * face and instance checks look the face up by name and id before the work and again after it,
 * since it may be replaced while the lock is free.
 */
#include "font_checks.hpp"

#include <utility>

#include <tovrin_log/log.hpp>

namespace gui::font_checks {

namespace font_checks_local {

const tovrin_log::Logger FONTS_LOG{"gui::fonts"};

}  // namespace font_checks_local

using font_faces::Face;

void warn_unhinted(const std::string& name) {
  font_checks_local::FONTS_LOG.warn(
      "font \"{}\" has glyphs whose loads are past the glyph work budget: it is drawn unhinted, and those glyphs "
      "as missing",
      name);
}

void warn_default_outlines(const std::string& name) {
  font_checks_local::FONTS_LOG.warn(
      "font \"{}\" is drawn from its default outlines: its glyphs are past the glyph work budget at the variations "
      "asked",
      name);
}

// `executor_` is declared before `queue_`, so it is already set when the queue is made from it.
Checks::Checks(Faces& faces, std::mutex& lock, std::shared_ptr<work::Executor> executor)
    : faces_(faces),
      lock_(lock),
      executor_(executor ? std::move(executor) : std::make_shared<work::Executor>()),
      queue_(executor_->queue({.name = "font-checks", .limit = 1, .order = work::Order::NewestFirst})) {}

Checks::~Checks() { queue_.close_and_wait(); }

void Checks::ask(work::Task task) {
  // Counted before the submit: a task that finished at once would otherwise take one off a count
  // it was never added to.
  ++waiting_;
  // A closed queue drops the check: the fonts are going.
  if (!queue_.submit(std::move(task))) --waiting_;
}

// `apply` puts what the check answered in place under the lock; what it held goes before it counts
// as answered. The window is woken by the executor once the check has ended: nothing of the fonts
// is touched after that (a woken window may end them).
template <class Apply, class... Held>
void Checks::answer(Apply&& apply, Held&... held) {
  std::lock_guard lock(lock_);
  apply();
  (held.reset(), ...);
  executor_->post();
  --waiting_;
  answered_.notify_all();
}

bool Checks::wait(std::unique_lock<std::mutex>& lock, std::chrono::milliseconds limit) {
  // The wait gives up the lock while it sleeps, which `answer` needs to finish. False means the
  // limit passed with checks still waiting.
  return answered_.wait_for(lock, limit, [&] { return waiting_.load() == 0; });
}

void Checks::ask_face(const std::string& name, Face& face) {
  face.check = Face::Check::Asked;
  ask([this, name, id = face.id, data = face.data]() mutable {
    bool wanted = false;
    {
      std::lock_guard lock(lock_);
      wanted = faces_.same(name, id) != nullptr;
    }
    std::shared_ptr<font_raster::FaceWork> work;
    FT_Face raster = nullptr;
    // A face no longer wanted skips the costly part but still goes through `answer`, or the count
    // would never return to zero.
    if (wanted) {
      work = std::make_shared<font_raster::FaceWork>(*data->bytes, data->index, true);
      work->measure_ahead();
      raster = faces_.new_face(*data);
      if (raster != nullptr) font_raster::first_load(raster, *work);
    }
    answer(
        [&] {
          Face* l = faces_.same(name, id);
          // Only a face still in `Asked` takes the rasteriser; otherwise it is ended here, as
          // nothing else would own it.
          if (l == nullptr || l->check != Face::Check::Asked) {
            faces_.done_face(raster);
          } else if (raster == nullptr) {
            l->check = Face::Check::Refused;
            font_checks_local::FONTS_LOG.warn("font \"{}\" cannot be drawn; its characters fall back to other faces",
                                              name);
          } else {
            l->raster = raster;
            l->work = std::move(work);
            l->check = Face::Check::Ready;
            if (!l->work->hinted()) warn_unhinted(name);
          }
        },
        work, data);
  });
}

void Checks::ask_instance(const std::string& name, Face& face, const std::vector<FontVariation>& applied,
                          std::vector<FT_Fixed> coords) {
  ask([this, name, id = face.id, data = face.data, work = face.work, applied, coords = std::move(coords)]() mutable {
    bool wanted = false;
    {
      std::lock_guard lock(lock_);
      const Face* l = faces_.same(name, id);
      wanted = l != nullptr && l->asked.contains(applied);
    }
    FT_Face made = nullptr;
    // The budget is asked first, so no rasteriser is made for coordinates that are refused.
    if (wanted && work->allows_instance(coords) && (made = faces_.new_face(*data)) != nullptr) {
      if (FT_Set_Var_Design_Coordinates(made, static_cast<FT_UInt>(coords.size()), coords.data()) == 0) {
        font_raster::first_load(made, *work);
      } else {
        // Coordinates FreeType rejects leave `made` null, so the instance ends in `past` just as
        // one over the budget does.
        faces_.done_face(made);
        made = nullptr;
      }
    }
    answer(
        [&] {
          Face* l = faces_.same(name, id);
          // Erasing the request both tests that it still stands and closes it.
          if (l == nullptr || l->asked.erase(applied) == 0) {
            faces_.done_face(made);
          } else if (made != nullptr) {
            faces_.add_instance(*l, applied, made);
          } else {
            l->past.insert(applied);
            warn_default_outlines(name);
          }
        },
        work, data);
  });
}

// The face's bytes go with the check: the measure reads them in place, and the face may be unloaded
// while the check waits.
void Checks::ask_glyphs(const text_detail::FaceInstance& inst) {
  // The glyph list is taken while the task is being built, still under the caller's lock.
  ask([this, work = inst.work, data = inst.data, gids = inst.work->take_asked()]() mutable {
    std::vector<bool> within;
    within.reserve(gids.size());
    for (const std::uint32_t gid : gids) within.push_back(work->within(gid));
    answer(
        [&] {
          // Verdicts pair up by position: gids {5, 9} with {true, false} store 1 for glyph 5 and 2
          // for glyph 9, replacing the 3 that made `allows` answer "not yet".
          for (std::size_t i = 0; i < gids.size(); ++i) work->keep(gids[i], within[i]);
        },
        work, data);
  });
}

}  // namespace gui::font_checks
