// AAX_CHostServices.cpp — the process's host services.
#include "AAX_CHostServices.h"

#include <atomic>

namespace {
// One pointer for the whole process, atomic so a Set on one thread and a Get on another never
// race.
std::atomic<AAX_IHostServices*> sHostServices{nullptr};
}

void AAX_CHostServices::Set(AAX_IHostServices* services) { sHostServices.store(services); }

AAX_IHostServices* AAX_CHostServices::Get() { return sHostServices.load(); }

AAX_Result AAX_CHostServices::HandleAssertFailure(const char* file, int32_t line, const char* note, int32_t flags) {
  AAX_IHostServices* services = Get();
  // With nothing installed the assertion is dropped and reported as success.
  return services != nullptr ? services->HandleAssertFailure(file, line, note, flags) : AAX_SUCCESS;
}
