// FreeType's open of every face the open-cost measure passes, from the bytes and through a stream as
// the catalog's scan reads a file: an open past 64 MB of FreeType's own memory or 50 ms of this
// thread's processor time in user space is a face the measure should have refused. The kernel's
// share is left out: handing over fresh pages costs what the machine's memory makes it (under
// AddressSanitizer, whose freed blocks wait in quarantine, 17 MB took 5 to over 50 ms), and the
// memory bound already bounds those pages.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MODULE_H

#include <sys/resource.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "tovrin_glyph_work/cost.hpp"

namespace {

namespace cost = tovrin_glyph_work::cost;

constexpr std::size_t MOST_BYTES = std::size_t{64} << 20;
constexpr double MOST_SECONDS = 0.050;

// FreeType's memory, counted: each block carries its size before it.
struct alignas(std::max_align_t) Head {
  std::size_t size;
};
std::size_t held = 0;
std::size_t peak = 0;

void* counted_alloc(FT_Memory, long size) {
  auto* head = static_cast<Head*>(std::malloc(sizeof(Head) + std::size_t(size)));
  if (head == nullptr) return nullptr;
  head->size = std::size_t(size);
  held += head->size;
  peak = std::max(peak, held);
  return head + 1;
}

void counted_free(FT_Memory, void* block) {
  if (block == nullptr) return;
  Head* head = static_cast<Head*>(block) - 1;
  held -= head->size;
  std::free(head);
}

void* counted_realloc(FT_Memory memory, long, long size, void* block) {
  if (block == nullptr) return counted_alloc(memory, size);
  Head* head = static_cast<Head*>(block) - 1;
  const std::size_t before = head->size;
  auto* moved = static_cast<Head*>(std::realloc(head, sizeof(Head) + std::size_t(size)));
  if (moved == nullptr) return nullptr;
  moved->size = std::size_t(size);
  held = held - before + moved->size;
  peak = std::max(peak, held);
  return moved + 1;
}

FT_MemoryRec_ memory{nullptr, counted_alloc, counted_free, counted_realloc};

FT_Library library() {
  static FT_Library lib = [] {
    FT_Library made = nullptr;
    if (FT_New_Library(&memory, &made) != 0) std::abort();
    FT_Add_Default_Modules(made);
    return made;
  }();
  return lib;
}

double thread_user_seconds() {
  rusage used{};
  getrusage(RUSAGE_THREAD, &used);
  return double(used.ru_utime.tv_sec) + double(used.ru_utime.tv_usec) * 1e-6;
}

std::string_view input;

unsigned long read_input(FT_Stream, unsigned long offset, unsigned char* buffer, unsigned long count) {
  if (offset > input.size()) return count == 0 ? 1 : 0;
  count = std::min<unsigned long>(count, input.size() - offset);
  if (count > 0) std::memcpy(buffer, input.data() + offset, count);
  return count;
}

void open_within_budget(std::uint32_t index, bool streamed) {
  FT_StreamRec stream{};
  FT_Open_Args args{};
  if (streamed) {
    stream.size = input.size();
    stream.read = read_input;
    args.flags = FT_OPEN_STREAM;
    args.stream = &stream;
  } else {
    args.flags = FT_OPEN_MEMORY;
    args.memory_base = reinterpret_cast<const FT_Byte*>(input.data());
    args.memory_size = FT_Long(input.size());
  }
  const std::size_t before = held;
  peak = held;
  const double start = thread_user_seconds();
  FT_Face face = nullptr;
  const bool opened = FT_Open_Face(library(), &args, FT_Long(index), &face) == 0;
  const double spent = thread_user_seconds() - start;
  if (peak - before > MOST_BYTES || spent > MOST_SECONDS) __builtin_trap();
  if (opened) FT_Done_Face(face);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  input = std::string_view(reinterpret_cast<const char*>(data), size);
  // A collection's second face too, which may name other tables than its first.
  for (const std::uint32_t index : {0U, 1U}) {
    if (!cost::opens_within(input, index)) continue;
    open_within_budget(index, false);
    open_within_budget(index, true);
  }
  return 0;
}
