// Nothing at or below ProcessBlock allocates while fewer than 512 MIDI messages are pending.
// This executable replaces the global allocation functions to count calls while counting is on.
#include <atomic>
#include <cstdlib>
#include <new>

#include "PluginTestHost.h"

namespace {
std::atomic<bool> gCounting{false};
std::atomic<long> gAllocations{0};

void* Allocate(std::size_t size) {
  if (gCounting.load(std::memory_order_relaxed)) gAllocations.fetch_add(1, std::memory_order_relaxed);
  if (size == 0) size = 1;
  return std::malloc(size);
}
}  // namespace

// The replacements pair malloc with free; GCC's check cannot see that they belong together.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  if (void* p = Allocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  if (void* p = Allocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

using vesk_test::TestHost;

// A demo-like phrase: every kind of message the voice takes, slide and accent, parameter
// automation and a deferred editor edit, 511 messages pending at the start.
TEST(Allocation, NoneWhileRendering) {
  TestHost host;
  VeskNimbo& plug = *host.plug;
  plug.SetAudioRunning(true);
  double left[256], right[256];
  double* outputs[2] = { left, right };
  const int velocities[] = { 64, 5, 127, 100, 101, 10 };

  gAllocations = 0;
  gCounting = true;
  int pending = 0;
  for (int i = 0; pending + 2 <= 511; ++i) {
    IMidiMsg on, off;
    on.MakeNoteOnMsg(36 + i % 36, velocities[i % 6], i * 40);
    off.MakeNoteOffMsg(36 + i % 36, i * 40 + 30);
    plug.ProcessMidiMsg(on);
    plug.ProcessMidiMsg(off);
    pending += 2;
  }
  IMidiMsg bend;
  bend.MakePitchWheelMsg(0.3, 0, 100);
  plug.ProcessMidiMsg(bend);
  for (int block = 0; block < 400; ++block) {
    plug.ApplyPendingParamChanges();
    if (block % 10 == 0) plug.SetParameterValueFromHost(kDecay, (block % 30) / 30.0, kHost);
    plug.ProcessBlock(nullptr, outputs, 256);
  }
  gCounting = false;
  EXPECT_EQ(gAllocations.load(), 0);
  EXPECT_TRUE(plug.mMIDIReceiver.mMidiQueue.Empty());
}

// The counter itself works: a vector's growth is seen.
TEST(Allocation, CounterSeesAllocations) {
  gAllocations = 0;
  gCounting = true;
  std::vector<int> v(100);
  gCounting = false;
  EXPECT_GE(gAllocations.load(), 1);
}

}  // namespace
