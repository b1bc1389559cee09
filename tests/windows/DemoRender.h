// DemoRender.h — the render both systems make of the built-in demo through a VeskNimbo module,
// so that the Windows module's render (made under Wine) can be set against the Linux module's.
//
// 44.1 kHz, blocks of 512, 64-bit samples, the demo and one second after its last note. Samples
// are kept interleaved (left, right) and stored as raw little-endian doubles.
#pragma once

#include <string>
#include <vector>

namespace vesk::wintest {

// Loads the module (a .vst3 bundle), creates its instrument and renders the demo. False with a
// reason when the module cannot be loaded or refuses the set-up.
bool RenderDemoThroughModule(const std::string& bundle, std::vector<double>& interleaved, std::string& error);

bool WriteSamples(const std::string& path, const std::vector<double>& samples, std::string& error);
bool ReadSamples(const std::string& path, std::vector<double>& samples, std::string& error);

}  // namespace vesk::wintest
