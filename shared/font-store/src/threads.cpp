#include "tovrin_font_store/threads.hpp"

#include <pthread.h>

#include <thread>
#include <utility>

namespace tovrin_font_store::threads {

void own_thread(std::string name, Work work) {
  std::thread([name = std::move(name), work = std::move(work)]() mutable {
    // Linux keeps 15 bytes of a thread's name.
    ::pthread_setname_np(::pthread_self(), name.substr(0, 15).c_str());
    work();
  }).detach();
}

}  // namespace tovrin_font_store::threads
