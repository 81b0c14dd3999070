// Makes what the stand-ins check: keys, signed and notarized bundles, disk images.

#include "common.hpp"
#include "disk_image.hpp"
#include "signing.hpp"

#include <fmt/core.h>
#include <sodium.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
namespace standins = tovrin_macos_standins;
namespace signing = standins::signing;

namespace {

constexpr const char* USAGE =
    "usage: macos-standin-kit keygen KEY_FILE        (writes KEY_FILE and KEY_FILE.pub)\n"
    "       macos-standin-kit sign --key KEY_FILE --signer NAME [--identifier ID] BUNDLE\n"
    "       macos-standin-kit notarize --key KEY_FILE --notary NAME BUNDLE\n"
    "       macos-standin-kit make-image FOLDER IMAGE\n";

int fail(const std::string& message) {
  fmt::print(stderr, "macos-standin-kit: {}\n", message);
  return 1;
}

std::optional<std::string> option(std::vector<std::string>& args, const std::string& name) {
  for (std::size_t i = 0; i + 1 < args.size(); ++i)
    if (args[i] == name) {
      std::string v = args[i + 1];
      args.erase(args.begin() + static_cast<std::ptrdiff_t>(i), args.begin() + static_cast<std::ptrdiff_t>(i) + 2);
      return v;
    }
  return std::nullopt;
}

}  // namespace

// A stand-in runs one command for a test and exits; its library is checked for leaks in the library's
// own tests, and a leak scan of the whole program at every exit cost more than the command.
extern "C" int __lsan_is_turned_off() { return 1; }

int main(int argc, char** argv) {
  if (sodium_init() < 0) return fail("libsodium could not start");
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) {
    fmt::print(stderr, "{}", USAGE);
    return 2;
  }
  const std::string verb = args.front();
  args.erase(args.begin());

  if (verb == "keygen" && args.size() == 1) {
    const auto key = signing::generate_key();
    const fs::path file = args[0];
    if (auto w = standins::write_file_atomic(file, standins::base64_encode(key.seed) + "\n", 0600); !w)
      return fail(file.string() + ": " + w.error());
    const std::string pub(reinterpret_cast<const char*>(key.public_key.data()), key.public_key.size());
    if (auto w = standins::write_file_atomic(file.string() + ".pub", standins::base64_encode(pub) + "\n"); !w)
      return fail(file.string() + ".pub: " + w.error());
    return 0;
  }
  if (verb == "sign") {
    auto key_file = option(args, "--key");
    auto signer = option(args, "--signer");
    auto identifier = option(args, "--identifier");
    if (!key_file || !signer || args.size() != 1) return fail("sign needs --key, --signer and one bundle");
    auto key = signing::load_key(*key_file);
    if (!key) return fail(key.error());
    if (auto r = signing::sign_bundle(args[0], *key, *signer, identifier); !r) return fail(r.error());
    return 0;
  }
  if (verb == "notarize") {
    auto key_file = option(args, "--key");
    auto notary = option(args, "--notary");
    if (!key_file || !notary || args.size() != 1) return fail("notarize needs --key, --notary and one bundle");
    auto key = signing::load_key(*key_file);
    if (!key) return fail(key.error());
    if (auto r = signing::notarize_bundle(args[0], *key, *notary); !r) return fail(r.error());
    return 0;
  }
  if (verb == "make-image" && args.size() == 2) {
    if (auto r = standins::disk_image::write(args[0], args[1]); !r) return fail(r.error());
    return 0;
  }
  fmt::print(stderr, "{}", USAGE);
  return 2;
}
