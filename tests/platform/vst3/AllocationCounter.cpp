// AllocationCounter.cpp — replaces the global operator new and delete; every form goes through
// malloc and free, so the sanitizers still see matching pairs.
#include "AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<std::size_t> gCount{0};

void* Allocate(std::size_t size) noexcept {
  gCount.fetch_add(1, std::memory_order_relaxed);
  // Since malloc(0) may return null, which the throwing form would report as failure, a size of 0
  // asks for one byte.
  return std::malloc(size == 0 ? 1 : size);
}
void* AllocateOrThrow(std::size_t size) {
  void* p = Allocate(size);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}
}  // namespace

// A relaxed read: a count taken while other threads allocate may trail them.
std::size_t allocation::Count() { return gCount.load(std::memory_order_relaxed); }

void* operator new(std::size_t size) { return AllocateOrThrow(size); }
void* operator new[](std::size_t size) { return AllocateOrThrow(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
// Every delete form calls free, matching Allocate's malloc; frees are not counted, so Count only
// grows.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
