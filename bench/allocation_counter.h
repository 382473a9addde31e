#pragma once
// Counts every operator new of the process, on every thread, for the benches that promise a path allocates nothing.
// It replaces the program's allocator, so it goes into the one source file of a bench program.

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace Bench {

/// The operator news so far.
inline std::atomic<int64_t> allocations{0};

}  // namespace Bench

// The replacements below are the allocator: malloc and free are their own pair, whatever the compiler sees.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
  Bench::allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* block = std::malloc(size ? size : 1)) return block;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
