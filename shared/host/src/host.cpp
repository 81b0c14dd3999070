/*
 * Assembles the host record: the builder's values are moved in, default services fill the gaps,
 * and each record built or given another language is stamped with a fresh generation from one
 * process-wide counter.
 */
#include "tovrin_host/host.hpp"

namespace tovrin_host {

namespace {
// Starts at 1, so a generation of 0 is not handed out.
std::atomic<std::uint64_t> GENERATION{1};
}

std::uint64_t next_generation() { return GENERATION.fetch_add(1, std::memory_order_relaxed); }

// The copy shares its services with the original. The generation changes even when the language is
// the same.
Host Host::with_lang(tovrin_i18n::Lang language) const {
  Host out = *this;
  out.lang = language;
  out.generation = next_generation();
  return out;
}

Host HostBuilder::build() && {
  Host host;
  if (lang) {
    host.lang = *lang;
  } else if (i18n) {
    // Must come before `i18n` is moved into the host below.
    host.lang = i18n->system_lang();
  }
  host.sections = sections ? std::move(sections) : std::make_shared<MemorySections>();
  host.commands = commands ? std::move(commands) : std::make_shared<NoCommands>();
  host.jobs = jobs ? std::move(jobs) : std::make_shared<ThreadJobs>();
  host.files = files ? std::move(files) : std::make_shared<NoPickFiles>();
  host.app_id = std::move(app_id);
  host.app_name = std::move(app_name);
  host.app_version = std::move(app_version);
  host.extra = extra;
  host.i18n = std::move(i18n);
  host.generation = next_generation();
  return host;
}

target::ShellInfo target::ShellInfo::of_host() {
  ShellInfo info;
#if defined(__APPLE__)
  info.os = Os::MacOs;
#elif defined(_WIN32)
  info.os = Os::Windows;
#elif defined(__linux__)
  info.os = Os::Linux;
#else
  info.os = Os::Other;
#endif
  return info;
}

}  // namespace tovrin_host
