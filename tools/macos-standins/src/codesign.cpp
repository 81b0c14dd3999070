/*
 * Stands in for the macOS commands codesign and spctl, limited to verifying and assessing. Both
 * run functions parse their arguments, load the configured trust data and pass each path to
 * signing::verify_bundle. codesign then tests an optional requirement against the signer found,
 * while spctl turns the outcome into an accepted or rejected verdict, as text or as a property
 * list. The fault settings in the config change what spctl reports.
 */
#include "plist.hpp"
#include "requirement.hpp"
#include "signing.hpp"
#include "tools.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <optional>

namespace tovrin_macos_standins {

namespace fs = std::filesystem;

namespace {

// Exit codes of the platform's codesign.
constexpr int INVALID = 1;
constexpr int USAGE = 2;
// Kept apart from INVALID so that a caller can tell a bundle that verified but did not meet the
// requirement from one that did not verify.
constexpr int UNSATISFIED = 3;

// Without a trust file this is an empty Trust, not an error, and verification still runs with it.
std::expected<signing::Trust, std::string> trust_of(const config::Config& c) {
  if (!c.trust_file) return signing::Trust{};
  return signing::load_trust(*c.trust_file);
}

constexpr const char* DEVELOPER_ID_INTERMEDIATE = "1.2.840.113635.100.6.2.6";
constexpr const char* DEVELOPER_ID_APPLICATION = "1.2.840.113635.100.6.1.13";

// All parts must hold together: an Apple anchor, the marker field in the intermediate certificate,
// the one in the leaf, and a team that is not empty.
bool developer_id(const signing::Signer& s) {
  auto has = [](const std::vector<std::string>& v, const char* f) { return std::find(v.begin(), v.end(), f) != v.end(); };
  return (s.anchor == "apple generic" || s.anchor == "apple") && has(s.intermediate_fields, DEVELOPER_ID_INTERMEDIATE) &&
         has(s.leaf_fields, DEVELOPER_ID_APPLICATION) && !s.team.empty();
}

}  // namespace

namespace codesign {

// Arguments and the requirement are checked in full before any bundle is opened, so a usage error
// is reported whatever state the bundles are in. Paths are then taken in order, and the first
// failure ends the run.
Result run(const config::Config& c, Args args) {
  bool verify = false;
  std::optional<std::string> req_arg;
  std::vector<std::string> paths;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--verify" || a == "-v") {
      verify = true;
    } else if (a == "--all-architectures" || a == "--deep" || a == "--strict" || a.starts_with("--strict=") ||
               a == "--check-notarization" || a == "--no-strict") {
      // The seal always covers every file of the bundle, nested code included.
    } else if (a == "-R" || a == "--test-requirement") {
      // The increment consumes the next argument as the value, whatever it looks like; an option
      // in last place has none.
      if (++i == args.size()) return Result::fail(USAGE, fmt::format("codesign: option {} needs a requirement", a));
      req_arg = args[i];
    } else if (a.starts_with("-R")) {
      // Handles the attached form: "-R=anchor apple" leaves "=anchor apple". The test for a plain
      // "-R" has to come first, or that would be read as an empty requirement.
      req_arg = a.substr(2);
    } else if (a.starts_with("--test-requirement=")) {
      // 19 is the length of "--test-requirement=", so a requirement given inline needs a second
      // "=" after it; otherwise the rest is a file name.
      req_arg = a.substr(19);
    } else if (a.starts_with("-")) {
      return Result::fail(USAGE, fmt::format("codesign: unrecognized option \"{}\"", a));
    } else {
      paths.push_back(a);
    }
  }
  if (!verify) return Result::fail(USAGE, "codesign: the stand-in only verifies (--verify); sign with macos-standin-kit");
  if (paths.empty()) return Result::fail(USAGE, "Usage: codesign --verify [-R requirement] path ...");

  requirement::Expr req;
  if (req_arg) {
    std::string text;
    if (req_arg->starts_with("=")) {
      text = req_arg->substr(1);
    } else {
      // Without "=" the argument names a file holding the requirement, as on the platform.
      auto file = read_file(*req_arg);
      if (!file) return Result::fail(USAGE, fmt::format("codesign: {}: {}", *req_arg, file.error()));
      text = *file;
    }
    auto parsed = requirement::parse(text);
    if (!parsed) return Result::fail(USAGE, fmt::format("codesign: requirement syntax error: {}", parsed.error()));
    req = std::move(*parsed);
  }

  auto trust = trust_of(c);
  if (!trust) return Result::fail(INVALID, "codesign: " + trust.error());
  for (const auto& p : paths) {
    auto v = signing::verify_bundle(p, *trust);
    if (!v) return Result::fail(INVALID, v.error().message);
    // req stays empty when no requirement was given, and a verified bundle then passes as it is.
    if (req && !requirement::satisfied(*req, {v->signer, v->seal.identifier, v->notarized}))
      return Result::fail(UNSATISFIED, "test-requirement: code failed to satisfy specified code requirement(s)");
  }
  return Result::ok();
}

}  // namespace codesign

