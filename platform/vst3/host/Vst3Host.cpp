// Vst3Host.cpp — loading a module and driving one instance through the host sequence.
#include "Vst3Host.h"

#include <dlfcn.h>
#include <sys/utsname.h>

#include <cstring>

namespace vst3::host {
namespace {

// Releases one reference through slot 2, whatever the interface, and returns the count the object
// reports. The caller must not use the pointer afterwards.
uint32 ReleaseOf(void* unknown) { return Vtbl<FUnknownVtbl>(unknown).release(unknown); }

// Returns null for a null object or for any result other than kResultOk. On success the caller
// owns the reference the object added and must pass it to ReleaseOf.
void* Query(void* unknown, const TUID& iid) {
  void* obj = nullptr;
  if (unknown == nullptr) return nullptr;
  if (Vtbl<FUnknownVtbl>(unknown).queryInterface(unknown, iid.bytes, &obj) != kResultOk) return nullptr;
  return obj;
}

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

// ---- Module ----

std::string Vst3Module::BinaryPath(const std::string& bundlePath) {
  // Example: "/p/Echo.vst3/" loses its trailing slash, and the name becomes "Echo". On an x86_64
  // machine the result is "/p/Echo.vst3/Contents/x86_64-linux/Echo.so". A path made only of
  // slashes keeps one.
  std::string bundle = bundlePath;
  while (bundle.size() > 1 && bundle.back() == '/') bundle.pop_back();
  const size_t slash = bundle.find_last_of('/');
  std::string name = slash == std::string::npos ? bundle : bundle.substr(slash + 1);
  if (EndsWith(name, ".vst3")) name.resize(name.size() - 5);
  utsname machine{};
  uname(&machine);
  return bundle + "/Contents/" + machine.machine + "-linux/" + name + ".so";
}

std::unique_ptr<Vst3Module> Vst3Module::Load(const std::string& path, std::string& error) {
  // A path ending in ".so" is opened as given. Anything else is treated as a bundle directory.
  const std::string binary = EndsWith(path, ".so") ? path : BinaryPath(path);
  // The module exists before dlopen, so each early return below runs the destructor, which cleans
  // up only the members already set.
  std::unique_ptr<Vst3Module> module(new Vst3Module());
  // RTLD_NOW resolves every symbol now, so unresolved dependencies fail here instead of on a later
  // call. RTLD_LOCAL keeps this library's symbols away from other loaded modules.
  module->mLibrary = dlopen(binary.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module->mLibrary == nullptr) {
    const char* why = dlerror();
    error = "cannot load " + binary + ": " + (why != nullptr ? why : "unknown error");
    return nullptr;
  }
  auto entry = reinterpret_cast<bool (*)(void*)>(module->Symbol("ModuleEntry"));
  module->mModuleExit = reinterpret_cast<bool (*)()>(module->Symbol("ModuleExit"));
  auto getFactory = reinterpret_cast<void* (*)()>(module->Symbol("GetPluginFactory"));
  // mModuleExit is cleared so the destructor skips ModuleExit for a module whose ModuleEntry never
  // ran. dlclose still happens.
  if (entry == nullptr || module->mModuleExit == nullptr || getFactory == nullptr) {
    error = binary + " lacks ModuleEntry, ModuleExit or GetPluginFactory";
    module->mModuleExit = nullptr;
    return nullptr;
  }
  if (!entry(module->mLibrary)) {
    error = "ModuleEntry of " + binary + " failed";
    module->mModuleExit = nullptr;
    return nullptr;
  }
  module->mFactory = getFactory();
  // ModuleEntry has succeeded here, so mModuleExit stays set and the destructor calls it.
  if (module->mFactory == nullptr) {
    error = "GetPluginFactory of " + binary + " returned no factory";
    return nullptr;
  }
  return module;
}

// The factory is released before ModuleExit, and dlclose comes last because the factory's code and
// tables live inside the library.
Vst3Module::~Vst3Module() {
  if (mFactory != nullptr) ReleaseOf(mFactory);
  if (mModuleExit != nullptr) mModuleExit();
  if (mLibrary != nullptr) dlclose(mLibrary);
}

void* Vst3Module::Symbol(const char* name) const { return mLibrary != nullptr ? dlsym(mLibrary, name) : nullptr; }

// countClasses is in the base factory slots, so mFactory is used without a query. Load only
// returns modules with a non-null factory.
int32 Vst3Module::CountClasses() const { return Vtbl<IPluginFactory3Vtbl>(mFactory).countClasses(mFactory); }

// The table of the queried pointer is read, because getClassInfo2 exists only in newer factories.
// Returns false when the factory does not answer that identifier or the call fails. The queried
// reference is released either way.
bool Vst3Module::ClassInfo2(int32 index, PClassInfo2& info) const {
  void* factory2 = Query(mFactory, kIPluginFactory2IID);
  if (factory2 == nullptr) return false;
  const bool ok = Vtbl<IPluginFactory3Vtbl>(factory2).getClassInfo2(factory2, index, &info) == kResultOk;
  ReleaseOf(factory2);
  return ok;
}

// Returns the first class whose category equals kVstAudioEffectClass, or -1 if there is none. A
// class whose info cannot be read is skipped.
int32 Vst3Module::FindAudioModuleClass() const {
  for (int32 i = 0; i < CountClasses(); ++i) {
    PClassInfo2 info{};
    if (ClassInfo2(i, info) && std::strncmp(info.category, kVstAudioEffectClass, sizeof(info.category)) == 0) return i;
  }
  return -1;
}

// ---- Instance ----

std::unique_ptr<Vst3Instance> Vst3Instance::Create(Vst3Module& module, int32 classIndex, std::string& error) {
  PClassInfo2 info{};
  if (!module.ClassInfo2(classIndex, info)) {
    error = "no class " + std::to_string(classIndex) + " in the module";
    return nullptr;
  }
  // Owned by a unique_ptr from here on, so each failure return runs the destructor on what was
  // created so far.
  std::unique_ptr<Vst3Instance> instance(new Vst3Instance());
  void* factory = module.Factory();
  const IPluginFactory3Vtbl& f = Vtbl<IPluginFactory3Vtbl>(factory);
  // The class and interface identifiers are passed as their 16 raw bytes, cast to the char
  // pointers the table declares. A null object is treated as failure even with kResultOk.
  if (f.createInstance(factory, reinterpret_cast<const char*>(info.cid.bytes),
                       reinterpret_cast<const char*>(kIComponentIID.bytes), &instance->mComponent) != kResultOk ||
      instance->mComponent == nullptr) {
    error = "createInstance failed";
    return nullptr;
  }
  const IComponentVtbl& c = Vtbl<IComponentVtbl>(instance->mComponent);
  if (c.initialize(instance->mComponent, instance->mHost.Interface()) != kResultOk) {
    error = "initialize failed";
    return nullptr;
  }
  // Set only after initialize succeeds, so the destructor terminates only a component that was
  // initialized.
  instance->mInitialized = true;
  instance->mProcessor = Query(instance->mComponent, kIAudioProcessorIID);
  if (instance->mProcessor == nullptr) {
    error = "the component has no IAudioProcessor";
    return nullptr;
  }
  // A component that answers IEditController itself keeps mSeparateController false. Its
  // controller is then never terminated separately, only through the component.
  instance->mController = Query(instance->mComponent, kIEditControllerIID);
  if (instance->mController == nullptr) {
    // Otherwise the controller class comes from the component and is created through the same
    // factory. If any step fails, mController stays null and the instance has no parameters.
    uint8 cid[16] = {};
    void* controller = nullptr;
    if (c.getControllerClassId(instance->mComponent, cid) == kResultOk &&
        f.createInstance(factory, reinterpret_cast<const char*>(cid),
                         reinterpret_cast<const char*>(kIEditControllerIID.bytes), &controller) == kResultOk &&
        controller != nullptr) {
      instance->mController = controller;
      instance->mSeparateController = true;
      Vtbl<IEditControllerVtbl>(controller).initialize(controller, instance->mHost.Interface());
    }
  }
  // The handler is installed before the parameters are read. mParameters keeps only entries whose
  // info could be read, so its positions can differ from controller indices.
  if (instance->mController != nullptr) {
    void* ctrl = instance->mController;
    const IEditControllerVtbl& e = Vtbl<IEditControllerVtbl>(ctrl);
    e.setComponentHandler(ctrl, instance->mHandler.Interface());
    for (int32 i = 0; i < e.getParameterCount(ctrl); ++i) {
      ParameterInfo p{};
      if (e.getParameterInfo(ctrl, i, &p) != kResultOk) continue;
      instance->mParameters.push_back({p.id, ToUtf8(p.title), p.stepCount, p.defaultNormalizedValue, p.flags});
    }
  }
  return instance;
}

// Processing stops and the handler is detached before anything terminates. References are released
// last, so each object stays alive through its terminate call.
Vst3Instance::~Vst3Instance() {
  Stop();
  if (mController != nullptr) {
    Vtbl<IEditControllerVtbl>(mController).setComponentHandler(mController, nullptr);
    if (mSeparateController) Vtbl<IEditControllerVtbl>(mController).terminate(mController);
  }
  if (mInitialized) Vtbl<IComponentVtbl>(mComponent).terminate(mComponent);
  if (mController != nullptr) ReleaseOf(mController);
  if (mProcessor != nullptr) ReleaseOf(mProcessor);
  if (mComponent != nullptr) ReleaseOf(mComponent);
}

// Stop runs first, so calling Setup again on a running instance deactivates it before the buses
// and buffers change.
tresult Vst3Instance::Setup(double sampleRate, int32 maxBlock, int32 symbolicSampleSize) {
  Stop();
  const IComponentVtbl& c = Vtbl<IComponentVtbl>(mComponent);
  const IAudioProcessorVtbl& p = Vtbl<IAudioProcessorVtbl>(mProcessor);
  c.activateBus(mComponent, kEvent, kInput, 0, 1);
  c.activateBus(mComponent, kAudio, kOutput, 0, 1);
  SpeakerArrangement stereo = kSpeakerArrStereo;
  // No input buses and one output bus with the stereo arrangement, matching the two channels
  // allocated below.
  p.setBusArrangements(mProcessor, nullptr, 0, &stereo, 1);
  // Returns before activation, so mRunning stays false and nothing needs stopping.
  if (p.canProcessSampleSize(mProcessor, symbolicSampleSize) != kResultTrue) return kNotImplemented;
  ProcessSetup setup{kRealtime, symbolicSampleSize, maxBlock, sampleRate};
  tresult result = p.setupProcessing(mProcessor, &setup);
  if (result != kResultOk) return result;
  mSampleSize = symbolicSampleSize;
  // Each channel holds maxBlock samples in both formats. The pointer arrays are refreshed because
  // assign may reallocate the vectors.
  for (int ch = 0; ch < 2; ++ch) {
    mOut32[ch].assign(static_cast<size_t>(maxBlock), 0.f);
    mOut64[ch].assign(static_cast<size_t>(maxBlock), 0.0);
    mOut32Pointers[ch] = mOut32[ch].data();
    mOut64Pointers[ch] = mOut64[ch].data();
  }
  // Zeroes silenceFlags and the union before setting only the member that matches the sample size.
  mOutputBus = AudioBusBuffers{};
  mOutputBus.numChannels = 2;
  if (symbolicSampleSize == kSample64) mOutputBus.channelBuffers64 = mOut64Pointers;
  else mOutputBus.channelBuffers32 = mOut32Pointers;
  // Reset leaves no inputs, no output parameter changes or events, and a null processContext.
  mData = ProcessData{};
  mData.processMode = kRealtime;
  mData.symbolicSampleSize = symbolicSampleSize;
  mData.numOutputs = 1;
  mData.outputs = &mOutputBus;
  // Both point at members of this instance, which fill them before ProcessBlock and clear them
  // after it.
  mData.inputParameterChanges = mChanges.Interface();
  mData.inputEvents = mEvents.Interface();

  result = c.setActive(mComponent, 1);
  if (result != kResultOk) return result;
  result = p.setProcessing(mProcessor, 1);
  // Set once setActive has succeeded, even if setProcessing failed, so a later Stop still
  // deactivates the component.
  mRunning = true;
  return result;
}

// Undoes Setup in reverse order: processing off, then deactivation. It does nothing when not
// running, so the destructor and Setup can always call it.
void Vst3Instance::Stop() {
  if (!mRunning) return;
  Vtbl<IAudioProcessorVtbl>(mProcessor).setProcessing(mProcessor, 0);
  Vtbl<IComponentVtbl>(mComponent).setActive(mComponent, 0);
  mRunning = false;
}

// numSamples must not exceed the maxBlock given to Setup, because the output buffers were sized
// with it. Queued events and parameter changes are cleared after each call, so each is delivered
// in one block only.
tresult Vst3Instance::ProcessBlock(int32 numSamples) {
  mData.numSamples = numSamples;
  const tresult result = Vtbl<IAudioProcessorVtbl>(mProcessor).process(mProcessor, &mData);
  mEvents.Clear();
  mChanges.Clear();
  return result;
}

tresult Vst3Instance::GetState(std::vector<uint8_t>& bytes) {
  MemoryStream stream;
  // The stream collects whatever getState writes. Those bytes are copied out even when the result
  // is a failure.
  const tresult result = Vtbl<IComponentVtbl>(mComponent).getState(mComponent, stream.Interface());
  bytes = stream.Bytes();
  return result;
}

// As hosts restore: the component, then the controller from the same bytes.
tresult Vst3Instance::SetState(const std::vector<uint8_t>& bytes) {
  // The component reads first. Only if it accepts the bytes is the stream rewound, so the
  // controller reads the same bytes from the start.
  MemoryStream stream(bytes);
  const tresult result = Vtbl<IComponentVtbl>(mComponent).setState(mComponent, stream.Interface());
  if (result == kResultOk && mController != nullptr) {
    stream.Rewind();
    Vtbl<IEditControllerVtbl>(mController).setComponentState(mController, stream.Interface());
  }
  return result;
}

// Exact title comparison in recorded order. With duplicate titles the first wins, and kNoParamId
// means no match.
ParamID Vst3Instance::FindParameter(const std::string& title) const {
  for (const Parameter& p : mParameters)
    if (p.title == title) return p.id;
  return kNoParamId;
}

}  // namespace vst3::host
