// DemoRender.cpp — the demo through a module, and the raw sample files.
#include "DemoRender.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>

#include "Renderer.h"
#include "Score.h"
#include "Vst3Engine.h"

namespace vesk::wintest {

namespace {
// Used both to build the demo score and as the render sample rate.
constexpr double kRate = 44100.0;
constexpr int kBlock = 512;
// Added after the score's last event: llround(1.0 * 44100) = 44100 extra frames.
constexpr double kTailSeconds = 1.0;

static_assert(sizeof(double) == 8, "samples are stored as 8-byte doubles");
// Reads the lowest-addressed byte of a uint16_t holding 1; that byte is 1 only on a little-endian
// host.
bool LittleEndian() {
  const uint16_t probe = 1;
  unsigned char first = 0;
  std::memcpy(&first, &probe, 1);
  return first == 1;
}
}  // namespace

// Returns false as soon as Load gives no engine; otherwise the result of Render.
bool RenderDemoThroughModule(const std::string& bundle, std::vector<double>& interleaved, std::string& error) {
  std::unique_ptr<render::Vst3Engine> engine = render::Vst3Engine::Load(bundle, error);
  if (engine == nullptr) return false;
  const render::Score score = render::MakeDemoScore(kRate, engine->Params());
  render::RenderSettings settings;
  settings.sampleRate = kRate;
  settings.blockFrames = kBlock;
  settings.lengthFrames = score.lastEventFrame + std::llround(kTailSeconds * kRate);
  interleaved.clear();
  // Two doubles per frame, so pushes during rendering fill reserved room.
  interleaved.reserve(static_cast<size_t>(settings.lengthFrames) * 2);
  // Appends each of the n frames as a left, right pair; it always reports success.
  const auto sink = [&](const double* left, const double* right, int n, std::string&) {
    for (int i = 0; i < n; ++i) {
      interleaved.push_back(left[i]);
      interleaved.push_back(right[i]);
    }
    return true;
  };
  return render::Render(*engine, score, settings, sink, nullptr, error);
}

// Writes the doubles in host byte order with no header, replacing any existing file.
bool WriteSamples(const std::string& path, const std::vector<double>& samples, std::string& error) {
  if (!LittleEndian()) {
    error = "raw sample files are little-endian";
    return false;
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(samples.size() * sizeof(double)));
  out.close();
  // Checked after close, so failures to open, write or flush all show here.
  if (!out) {
    error = "cannot write " + path;
    return false;
  }
  return true;
}

bool ReadSamples(const std::string& path, std::vector<double>& samples, std::string& error) {
  if (!LittleEndian()) {
    error = "raw sample files are little-endian";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read " + path;
    return false;
  }
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // For example, 20 bytes are refused, 16 give two samples, and an empty file gives no samples.
  if (bytes.size() % sizeof(double) != 0) {
    error = path + " is not a whole number of 8-byte samples";
    return false;
  }
  samples.resize(bytes.size() / sizeof(double));
  std::memcpy(samples.data(), bytes.data(), bytes.size());
  return true;
}

}  // namespace vesk::wintest
