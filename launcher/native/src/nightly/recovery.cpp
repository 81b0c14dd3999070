// Finishing what a crash or a failure left of a nightly transaction, from its journal,
// its preparation slot and the private manifest, before a new lease is handed out.

#include <unistd.h>

#include <cerrno>

#include <fmt/format.h>

#include "nightly/steps.hpp"
#include "nightly/transaction.hpp"
#include "tovrin_log/log.hpp"

namespace palevo_launcher_native::nightly_transaction {

using namespace steps;
using manifest::Record;

namespace {

bool matches(const std::optional<Record>& state, const std::optional<Record>& held) {
  if (!state) return !held;
  return held && *state == *held;
}

}  // namespace

Result<void> Lease::recover_empty(bool journal_present) const {
  const auto slot_name = preparation_name(adapter_.id);
  const auto journal = journal_name(adapter_.id);
  auto slot = apps_.info(slot_name);
  if (!slot) return std::unexpected(slot.error());
  if (!journal_present) {
    if (*slot) return failed(UNSEALED_SLOT);
    if (auto ok = discard_empty_pending(); !ok) return ok;
    return metadata_clear();
  }
  auto again = storage_.info(journal);
  if (!again) return std::unexpected(again.error());
  if (!*again || (*again)->directory) return failed(EMPTY_JOURNAL_NOT_REGULAR);
  const auto journal_id = (*again)->id;
  if (*slot) {
    if (!(*slot)->directory) return failed(UNSEALED_SLOT);
    auto pruned = apps_.prune(slot_name, (*slot)->id);
    if (!pruned) return std::unexpected(pruned.error());
    if (!*pruned) return failed(UNSEALED_SLOT_WITH_CONTENT);
  }
  if (auto ok = apps_.sync(); !ok) return ok;
  if (auto ok = storage_.remove(journal, journal_id, false); !ok) return ok;
  if (auto ok = storage_.sync(); !ok) return ok;
  if (auto ok = discard_empty_pending(); !ok) return ok;
  return metadata_clear();
}

Result<void> Lease::recover(const std::optional<std::string>& bytes) const {
  if (!bytes || bytes->empty()) return recover_empty(bytes.has_value());
  const auto journal = journal_name(adapter_.id);
  std::string_view content = *bytes;

  // An append that never completed leaves its line without a line feed; it never took effect,
  // so it is cut back rather than blocking the app for good.
  if (content.back() != '\n') {
    const auto last = content.rfind('\n');
    const auto keep = last == std::string_view::npos ? 0 : last + 1;
    auto file = storage_.update(journal, false);
    if (!file) return std::unexpected(file.error());
    while (::ftruncate(file->fd(), static_cast<off_t>(keep)) != 0) {
      if (errno != EINTR) return os_failed(errno);
    }
    if (auto ok = full_sync(file->fd()); !ok) return ok;
    tovrin_log::warn(LOG_TARGET, "cut an incomplete last line ({} bytes) from {}", content.size() - keep,
                     journal_path().string());
    content = content.substr(0, keep);
    if (content.empty()) return recover_empty(true);
  }

  const auto first_end = content.find('\n');
  auto first = decode_entry(content.substr(0, first_end));
  if (!first) return std::unexpected(std::move(first.error()));
  const auto* header = std::get_if<Header>(&*first);
  if (!header) return failed(NO_HEADER);
  auto apps_id = apps_.id();
  if (!apps_id) return std::unexpected(apps_id.error());
  if (header->version != 1 || header->app != adapter_.id || header->apps != *apps_id)
    return failed(OTHER_STORAGE);

  const auto slot_name = preparation_name(adapter_.id);
  auto slot_info = apps_.info(slot_name);
  if (!slot_info) return std::unexpected(slot_info.error());
  const bool slot_present = slot_info->has_value();
  Dir slot = apps_;
  if (slot_present) {
    auto child = apps_.child(slot_name);
    if (!child) return std::unexpected(child.error());
    auto id = child->id();
    if (!id) return std::unexpected(id.error());
    if (*id != header->stage) return failed(PREPARATION_REPLACED);
    slot = std::move(*child);
  }
  auto journal_info = storage_.info(journal);
  if (!journal_info) return std::unexpected(journal_info.error());
  if (!*journal_info) return failed(JOURNAL_DISAPPEARED);

  Preparation prep(std::move(slot), (*journal_info)->id, *header, *this, std::nullopt);
  prep.recovering_ = true;
  std::optional<Node> metadata;
  bool planned = false;
  bool clean = false;

  std::string_view rest = first_end == std::string_view::npos ? std::string_view{} : content.substr(first_end + 1);
  while (!rest.empty()) {
    const auto end = rest.find('\n');
    const auto line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    if (line.empty()) continue;
    auto entry = decode_entry(line);
    if (!entry)
      return nightly_profile::failed(JOURNAL_INCOMPLETE, entry.error().text);
    if (std::holds_alternative<Header>(*entry)) return failed(INVALID_PHASE);
    if (const auto* created = std::get_if<Created>(&*entry)) {
      if (planned || clean) return failed(INVALID_PHASE);
      if (auto ok = validate_node(created->node.path); !ok) return ok;
      if (prep.created_.size() >= MAX_NODES || prep.created_.contains(created->node.path)) {
        return failed(DUPLICATE_ENTRIES);
      }
      prep.created_.emplace(created->node.path, created->node);
    } else if (const auto* m = std::get_if<Metadata>(&*entry)) {
      if (metadata || clean) return failed(INVALID_PHASE);
      if (m->node.directory || m->node.path != pending_name(adapter_.id))
        return failed(INVALID_METADATA_PATH);
      metadata = m->node;
    } else if (auto* plan = std::get_if<PlanBox>(&*entry)) {
      if (planned || clean) return failed(INVALID_PHASE);
      if (auto ok = Preparation::validate_plan(*this, **plan); !ok) return ok;
      prep.set_plan(std::move(**plan));
      planned = true;
    } else if (const auto* c = std::get_if<Clean>(&*entry)) {
      if (clean || (planned && !c->committed) || (!planned && c->committed))
        return failed(INVALID_PHASE);
      clean = true;
      // The entry is written: recovery must never write a second one.
      prep.cleaned_ = true;
      prep.outcome_ = c->committed;
    }
  }

  if (!slot_present && planned && !clean) return failed(PREPARATION_DISAPPEARED);
  if (planned) {
    auto m = manifest();
    if (!m) return std::unexpected(m.error());
    std::optional<Record> held;
    if (const auto found = m->apps.find(adapter_.id); found != m->apps.end()) held = found->second;
    const auto& plan = *prep.plan_;
    if (clean) {
      if (!matches(*prep.outcome_ ? plan.next : plan.previous, held))
        return failed(MANIFEST_CHANGED_AFTER_CLEANUP);
      if (auto ok = prep.verify_clean(); !ok) return ok;
    } else if (matches(plan.previous, held)) {
      if (auto ok = prep.rollback(std::nullopt); !ok) return ok;
      prep.outcome_ = false;
    } else if (matches(plan.next, held)) {
      if (auto ok = prep.committed(std::nullopt); !ok) return ok;
      prep.outcome_ = true;
    } else {
      return failed(RECORD_DISAGREES);
    }
  }

  if (slot_present) return prep.cleanup();
  if (metadata) {
    if (auto ok = storage_.remove(metadata->path, metadata->id, false); !ok) return ok;
  }
  if (auto ok = discard_empty_pending(); !ok) return ok;
  if (auto ok = metadata_clear(); !ok) return ok;
  if (auto ok = storage_.remove(journal, (*journal_info)->id, false); !ok) return ok;
  return storage_.sync();
}

}  // namespace palevo_launcher_native::nightly_transaction
