/*
 * Runs each job on a new detached thread. The name and job travel to it in one heap object, whose
 * ownership passes to the thread once it has started.
 */
#include <pthread.h>

#include <exception>

#include <tovrin_log/log.hpp>

#include "tovrin_host/services.hpp"

namespace tovrin_host {

namespace {

const tovrin_log::Logger LOG{"tovrin_host::jobs"};

struct Started {
  std::string name;
  Job job;
};

void* run_job(void* arg) {
  std::unique_ptr<Started> started(static_cast<Started*>(arg));
  // Linux keeps 15 bytes of a thread name.
  std::string shown = started->name.substr(0, 15);
  pthread_setname_np(pthread_self(), shown.c_str());
  // An exception that left the thread's function would end the whole process.
  try {
    started->job();
  } catch (const std::exception& e) {
    LOG.error("job {} ended with an error: {}", started->name, e.what());
  } catch (...) {
    LOG.error("job {} ended with an error", started->name);
  }
  return nullptr;
}

}  // namespace

void ThreadJobs::spawn(std::string thread_name, Job job) {
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return;
  pthread_attr_setstacksize(&attr, STACK_SIZE);
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  auto started = std::make_unique<Started>(Started{std::move(thread_name), std::move(job)});
  pthread_t thread;
  if (pthread_create(&thread, &attr, run_job, started.get()) == 0) {
    // The thread may have freed the object by now; `release` only gives up the pointer. On failure
    // the object is freed here with its job unrun.
    started.release();
  }
  pthread_attr_destroy(&attr);
}

}  // namespace tovrin_host
