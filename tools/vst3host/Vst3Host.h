// Vst3Host.h — the host side of the VST 3 binary interface, as a small library: load a module
// (bundle or .so), read its factory, create an instance and drive it through the usual host
// sequence: initialize, buses, setupProcessing, setActive, setProcessing, process blocks with
// parameter changes and events, getState/setState, teardown.
//
//   std::string error;
//   auto module = vst3::host::PluginModule::Load("build/release/VeskNimbo.vst3", error);
//   auto plugin = vst3::host::Vst3Instance::Create(*module, 0, error);
//   plugin->Setup(48000.0, 512, vst3::kSample64);   // ... up to setProcessing(true)
//   plugin->Events().AddNoteOn(0, 60, 100 / 127.f);
//   plugin->ProcessBlock(512);                       // output in plugin->Output64(0..1)
//
// Main thread for everything but ProcessBlock (the caller's audio thread). ProcessBlock allocates
// nothing; it clears the input events and parameter changes after the block.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Vst3HostObjects.h"

namespace vst3::host {

class PluginModule {
public:
  // Loads the module (a .vst3 bundle folder, or the binary itself), calls its entry point and
  // GetPluginFactory: dlopen and ModuleEntry on Linux, LoadLibrary and InitDll (when exported) on
  // Windows. Null with a message in error on failure.
  static std::unique_ptr<PluginModule> Load(const std::string& path, std::string& error);
  // A VST 3 layer linked into this program (tests of the layer in-process): takes over one
  // reference to its factory; nothing is loaded, entered or unloaded. Null for a null factory.
  static std::unique_ptr<PluginModule> FromFactory(void* factory);
  // Releases the factory, calls the exit point (ModuleExit, ExitDll) and unloads.
  ~PluginModule();
  PluginModule(const PluginModule&) = delete;
  PluginModule& operator=(const PluginModule&) = delete;

  // The binary inside a bundle: <bundle>/Contents/<machine>-linux/<name>.so on Linux,
  // <bundle>/Contents/x86_64-win/<name>.vst3 on Windows.
  static std::string BinaryPath(const std::string& bundlePath);

  void* Factory() const { return mFactory; }  // IPluginFactory (borrowed)
  void* Symbol(const char* name) const;
  int32 CountClasses() const;
  bool ClassInfo2(int32 index, PClassInfo2& info) const;
  // Index of the first "Audio Module Class", or -1.
  int32 FindAudioModuleClass() const;

private:
  PluginModule() = default;
  void* mLibrary = nullptr;
  void* mFactory = nullptr;
  bool (*mModuleExit)() = nullptr;
};

class Vst3Instance {
public:
  // Creates the class of the given index (its IComponent), initialises it with our host context,
  // gets the controller (the same object, or an initialised separate one), hands it our component
  // handler and reads its parameter list.
  static std::unique_ptr<Vst3Instance> Create(PluginModule& module, int32 classIndex, std::string& error);
  ~Vst3Instance();  // stops, terminates and releases everything
  Vst3Instance(const Vst3Instance&) = delete;
  Vst3Instance& operator=(const Vst3Instance&) = delete;

  // Buses, arrangement, setupProcessing, setActive(true), setProcessing(true). The output bus gets
  // its own buffers of maxBlock samples of the chosen size. kResultOk when all succeeded.
  tresult Setup(double sampleRate, int32 maxBlock, int32 symbolicSampleSize = kSample32);
  // setProcessing(false), setActive(false) when running.
  void Stop();

  // One process call of numSamples with the queued events and parameter changes, which are
  // cleared afterwards. Returns the plug-in's result.
  tresult ProcessBlock(int32 numSamples);
  EventList& Events() { return mEvents; }
  ParameterChanges& Changes() { return mChanges; }
  ProcessData& Data() { return mData; }  // for tests that hand in odd blocks
  const float* Output32(int channel) const { return mOut32[static_cast<size_t>(channel)].data(); }
  const double* Output64(int channel) const { return mOut64[static_cast<size_t>(channel)].data(); }

  // State through memory streams.
  tresult GetState(std::vector<uint8_t>& bytes);
  tresult SetState(const std::vector<uint8_t>& bytes);

  struct Parameter {
    ParamID id;
    std::string title;
    int32 stepCount;
    double defaultNormalized;
    int32 flags;
  };
  const std::vector<Parameter>& Parameters() const { return mParameters; }
  // The identifier of the parameter with this title, or kNoParamId.
  ParamID FindParameter(const std::string& title) const;

  void* Component() const { return mComponent; }
  void* Processor() const { return mProcessor; }
  void* Controller() const { return mController; }
  ComponentHandler& Handler() { return mHandler; }

private:
  Vst3Instance() = default;
  HostApplication mHost;
  ComponentHandler mHandler;
  EventList mEvents;
  ParameterChanges mChanges;
  void* mComponent = nullptr;
  void* mProcessor = nullptr;
  void* mController = nullptr;
  bool mSeparateController = false;
  bool mInitialized = false;
  bool mRunning = false;
  std::vector<Parameter> mParameters;
  std::vector<float> mOut32[2];
  std::vector<double> mOut64[2];
  float* mOut32Pointers[2] = {nullptr, nullptr};
  double* mOut64Pointers[2] = {nullptr, nullptr};
  AudioBusBuffers mOutputBus{};
  ProcessData mData{};
};

}  // namespace vst3::host
