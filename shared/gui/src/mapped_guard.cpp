/*
 * Lets reads of a mapped file go on when part of the file is gone, by answering SIGBUS with zero
 * pages. guard and unguard keep a table of mapped ranges under a mutex, and the signal handler
 * searches it through atomics alone. Faults outside those ranges go to the handler installed
 * before.
 */
#include "mapped_guard.hpp"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

namespace gui::mapped_guard {
namespace {

// Enough for every font file a process maps; the handler reads it without locks.
constexpr std::size_t GUARD_SLOTS = 256;
struct GuardSlot {
  std::atomic<std::uintptr_t> start{0};
  std::atomic<std::size_t> size{0};
};
std::array<GuardSlot, GUARD_SLOTS> guard_slots;
std::mutex guard_table_mutex;  // writers only
struct sigaction guard_previous {};
std::uintptr_t guard_page_size = 4096;

void on_sigbus(int sig, siginfo_t* info, void* context) {
  const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
  for (const auto& slot : guard_slots) {
    const auto start = slot.start.load(std::memory_order_acquire);
    const auto size = slot.size.load(std::memory_order_acquire);
    // A start of 0 marks a free slot. The subtraction cannot wrap, because smaller addresses are
    // ruled out first.
    if (start == 0 || address < start || address - start >= size) continue;
    // The file ends before this page: zero pages from here to the mapping's end, where it read.
    const auto page = address & ~(guard_page_size - 1);
    void* at = reinterpret_cast<void*>(page);
    // With start 0x10000, size 0x5000 and a fault at 0x12345, page is 0x12000 and 0x3000 bytes are
    // replaced. Earlier pages keep the file's content. After the return the read runs again and
    // finds zeros.
    if (::mmap(at, start + size - page, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != MAP_FAILED)
      return;
    break;
  }
  // The flag tells which of the two handler forms was installed.
  if ((guard_previous.sa_flags & SA_SIGINFO) != 0 && guard_previous.sa_sigaction != nullptr) {
    guard_previous.sa_sigaction(sig, info, context);
    return;
  }
  if (guard_previous.sa_handler != SIG_DFL && guard_previous.sa_handler != SIG_IGN) {
    guard_previous.sa_handler(sig);
    return;
  }
  // The default action: the faulting access runs again and ends the process as it would have.
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  ::sigemptyset(&fallback.sa_mask);
  ::sigaction(SIGBUS, &fallback, nullptr);
}

void install_guard_handler() {
  // Read before the handler is installed, since the handler rounds addresses with it.
  guard_page_size = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  struct sigaction action {};
  action.sa_sigaction = on_sigbus;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  ::sigemptyset(&action.sa_mask);
  ::sigaction(SIGBUS, &action, &guard_previous);
}

}  // namespace

// False when all 256 slots are taken; the range is then not covered.
bool guard(const void* start, std::size_t size) {
  static std::once_flag installed;
  std::call_once(installed, install_guard_handler);
  std::lock_guard lock(guard_table_mutex);
  for (auto& slot : guard_slots) {
    if (slot.start.load(std::memory_order_relaxed) != 0) continue;
    // Size goes first: a handler that sees the new start then also sees its size.
    slot.size.store(size, std::memory_order_release);
    slot.start.store(reinterpret_cast<std::uintptr_t>(start), std::memory_order_release);
    return true;
  }
  return false;
}

void unguard(const void* start) {
  std::lock_guard lock(guard_table_mutex);
  for (auto& slot : guard_slots) {
    if (slot.start.load(std::memory_order_relaxed) != reinterpret_cast<std::uintptr_t>(start)) continue;
    // Start goes first, which frees the slot before its size is lost. An unknown start changes
    // nothing.
    slot.start.store(0, std::memory_order_release);
    slot.size.store(0, std::memory_order_release);
    return;
  }
}

}  // namespace gui::mapped_guard
