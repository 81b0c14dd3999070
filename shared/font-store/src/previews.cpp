/*
 * Fetches font previews on background threads and hands the results to a polling caller. request
 * puts a key in the shared pending map and starts the workers on first use; a worker takes the
 * most urgent key, runs fetch_job and puts the result in the outbox, which poll empties. One mutex
 * guards the scheduling state and another the outbox, so poll doesn't wait for scheduling. Call
 * set_wake before the first request, because the workers copy the callback pointer when they
 * start.
 */
#include "tovrin_font_store/previews.hpp"

#include "tovrin_font_store/verify.hpp"

#include <tovrin_log/log.hpp>

#include <fmt/format.h>
#include <woff2/decode.h>
#include <woff2/output.h>

#include <chrono>
#include <exception>
#include <system_error>

namespace tovrin_font_store::preview {
namespace {

using namespace std::chrono_literals;

const tovrin_log::Logger LOG{"tovrin_font_store::preview"};

Result fetch_job(const PreviewKey& key, const service::PreviewStore& store, const Fetch& fetch, DiskCache* cache,
                 const http::Cancel& cancel) {
  auto base = store.preview_service();
  if (!base) return std::unexpected(PreviewError{PreviewError::Kind::NoService, {}});
  const std::string path = key.path();
  // The cache is tried before previews_enabled is asked, so a preview already on disk is served
  // even while previews are off. It holds the compressed bytes, so a hit is decoded and checked
  // again.
  if (cache != nullptr) {
    if (auto cached = cache->get(path)) {
      if (auto font = decode_woff2(*cached); font && verify::is_font(*font)) return std::move(*font);
      LOG.debug("dropping the damaged cached preview {}", path);
      cache->remove(path);
    }
  }
  if (!store.previews_enabled()) return std::unexpected(PreviewError{PreviewError::Kind::Off, {}});

  auto fetched = fetch.get(key.url(*base), MAX_PREVIEW_BYTES, cancel);
  if (!fetched) {
    const http::FetchError& e = fetched.error();
    // The 404 is recognised by the error's exact text; if the client worded it otherwise, this
    // would come out as a plain Failed.
    if (e.kind == http::FetchError::Kind::Failed && e.text == "HTTP 404") {
      return std::unexpected(PreviewError{PreviewError::Kind::NotFound, {}});
    }
    return std::unexpected(PreviewError{PreviewError::Kind::Failed, e.message()});
  }
  auto font = decode_woff2(*fetched);
  if (!font || !verify::is_font(*font)) return std::unexpected(PreviewError{PreviewError::Kind::NotAFont, {}});
  // Stored only after the bytes decoded and passed the font check, so a bad answer isn't cached.
  if (cache != nullptr) cache->put(path, *fetched);
  return std::move(*font);
}

// Shares ownership of what it uses and keeps no pointer to Previews, so a worker may still be
// finishing a job after that object is gone.
struct Worker {
  std::shared_ptr<Outbox> outbox;
  std::shared_ptr<const service::PreviewStore> store;
  std::shared_ptr<const Fetch> fetch;
  std::shared_ptr<Shared> shared;
  std::shared_ptr<DiskCache> cache;
  std::shared_ptr<const Previews::Wake> wake;

  void run() const {
    State& st = shared->state;
    for (;;) {
      std::unique_lock lock{shared->mutex};
      if (st.closing) return;
      // A wait can end with nothing to take, by a spurious wakeup or because another worker was
      // faster, hence the loop.
      while (st.pending.empty()) {
        shared->signal.wait(lock);
        if (st.closing) return;
      }
      auto best = st.pending.begin();
      // Highest priority wins, and among equals the oldest request: of (priority 5, sequence 7),
      // (5, 3) and (2, 1), the second is taken.
      for (auto it = std::next(best); it != st.pending.end(); ++it) {
        const Pending& p = it->second;
        const Pending& b = best->second;
        if (p.priority > b.priority || (p.priority == b.priority && p.sequence < b.sequence)) best = it;
      }
      const PreviewKey key = best->first;
      st.pending.erase(best);
      const std::uint64_t job = st.next_number++;
      const http::Cancel cancel;
      // The copy of cancel kept here is how the destructor reaches a running job; the job number
      // lets the worker later erase its own entry and not one of a newer job for the same key.
      st.running.insert_or_assign(key, Running{job, cancel});
      lock.unlock();

      Result result = guarded_job(key, cancel);

      lock.lock();
      if (auto it = st.running.find(key); it != st.running.end() && it->second.job == job) st.running.erase(it);
      // A cancelled job's result is dropped. Leaving the loop body releases the lock before the
      // next pass takes it again.
      if (cancel.is_set()) continue;
      {
        std::lock_guard out{outbox->mutex};
        outbox->queue.push_back(Preview{key, std::move(result)});
      }
      lock.unlock();
      // Runs on the worker's thread with no lock held and the result already queued, so the
      // callback can call poll without deadlock.
      if (wake && *wake) (*wake)();
    }
  }

