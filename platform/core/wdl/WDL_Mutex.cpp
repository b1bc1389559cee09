// WDL_Mutex.cpp — the Windows lock: a critical section, which the owning thread may enter again.
#ifdef _WIN32

#include "WDL_Mutex.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace {
CRITICAL_SECTION* Section(unsigned char* storage) { return reinterpret_cast<CRITICAL_SECTION*>(storage); }
}  // namespace

WDL_Mutex::WDL_Mutex() {
  static_assert(sizeof(CRITICAL_SECTION) == sizeof(mSection), "storage must hold one CRITICAL_SECTION");
  static_assert(alignof(CRITICAL_SECTION) <= 8, "storage must be aligned for a CRITICAL_SECTION");
  InitializeCriticalSection(Section(mSection));
}

WDL_Mutex::~WDL_Mutex() { DeleteCriticalSection(Section(mSection)); }

void WDL_Mutex::Enter() { EnterCriticalSection(Section(mSection)); }

void WDL_Mutex::Leave() { LeaveCriticalSection(Section(mSection)); }

#endif
