// The launcher on a test's own folders and loopback endpoints: "--data DIR", "--cache DIR",
// "--storage FILE", "--home DIR", "--port N", "--catalog-url URL", "--api-origin URL" and
// "--ca-file FILE" come first; everything after "--" is the launcher's own command line.

#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>

#include <palevo_launcher_native/backend.hpp>
#include <palevo_launcher_native/http.hpp>
#include <palevo_launcher_native/paths.hpp>

#include "palevo_launcher_app/main.hpp"

int main(int argc, char** argv) {
  palevo_launcher_app::Options options;
  std::string data;
  std::string cache;
  std::string catalog_url;
  std::string api_origin;
  std::string ca_file;
  int i = 1;
  for (; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--") {
      ++i;
      break;
    }
    if (i + 1 >= argc) {
      std::fprintf(stderr, "palevo-launcher-e2e: %s needs a value\n", argv[i]);
      return 2;
    }
    const std::string value = argv[++i];
    if (arg == "--data") {
      data = value;
    } else if (arg == "--cache") {
      cache = value;
    } else if (arg == "--storage") {
      options.storage = value;
    } else if (arg == "--home") {
      options.home = value;
    } else if (arg == "--port") {
      std::uint16_t port = 0;
      const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), port);
      if (ec != std::errc{} || end != value.data() + value.size()) {
        std::fprintf(stderr, "palevo-launcher-e2e: not a port: %s\n", value.c_str());
        return 2;
      }
      options.instance_port = port;
    } else if (arg == "--catalog-url") {
      catalog_url = value;
    } else if (arg == "--api-origin") {
      api_origin = value;
    } else if (arg == "--ca-file") {
      ca_file = value;
    } else {
      std::fprintf(stderr, "palevo-launcher-e2e: unknown switch %s\n", argv[i - 1]);
      return 2;
    }
  }
  for (; i < argc; ++i) options.args.emplace_back(argv[i]);
  if (!data.empty() || !cache.empty()) {
    options.folders = [data, cache]() -> std::optional<palevo_launcher_native::paths::Paths> {
      if (data.empty() || cache.empty()) return std::nullopt;
      return palevo_launcher_native::paths::Paths{data, cache};
    };
  }
  options.backend = [=](palevo_launcher_native::backend::Settings& s) {
    if (!catalog_url.empty()) {
      s.catalog_url = catalog_url;
      s.catalog_site = catalog_url.substr(0, catalog_url.rfind('/') + 1);
    }
    palevo_launcher_native::http::Options http;
    if (!api_origin.empty()) http.api_origin = api_origin;
    if (!ca_file.empty()) http.ca_file = ca_file;
    s.client = palevo_launcher_native::http::Http::create(std::move(http));
  };
  return palevo_launcher_app::run(std::move(options));
}