  // An unexpected failure ends the job, never the worker.
  Result guarded_job(const PreviewKey& key, const http::Cancel& cancel) const {
    try {
      return fetch_job(key, *store, *fetch, cache.get(), cancel);
    } catch (const std::exception& e) {
      LOG.warn("preview {}: {}", key.path(), e.what());
      return std::unexpected(PreviewError{PreviewError::Kind::Failed, e.what()});
    }
  }
};

}  // namespace

std::optional<std::string> decode_woff2(std::string_view woff2, std::uint64_t max_bytes) {
  const auto* data = reinterpret_cast<const std::uint8_t*>(woff2.data());
  const std::size_t declared = woff2::ComputeWOFF2FinalSize(data, woff2.size());
  // The size is what the file's header claims, so it is checked before memory is reserved for it.
  // SetMaxSize then holds the real output to the same bound, should the header claim too little.
  if (declared == 0 || declared > max_bytes) return std::nullopt;
  std::string out;
  out.reserve(declared);
  woff2::WOFF2StringOut writer{&out};
  writer.SetMaxSize(static_cast<std::size_t>(max_bytes));
  if (!woff2::ConvertWOFF2ToTTF(data, woff2.size(), &writer)) return std::nullopt;
  out.resize(writer.Size());
  return out;
}

Previews::Previews(std::shared_ptr<const service::PreviewStore> store)
    : outbox_(std::make_shared<Outbox>()), store_(std::move(store)), shared_(std::make_shared<Shared>()) {
  auto from_store = store_->http_client();
  http::Client client = from_store ? from_store->with_limits(10s, 15s, 30s) : http::Client::build(10s, 15s, 30s, true);
  // Has to come before client is moved from on the next line.
  start_ = client.start();
  fetch_ = std::make_shared<const http::Client>(std::move(client));
  if (auto dir = store_->preview_cache()) cache_ = std::make_shared<DiskCache>(std::move(*dir));
}

// Doesn't wait for the workers: it drops queued keys, cancels running jobs and wakes the sleepers,
// which see closing and return.
Previews::~Previews() {
  {
    std::lock_guard lock{shared_->mutex};
    State& st = shared_->state;
    st.closing = true;
    st.pending.clear();
    for (auto& [key, running] : st.running) running.cancel.set();
  }
  shared_->signal.notify_all();
}

void Previews::set_wake(Wake wake) { wake_ = std::make_shared<const Wake>(std::move(wake)); }

void Previews::request(const PreviewKey& key, std::uint32_t priority) {
  {
    std::lock_guard lock{shared_->mutex};
    State& st = shared_->state;
    // A key already being fetched isn't queued again, unless that job was cancelled.
    if (auto it = st.running.find(key); it != st.running.end() && !it->second.cancel.is_set()) return;
    if (!st.started) {
      st.started = true;
      for (unsigned i = 0; i < WORKERS; ++i) {
        try {
          start_(fmt::format("font-previews-{}", i),
                 [worker = Worker{outbox_, store_, fetch_, shared_, cache_, wake_}] { worker.run(); });
        } catch (const std::system_error& e) {
          LOG.warn("can't start preview worker {}: {}", i, e.what());
        }
      }
    }
    const std::uint64_t sequence = st.next_number++;
    auto [it, inserted] = st.pending.try_emplace(key, Pending{priority, sequence});
    // A repeated request changes the priority, up or down, but keeps the first sequence, so the
    // key holds its place among equals.
    if (!inserted) it->second.priority = priority;
  }
  shared_->signal.notify_one();
}

std::vector<Preview> Previews::poll() {
  // Polled every pass: an empty outbox costs no list.
  std::vector<Preview> out;
  std::lock_guard lock{outbox_->mutex};
  out.reserve(outbox_->queue.size());
  for (Preview& p : outbox_->queue) out.push_back(std::move(p));
  outbox_->queue.clear();
  return out;
}

}  // namespace tovrin_font_store::preview
