// AAXRegisterPlugin.cpp — the registration routine.
#include "AAXRegisterPlugin.h"

#include <cstdio>
#include <exception>

#include "AAX_ResultError.h"

AAX_Result AAXRegisterPlugin(AAX_ICollection* collection) {
  // A null collection returns AAX_ERROR_NULL_OBJECT without running the description at all.
  if (collection == nullptr) return AAX_ERROR_NULL_OBJECT;
  try {
    return GetEffectDescriptions(collection);
  } catch (const AAX::ResultError& error) {
    std::fprintf(stderr, "AAXRegisterPlugin exception caught: %s\n", error.what());
    // A result error keeps its own code, so the host sees the cause of the failure.
    return error.Result();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "AAXRegisterPlugin exception caught: %s\n", error.what());
    // A standard exception carries no result code, so it becomes AAX_ERROR_UNKNOWN_EXCEPTION.
    return AAX_ERROR_UNKNOWN_EXCEPTION;
  }
}
