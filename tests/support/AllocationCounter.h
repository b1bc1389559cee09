// AllocationCounter.h — counts the heap allocations made through operator new anywhere in the
// program that links it (modules it loads included: their operator new resolves to ours), and can
// make them fail, to show which operations allocate and what happens without memory.
#pragma once

#include <cstddef>

namespace allocation {

std::size_t count();          // allocations so far, all threads
std::size_t bytes();          // bytes asked for so far, all threads
void failFromNow(bool fail);  // while true, every operator new fails (throws, or nullptr for nothrow)

// Counts the allocations made while it lives.
class Scope {
public:
  Scope() : mStartCount(count()), mStartBytes(bytes()) {}
  std::size_t allocations() const { return count() - mStartCount; }
  std::size_t allocatedBytes() const { return bytes() - mStartBytes; }

private:
  std::size_t mStartCount;
  std::size_t mStartBytes;
};

// Makes every allocation fail while it lives.
class FailureScope {
public:
  FailureScope() { failFromNow(true); }
  ~FailureScope() { failFromNow(false); }
  FailureScope(const FailureScope&) = delete;
  FailureScope& operator=(const FailureScope&) = delete;
};

}  // namespace allocation
