#pragma once
// What the text tests share: font files from Debian's packages and the fixtures folder, font data
// over them, a log capture and coverage tables.

#include <tovrin_log/log.hpp>
#include <tovrin_test_support/test_support.hpp>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "tovrin_ui_contract/runtime/toolkit/fonts.hpp"

namespace text_support {

// A file the build named for the tests: a Debian font ("inter_variable", "noto_cjk", …) or an
// embedded face's source ("face_inter_regular", …).
inline std::filesystem::path font_file(std::string_view key) { return tovrin_test_support::test_path(key); }

inline std::filesystem::path fixture(std::string_view name) {
  return tovrin_test_support::test_path("test_dir") / "tests/text/fixtures" / name;
}

inline std::vector<std::uint8_t> bytes_of(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return {};
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(in.tellg()));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

inline gui::FontData data_of(const std::filesystem::path& path, std::uint32_t index = 0) {
  auto d = gui::FontData::from_owned(bytes_of(path));
  d.index = index;
  return d;
}

// Records what is logged under the targets it was made for, for its lifetime.
class LogCapture final : public tovrin_log::Sink {
 public:
  struct Line {
    tovrin_log::Level level;
    std::string target;
    std::string message;
  };

  static std::shared_ptr<LogCapture> install(std::vector<std::string> targets) {
    auto capture = std::make_shared<LogCapture>(std::move(targets));
    capture->previous_ = tovrin_log::set_sink(capture);
    return capture;
  }

  explicit LogCapture(std::vector<std::string> targets) : targets_(std::move(targets)) {}
  ~LogCapture() override = default;

  // Puts the previous sink back.
  void remove() {
    if (previous_) tovrin_log::set_sink(std::exchange(previous_, nullptr));
  }

  bool enabled(tovrin_log::Level /*level*/, std::string_view target) const override {
    for (const auto& t : targets_) {
      if (t == target) return true;
    }
    return false;
  }
  void write(const tovrin_log::Record& r) override {
    std::lock_guard lock(mutex_);
    lines_.push_back({r.level, std::string(r.target), std::string(r.message)});
  }
  std::vector<Line> lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }

 private:
  std::vector<std::string> targets_;
  std::shared_ptr<tovrin_log::Sink> previous_;
  mutable std::mutex mutex_;
  std::vector<Line> lines_;
};

// Installs a capture for a scope.
class ScopedLog {
 public:
  explicit ScopedLog(std::vector<std::string> targets) : capture_(LogCapture::install(std::move(targets))) {}
  ~ScopedLog() { capture_->remove(); }
  ScopedLog(const ScopedLog&) = delete;
  ScopedLog& operator=(const ScopedLog&) = delete;
  std::vector<LogCapture::Line> lines() const { return capture_->lines(); }

 private:
  std::shared_ptr<LogCapture> capture_;
};

inline void put_number(std::vector<std::uint8_t>& out, std::uint32_t v) {
  while (v >= 0x80) {
    out.push_back(static_cast<std::uint8_t>(v | 0x80));
    v >>= 7;
  }
  out.push_back(static_cast<std::uint8_t>(v));
}

// A coverage table of ascending inclusive ranges.
inline std::vector<std::uint8_t> coverage_of(std::initializer_list<std::pair<std::uint32_t, std::uint32_t>> ranges) {
  std::vector<std::uint8_t> out;
  std::uint32_t cursor = 0;
  for (const auto& [first, last] : ranges) {
    put_number(out, first - cursor);
    put_number(out, last - first);
    cursor = last + 1;
  }
  return out;
}

}  // namespace text_support
