// VeskNimboBundleIDNone.cpp — no bundle identifier: the Windows VST 3 module (which finds its
// resources through its module handle) and the AAX description.
#include "VeskNimbo.h"

extern const char kVeskNimboBundleID[] = "";
