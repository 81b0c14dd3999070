/*
 * Turns theme format errors into text for people. The sentence for an error kind comes from
 * visiting it with Message; the key path is joined with dots and put in front of it. A list of
 * errors prints one per line by calling to_string on each entry.
 */
#include "tovrin_theme/format.hpp"

#include <fmt/format.h>

#include "escape.hpp"

namespace tovrin_theme::format {

namespace {

// Puts the separator before each part but the first, so one part stands alone and an empty list
// gives an empty string.
std::string join(const std::vector<std::string>& parts, std::string_view sep) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) out += sep;
    out += parts[i];
  }
  return out;
}

// Visitor with one overload per error kind and no catch-all, so a kind added to the variant
// without a sentence here stops the build at std::visit.
struct Message {
  std::string operator()(const ErrorKind::TooLarge& k) const {
    return fmt::format("file is {} bytes; the limit is {}", k.bytes, MAX_DOCUMENT_BYTES);
  }
  std::string operator()(const ErrorKind::NotJson& k) const { return "not JSON: " + k.fault; }
  std::string operator()(const ErrorKind::NotObject&) const { return "not a JSON object"; }
  std::string operator()(const ErrorKind::WrongSchema& k) const {
    // The found schema is text from the document, so debug_text quotes it and makes control
    // characters visible.
    return fmt::format("schema is {}, not {}", detail::debug_text(k.found), detail::debug_text(k.expected));
  }
  std::string operator()(const ErrorKind::NewerVersion& k) const {
    // The 1 is written out here and has to follow the check in `parse`, which turns down 2 and
    // above.
    return fmt::format("schema_version {} is newer than 1", k.version);
  }
  std::string operator()(const ErrorKind::BadVersion&) const { return "not a positive integer"; }
  std::string operator()(const ErrorKind::Missing&) const { return "missing"; }
  std::string operator()(const ErrorKind::WrongType& k) const { return "expected " + k.expected; }
  std::string operator()(const ErrorKind::BadValue& k) const { return "expected " + k.expected; }
  std::string operator()(const ErrorKind::NotColour&) const { return "not a colour"; }
  std::string operator()(const ErrorKind::BadId& k) const { return k.error.message(); }
  std::string operator()(const ErrorKind::BadAppId&) const {
    return "not an app id: use 2 to 64 of a-z, 0-9, '.', '_' or '-', starting with a-z or 0-9";
  }
  std::string operator()(const ErrorKind::UnknownToken&) const { return "unknown token"; }
  std::string operator()(const ErrorKind::ModeLeftOut&) const { return "the theme's variants leave this mode out"; }
  std::string operator()(const ErrorKind::SeedsOutsideTheme&) const {
    return "seeds are set in the theme's own light and dark maps only";
  }
  std::string operator()(const ErrorKind::DanglingReference& k) const {
    return "reference {" + k.name + "} names no token";
  }
  std::string operator()(const ErrorKind::ReferenceCycle& k) const {
    return "references form a cycle: " + join(k.paths, " -> ");
  }
  std::string operator()(const ErrorKind::NeverSettles& k) const {
    return "references depend on themselves through derivation and never settle: " + join(k.paths, ", ");
  }
  // fmt prints a float in the shortest form that reads back to the same float, without ".0".
  std::string operator()(const ErrorKind::OutOfRange& k) const { return fmt::format("outside {} to {}", k.min, k.max); }
  std::string operator()(const ErrorKind::MustBe& k) const { return "must be " + k.rule; }
  std::string operator()(const ErrorKind::NotOpaque&) const { return "surfaces must be opaque"; }
};

}  // namespace

std::string ErrorKind::message() const { return std::visit(Message{}, kind); }

std::string FormatError::path_string() const {
  std::string out;
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (i) out += '.';
    if (path[i].find('.') != std::string::npos) {
      out += '"' + path[i] + '"';
    } else {
      out += path[i];
    }
  }
  return out;
}

std::string FormatError::to_string() const {
  // An empty path means the error concerns the whole document; without this test its text would
  // start with a bare colon.
  if (path.empty()) return message();
  return path_string() + ": " + message();
}

std::ostream& operator<<(std::ostream& os, const FormatError& e) { return os << e.to_string(); }

std::string to_string(const FormatErrors& errors) {
  std::string out;
  for (std::size_t i = 0; i < errors.size(); ++i) {
    if (i) out += '\n';
    out += errors[i].to_string();
  }
  return out;
}

}  // namespace tovrin_theme::format
