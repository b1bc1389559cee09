// AllocationCounter.h — counts heap allocations made through operator new in this test program,
// and can make them fail, to show which operations allocate and what happens without memory.
#pragma once

#include <cstddef>

namespace allocation {

std::size_t count();         // allocations so far
void failFromNow(bool fail);  // while true, every operator new fails (throws, or nullptr for nothrow)

// Counts the allocations made while it lives.
class Scope {
public:
  Scope() : mStart(count()) {}
  std::size_t allocations() const { return count() - mStart; }

private:
  std::size_t mStart;
};

// Makes every allocation fail while it lives.
class FailureScope {
public:
  FailureScope() { failFromNow(true); }
  ~FailureScope() { failFromNow(false); }
};

}  // namespace allocation
