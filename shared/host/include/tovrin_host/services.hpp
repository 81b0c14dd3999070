#pragma once
// The services a host record hands to the UI framework, each an interface an application may
// replace, with the defaults the builder puts in.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include <toml++/toml.h>

namespace tovrin_host {

// Named settings sections, each one TOML table. A write replaces the whole table.
class SectionStore {
 public:
  virtual ~SectionStore() = default;
  virtual std::optional<toml::table> read(std::string_view key) const = 0;
  virtual void write(std::string_view key, toml::table table) = 0;
};

// Kept for the life of the process, never written to disk.
class MemorySections : public SectionStore {
 public:
  std::optional<toml::table> read(std::string_view key) const override;
  void write(std::string_view key, toml::table table) override;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, toml::table, std::less<>> sections_;
};

class Commands {
 public:
  virtual ~Commands() = default;
  virtual std::string label(std::string_view command_id, std::string_view default_label) const = 0;
  virtual std::optional<std::string> hint(std::string_view command_id) const = 0;
};

class NoCommands : public Commands {
 public:
  std::string label(std::string_view, std::string_view default_label) const override {
    return std::string(default_label);
  }
  std::optional<std::string> hint(std::string_view) const override { return std::nullopt; }
};

using Job = std::move_only_function<void()>;

class Jobs {
 public:
  virtual ~Jobs() = default;
  virtual void spawn(std::string thread_name, Job job) = 0;
};

// One detached, named thread per job. A job that cannot get a thread is dropped unrun.
class ThreadJobs : public Jobs {
 public:
  static constexpr std::size_t STACK_SIZE = 2 * 1024 * 1024;
  void spawn(std::string thread_name, Job job) override;
};

// Asks the application for another UI pass; callable from any thread.
class Wake {
 public:
  Wake() : Wake(none()) {}
  explicit Wake(std::function<void()> callback)
      : callback_(std::make_shared<const std::function<void()>>(std::move(callback))) {}
  static Wake none() { return Wake(std::function<void()>([] {})); }
  void operator()() const {
    if (*callback_) (*callback_)();
  }

 private:
  std::shared_ptr<const std::function<void()>> callback_;
};

}  // namespace tovrin_host
