// VeskNimboBundleID.cpp — the bundle identifier of the macOS VST 3 module, through which the
// framework finds the bundle's resources there; the Linux module carries the same one.
#include "VeskNimbo.h"

extern const char kVeskNimboBundleID[] = "com.VeskMusic.vst3.VeskNimbo";
