// IPlugPlatform.cpp — the framework's record of the module handle.
#include "IPlugPlatform.h"

void* gHINSTANCE = nullptr;
