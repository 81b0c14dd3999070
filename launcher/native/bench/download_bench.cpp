// Downloads a 1 GiB asset over HTTPS from nginx on loopback with SHA-256 verification, next to the
// same transfer by the curl command, the same hash by sha256sum, and both in a row (curl saving the
// file, then sha256sum reading it: the same work as a verified download). Compare the
// bytes_per_second of each pair.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <fstream>
#include <stdexcept>

#include <fmt/format.h>

#include "../tests/http_peers.hpp"
#include "palevo_launcher_native/net/http.hpp"

namespace {

namespace fs = std::filesystem;
namespace http = palevo_launcher_native::http;
// Sets verified downloads through the launcher's HTTP client beside shell commands doing the same
// transfer and hash. One Peer, made on first use and shared by every benchmark, writes the asset,
// hashes it, and runs nginx with a test certificate until the program exits. The download gets
// that digest to check against, while the commands are judged by their exit status alone. Each
// benchmark counts the full asset size per iteration, which makes their byte rates comparable.
constexpr std::size_t ASSET = std::size_t{1} << 30;

struct Peer {
  http_peers::TestCa ca;
  fs::path dir;
  int port = 0;
  std::string digest;
  std::unique_ptr<http_peers::Child> nginx;

  Peer() {
    // mkdtemp replaces the X's in place, so the template has to be a writable array and not a
    // string literal.
    char tmpl[] = "/tmp/download-bench-XXXXXX";
    dir = ::mkdtemp(tmpl);
    fs::create_directories(dir / "www");
    fs::create_directories(dir / "logs");
    {
      // The inner scope closes the stream, and so flushes its last bytes, before the file is
      // hashed below.
      std::ofstream out(dir / "www" / "asset.dmg", std::ios::binary);
      std::string block(1 << 20, '\0');
      for (std::size_t i = 0; i < ASSET / block.size(); ++i) {
        // Changes one byte in every 64, so that neighbouring blocks differ: at j = 64, block 0
        // holds 64 and block 1 holds 65. The outer loop writes 1024 blocks of 1 MiB.
        for (std::size_t j = 0; j < block.size(); j += 64) block[j] = static_cast<char>(i + j);
        out.write(block.data(), static_cast<std::streamsize>(block.size()));
      }
    }
    digest = http::sha256_file(dir / "www" / "asset.dmg").value();
    if (!ca.ok) throw std::runtime_error("openssl could not make the test certificates");
    port = http_peers::free_port();
    // The temporary stream closes at the end of this statement, so the configuration is complete
    // before nginx starts. Doubled braces come out as single ones, and {0} is the folder each
    // time. Without daemon and master process, the server is the very child process started here.
    std::ofstream(dir / "nginx.conf") << fmt::format(
        "daemon off;\nmaster_process off;\nworker_processes 1;\npid {0}/nginx.pid;\nerror_log {0}/logs/error.log;\n"
        "events {{ worker_connections 16; }}\nhttp {{\n  access_log off;\n  sendfile on;\n"
        "  server {{\n    listen 127.0.0.1:{1} ssl;\n    ssl_certificate {2};\n    ssl_certificate_key {3};\n"
        "    root {0}/www;\n  }}\n}}\n",
        dir.string(), port, ca.cert.string(), ca.key.string());
    nginx = std::make_unique<http_peers::Child>(
        std::vector<std::string>{"/usr/sbin/nginx", "-p", dir.string(), "-c", (dir / "nginx.conf").string()});
    // Starting the process doesn't mean it listens yet; a benchmark that ran at once could be
    // refused.
    http_peers::wait_for_port(port);
  }
  ~Peer() {
    // Members are destroyed only after this body, so nginx is stopped by hand before its folder
    // goes.
    nginx.reset();
    // The error_code form doesn't report failures by throwing, and an exception leaving a
    // destructor would end the program.
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  std::string url() const { return fmt::format("https://127.0.0.1:{}/asset.dmg", port); }
  std::string curl() const { return "curl -s --cacert '" + ca.ca_cert.string() + "'"; }
};

Peer& peer() {
  static Peer p;
  return p;
}

void BM_DownloadVerified(benchmark::State& state) {
  auto& p = peer();
  auto client = http::Http::create(http::Options{.ca_file = p.ca.ca_cert});
  const auto target = p.dir / "downloads" / "asset.dmg";
  http::Stop stop;
  for (auto _ : state) {
    state.PauseTiming();
    // Done with the clock paused, so that clearing the target isn't counted as transfer time.
    http::discard(target, ASSET);
    state.ResumeTiming();
    auto got = client.download(p.url(), target, ASSET, p.digest, stop, [](const http::Transfer&) {});
    if (!got) state.SkipWithError(got.error().text.c_str());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * ASSET));
}

void BM_CurlCommand(benchmark::State& state) {
  auto& p = peer();
  // Writing to /dev/null leaves the disk out of this figure, unlike the verified download, which
  // saves its file.
  const std::string cmd = p.curl() + " -o /dev/null " + p.url();
  for (auto _ : state) {
    if (std::system(cmd.c_str()) != 0) state.SkipWithError("curl failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * ASSET));
}

// The peer of a verified download: curl saves the file, then sha256sum reads it back.
void BM_CurlThenSha256sum(benchmark::State& state) {
  auto& p = peer();
  const auto saved = p.dir / "curl-saved.dmg";
  // The arguments are used out of order: {2} is the curl command and {0} the saved file, named
  // twice. With && a failed transfer skips the hash and still gives a non-zero status.
  const std::string cmd = fmt::format("{2} -o '{0}' {1} && sha256sum '{0}' > /dev/null", saved.string(), p.url(), p.curl());
  for (auto _ : state) {
    if (std::system(cmd.c_str()) != 0) state.SkipWithError("curl or sha256sum failed");
    state.PauseTiming();
    fs::remove(saved);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * ASSET));
}

void BM_Sha256File(benchmark::State& state) {
  auto& p = peer();
  for (auto _ : state) benchmark::DoNotOptimize(http::sha256_file(p.dir / "www" / "asset.dmg"));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * ASSET));
}

void BM_Sha256sumCommand(benchmark::State& state) {
  auto& p = peer();
  const std::string cmd = "sha256sum " + (p.dir / "www" / "asset.dmg").string() + " > /dev/null";
  for (auto _ : state) {
    if (std::system(cmd.c_str()) != 0) state.SkipWithError("sha256sum failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * ASSET));
}

// Three fixed iterations bound the gigabytes moved. Real time is needed because the commands work
// in child processes, whose CPU time isn't this process's own.
BENCHMARK(BM_DownloadVerified)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_CurlCommand)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_CurlThenSha256sum)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Sha256File)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Sha256sumCommand)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
