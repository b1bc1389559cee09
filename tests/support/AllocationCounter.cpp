// AllocationCounter.cpp — replaces every form of the global operator new and delete. All forms go
// through malloc and free, so the sanitizers see matching pairs.
#include "AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<std::size_t> gCount{0};
std::atomic<std::size_t> gBytes{0};
std::atomic<bool> gFail{false};

void* allocate(std::size_t size) noexcept {
  if (gFail.load(std::memory_order_relaxed)) return nullptr;
  gCount.fetch_add(1, std::memory_order_relaxed);
  gBytes.fetch_add(size, std::memory_order_relaxed);
  return std::malloc(size == 0 ? 1 : size);
}

void* allocateOrThrow(std::size_t size) {
  void* p = allocate(size);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}
}  // namespace

namespace allocation {
std::size_t count() { return gCount.load(std::memory_order_relaxed); }
std::size_t bytes() { return gBytes.load(std::memory_order_relaxed); }
void failFromNow(bool fail) { gFail.store(fail, std::memory_order_relaxed); }
}  // namespace allocation

// The replacements pair malloc with free; GCC's check cannot see that they belong together.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) { return allocateOrThrow(size); }
void* operator new[](std::size_t size) { return allocateOrThrow(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
#pragma GCC diagnostic pop
