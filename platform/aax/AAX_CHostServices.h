// AAX_CHostServices.h — the host services of the process: the assertion handler. The services
// exist from the module's start-up (the host starting the module) until its shut-down; before
// and after, every call here does nothing.
#pragma once

#include "AAX.h"

class AAX_IHostServices {
public:
  virtual ~AAX_IHostServices() = default;
  virtual AAX_Result HandleAssertFailure(const char* file, int32_t line, const char* note, int32_t flags) = 0;
};

class AAX_CHostServices {
public:
  // Module start-up and shut-down (and tests): installs or removes the host's services.
  static void Set(AAX_IHostServices* services);
  static AAX_IHostServices* Get();
  // Forwards to the host; AAX_SUCCESS without doing anything when no services are installed.
  static AAX_Result HandleAssertFailure(const char* file, int32_t line, const char* note, int32_t flags);
};
