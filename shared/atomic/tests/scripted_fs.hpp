/*
 * Each overridden operation first passes through one private gate, which logs the operation's name
 * and asks the matching fault function whether to fail. An error from there is returned at once
 * and the real operation is skipped; otherwise the base class does the work on disk. The log is
 * also the counter: a fault is told how many entries of the same name came before, so clearing the
 * log starts the numbering again.
 */
#pragma once
// The real file system with a log of calls and failures injected by operation.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tovrin_atomic/io.hpp"

namespace tovrin_atomic_tests {

class ScriptedFs : public tovrin_atomic::RealFs {
 public:
  using Fault = std::function<std::optional<tovrin_atomic::IoError>(int call)>;

  // Holds attempts in order, including those that an injected error stopped.
  std::vector<std::string> calls;
  // An empty function injects nothing. Both create operations share create_fault but are counted
  // apart, so `first(1, e)` fails the first create_new and also the first create_new_keeping.
  Fault create_fault, sync_fault, rename_fault, hard_link_fault, remove_fault, sync_dir_fault, set_group_fault,
      set_permissions_fault;

  tovrin_atomic::IoResult<tovrin_atomic::File> create_new(const std::filesystem::path& path, bool d) override {
    if (auto e = fault("create_new", create_fault)) return std::unexpected(*e);
    return RealFs::create_new(path, d);
  }
  tovrin_atomic::IoResult<tovrin_atomic::File> create_new_keeping(const std::filesystem::path& path, bool d,
                                                                  const struct ::stat* existing) override {
    if (auto e = fault("create_new_keeping", create_fault)) return std::unexpected(*e);
    return RealFs::create_new_keeping(path, d, existing);
  }
  tovrin_atomic::IoResult<> sync(tovrin_atomic::File& f) override {
    if (auto e = fault("sync", sync_fault)) return std::unexpected(*e);
    return RealFs::sync(f);
  }
  tovrin_atomic::IoResult<> rename(const std::filesystem::path& a, const std::filesystem::path& b) override {
    if (auto e = fault("rename", rename_fault)) return std::unexpected(*e);
    return RealFs::rename(a, b);
  }
  tovrin_atomic::IoResult<> hard_link(const std::filesystem::path& a, const std::filesystem::path& b) override {
    if (auto e = fault("hard_link", hard_link_fault)) return std::unexpected(*e);
    return RealFs::hard_link(a, b);
  }
  // An injected error here leaves the file on disk, as a removal that really failed would.
  tovrin_atomic::IoResult<> remove(const std::filesystem::path& p) override {
    if (auto e = fault("remove", remove_fault)) return std::unexpected(*e);
    return RealFs::remove(p);
  }
  tovrin_atomic::IoResult<> sync_dir(const std::filesystem::path& p) override {
    if (auto e = fault("sync_dir", sync_dir_fault)) return std::unexpected(*e);
    return RealFs::sync_dir(p);
  }
  tovrin_atomic::IoResult<> set_group(tovrin_atomic::File& f, std::uint32_t g) override {
    if (auto e = fault("set_group", set_group_fault)) return std::unexpected(*e);
    return RealFs::set_group(f, g);
  }
  tovrin_atomic::IoResult<> set_permissions(tovrin_atomic::File& f, std::uint32_t m) override {
    if (auto e = fault("set_permissions", set_permissions_fault)) return std::unexpected(*e);
    return RealFs::set_permissions(f, m);
  }

  // Compares whole names, so "create_new" does not count "create_new_keeping".
  int count(const std::string& op) const {
    int n = 0;
    for (const auto& c : calls) n += c == op;
    return n;
  }

 private:
  // The count is taken before the entry is added, so the first call of an operation is number 0.
  std::optional<tovrin_atomic::IoError> fault(const std::string& op, const Fault& f) {
    const int call = count(op);
    calls.push_back(op);
    if (!f) return std::nullopt;
    return f(call);
  }
};

inline ScriptedFs::Fault always(int error_number) {
  return [error_number](int) { return tovrin_atomic::IoError::from_errno(error_number); };
}

// Fails the first `times` calls, then lets the rest through.
inline ScriptedFs::Fault first(int times, int error_number) {
  // Captures by value because the function outlives the parameters. With `times` 2, calls 0 and 1
  // fail and call 2 goes through.
  return [=](int call) -> std::optional<tovrin_atomic::IoError> {
    if (call < times) return tovrin_atomic::IoError::from_errno(error_number);
    return std::nullopt;
  };
}

}  // namespace tovrin_atomic_tests