namespace spctl {

namespace {

// Gives code 0 for accepted, 3 for rejected, 2 for wrong usage, and 1 when the trust file cannot
// be loaded or the path does not exist.
Result assess(const config::Config& c, Args args) {
  bool raw = false;
  std::optional<std::string> path;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--type" || a == "-t") {
      if (++i == args.size()) return Result::fail(2, "spctl: --type needs a value");
      if (args[i] != "execute" && args[i] != "exec")
        return Result::fail(2, fmt::format("spctl: the stand-in assesses only --type execute, not \"{}\"", args[i]));
    } else if (a == "--raw") {
      raw = true;
    } else if (a == "--ignore-cache" || a == "--no-cache" || a == "-v" || a == "--verbose") {
    } else if (a.starts_with("-")) {
      return Result::fail(2, fmt::format("spctl: unrecognized option \"{}\"", a));
    } else if (path) {
      return Result::fail(2, "spctl: the stand-in assesses one path at a time");
    } else {
      path = a;
    }
  }
  if (!path) return Result::fail(2, "Usage: spctl --assess [--type execute] [--raw] path");

  auto trust = c.trust_file ? signing::load_trust(*c.trust_file) : std::expected<signing::Trust, std::string>{};
  if (!trust) return Result::fail(1, "spctl: " + trust.error());

  std::string source = "no usable signature";
  bool verdict = false;
  std::optional<std::string> originator;
  // A failed verification is a rejection with the source "no usable signature", not an error. Only
  // a missing path is singled out, by the ending of the message, so this depends on the wording
  // verify_bundle uses.
  if (auto v = signing::verify_bundle(*path, *trust)) {
    if (v->signer && developer_id(*v->signer)) {
      originator = fmt::format("Developer ID Application: {} ({})", v->signer->name, v->signer->team);
      // A Developer ID signature alone is not enough: without notarization the verdict stays
      // false, though the source and originator are still reported.
      verdict = v->notarized;
      source = v->notarized ? "Notarized Developer ID" : "Unnotarized Developer ID";
    }
  } else if (v.error().message.ends_with("No such file or directory")) {
    return Result::fail(1, v.error().message);
  }
  // With assessments disabled, a path that exists is accepted even when unsigned. verdict keeps
  // the real outcome, because the property list below reports the two differently.
  const bool disabled = c.faults.assessments_disabled;
  const bool accepted = verdict || disabled;

  Result r;
  r.code = accepted ? 0 : 3;
  if (raw) {
    // Owned frees the root at the end of the scope. plist_dict_set_item hands each child to its
    // dictionary, so authority must not be freed on its own.
    plist::Owned root(plist_new_dict());
    plist_t authority = plist_new_dict();
    plist_dict_set_item(authority, "assessment:authority:source", plist_new_string(source.c_str()));
    if (verdict) plist_dict_set_item(authority, "assessment:authority:flags", plist_new_uint(2));
    if (disabled) plist_dict_set_item(authority, "assessment:authority:override", plist_new_string("security disabled"));
    plist_dict_set_item(root.get(), "assessment:authority", authority);
    if (originator) plist_dict_set_item(root.get(), "assessment:originator", plist_new_string(originator->c_str()));
    plist_dict_set_item(root.get(), "assessment:remote", plist_new_bool(1));
    // Writes the final decision, so it is true under the override even when the flags entry is
    // absent.
    plist_dict_set_item(root.get(), "assessment:verdict", plist_new_bool(accepted ? 1 : 0));
    r.out = plist::to_xml(root.get());
  }
  // A rejection is described on the error stream even with --raw; an acceptance is described there
  // only without it.
  if (!accepted) r.err = fmt::format("{}: rejected\nsource={}\n", *path, source);
  else if (!raw) r.err = fmt::format("{}: accepted\nsource={}\n", *path, disabled ? "security disabled" : source);
  return r;
}

}  // namespace

Result run(const config::Config& c, Args args) {
  if (args.size() == 1 && args[0] == "--status") {
    // This fault reports the disabled state on the error stream with code 1, whereas the other one
    // prints it as normal output with success.
    if (c.faults.assessments_disabled_on_stderr) return Result::fail(1, "assessments disabled");
    return Result::ok(c.faults.assessments_disabled ? "assessments disabled\n" : "assessments enabled\n");
  }
  // Drops the leading "--assess" so that assess sees only its own options and the path.
  if (!args.empty() && (args[0] == "--assess" || args[0] == "-a")) return assess(c, args.subspan(1));
  return Result::fail(2, "Usage: spctl --status | spctl --assess [--type execute] [--raw] path");
}

}  // namespace spctl

}  // namespace tovrin_macos_standins
