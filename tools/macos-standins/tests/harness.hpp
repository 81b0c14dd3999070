#pragma once

#include <tovrin_test_support/test_support.hpp>
#include <tovrin_tool_paths/tool_paths.hpp>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <vector>

namespace standin_test {

struct Run {
  int code = -1;
  std::string out;
  std::string err;
};

// Runs a program with an argument vector and collects what it prints.
Run run_program(const std::filesystem::path& program, const std::vector<std::string>& args);

// A temporary tool folder: links named like the tools, a configuration file and a call log.
class Tools {
 public:
  Tools();
  const std::filesystem::path& dir() const { return links_; }
  std::filesystem::path scratch() const { return tmp_.path() / "scratch"; }
  // Writes standins.json; the call log is always on, and the state folder is the tool folder's
  // "standins-state" unless the settings name one.
  void configure(nlohmann::json settings);
  Run run(tovrin_tool_paths::Tool tool, const std::vector<std::string>& args) const;
  std::vector<std::vector<std::string>> calls() const;

 private:
  tovrin_test_support::TempDir tmp_;
  std::filesystem::path links_;
  tovrin_tool_paths::ToolPaths paths_;
};

// A minimal app bundle: Info.plist, an executable and one resource.
void make_bundle(const std::filesystem::path& bundle, const std::string& identifier,
                 const std::string& executable = "App", const std::string& program = "#!/bin/sh\nexit 0\n");

std::filesystem::path kit();

}  // namespace standin_test
