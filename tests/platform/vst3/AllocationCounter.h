// AllocationCounter.h — counts the heap allocations made through operator new anywhere in this
// test program, including inside the modules it loads (their operator new resolves to ours).
#pragma once

#include <cstddef>

namespace allocation {

std::size_t Count();  // allocations so far, all threads

}  // namespace allocation
