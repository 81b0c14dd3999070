#pragma once
// One line of a developer-build transaction's journal: the record, its compact JSON text, and
// the strict reader that recovery uses after a crash.

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "palevo_launcher_native/manifest.hpp"
#include "palevo_launcher_native/nightly_fs.hpp"

namespace palevo_launcher_native::nightly_transaction {

using nightly_fs::Identity;

struct Header {
  std::uint32_t version = 1;
  std::string app;
  Identity apps;
  Identity stage;

  bool operator==(const Header&) const = default;
};

struct Node {
  std::string path;
  Identity id;
  bool directory = false;

  bool operator==(const Node&) const = default;
};

struct Plan {
  std::optional<manifest::Record> previous;
  std::optional<manifest::Record> next;
  Identity root;
  bool created_root = false;
  std::vector<Node> directories;
  std::vector<Node> new_directories;
  std::vector<Node> old;
  std::vector<Node> new_;
  std::vector<std::string> directory_moves;

  bool operator==(const Plan&) const = default;
};

struct Created {
  Node node;
  bool operator==(const Created&) const = default;
};

struct Metadata {
  Node node;
  bool operator==(const Metadata&) const = default;
};

struct Clean {
  std::optional<bool> committed;
  bool operator==(const Clean&) const = default;
};

// The plan is large and rare; it lives on the heap so the common records stay small.
using PlanBox = std::unique_ptr<Plan>;

using Entry = std::variant<Header, Created, Metadata, PlanBox, Clean>;

bool same_entry(const Entry& a, const Entry& b);

// The record's line text, without a line end.
std::expected<std::string, std::string> encode_entry(const Entry& entry);
// One journal line, with or without its line end.
std::expected<Entry, std::string> decode_entry(std::string_view line);

}  // namespace palevo_launcher_native::nightly_transaction
