// Vst3Host.cpp — loading a module and driving one instance through the host sequence.
#include "Vst3Host.h"

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <dlfcn.h>
#include <sys/utsname.h>
#endif

#include <cstring>

namespace vst3::host {
namespace {

// Drops one reference through the object's FUnknown table; pointers from Query and createInstance
// are given back this way.
uint32 ReleaseOf(void* unknown) { return Vtbl<FUnknownVtbl>(unknown).release(unknown); }

// Null for a null object or for any result other than kResultOk, so callers test only the pointer;
// a non-null result carries a reference that the caller releases, as ClassInfo2 does.
void* Query(void* unknown, const TUID& iid) {
  void* obj = nullptr;
  if (unknown == nullptr) return nullptr;
  if (Vtbl<FUnknownVtbl>(unknown).queryInterface(unknown, iid.bytes, &obj) != kResultOk) return nullptr;
  return obj;
}

// The size test keeps compare from starting before the text's first character; "lib.so" ends with
// ".so", "so" does not.
bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

// ---- Module ----
//
// The library calls differ per system: dlopen/ModuleEntry/ModuleExit on Linux, LoadLibrary and the
// optional InitDll/ExitDll on Windows.

namespace {

#ifdef _WIN32
// On Windows the binary inside the bundle keeps the .vst3 extension and InitDll may be absent, so
// only GetPluginFactory is required; kRequiredSymbols is just the wording of the error.
constexpr const char* kBinaryExtension = ".vst3";
constexpr const char* kEntryName = "InitDll";
constexpr const char* kExitName = "ExitDll";
constexpr bool kEntryRequired = false;
constexpr const char* kRequiredSymbols = "GetPluginFactory";

// A fixed folder name; the running machine is not asked.
std::string MachineFolder() { return "x86_64-win"; }

// Paths are UTF-8; Windows takes UTF-16. Empty when the path is not UTF-8.
std::wstring Widen(const std::string& path) {
  // The first call, with no buffer and length -1, returns the wide length including the
  // terminator, and MB_ERR_INVALID_CHARS makes bad UTF-8 fail with 0; for "a/b" n is 4, the buffer
  // holds the terminator too, and the resize leaves 3 characters.
  const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.c_str(), -1, nullptr, 0);
  if (n <= 0) return {};
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.c_str(), -1, wide.data(), n);
  wide.resize(static_cast<size_t>(n - 1));
  return wide;
}

void* OpenLibrary(const std::string& path, std::string& why) {
  const std::wstring wide = Widen(path);
  HMODULE library = wide.empty() ? nullptr : LoadLibraryW(wide.c_str());
  if (library == nullptr) why = wide.empty() ? "the path is not UTF-8" : "LoadLibrary error " + std::to_string(GetLastError());
  return reinterpret_cast<void*>(library);
}
void* LibrarySymbol(void* library, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}
void CloseLibrary(void* library) { FreeLibrary(static_cast<HMODULE>(library)); }
// InitDll takes no argument and may be missing.
bool CallEntry(void* entry, void* /*library*/) { return entry == nullptr || reinterpret_cast<bool (*)()>(entry)(); }
// Any existing file that is not a folder counts as the binary itself; a bundle folder goes through
// BinaryPath instead.
bool IsBinaryFile(const std::string& path) {
  const std::wstring wide = Widen(path);
  const DWORD attributes = wide.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(wide.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}
#else
constexpr const char* kBinaryExtension = ".so";
constexpr const char* kEntryName = "ModuleEntry";
constexpr const char* kExitName = "ModuleExit";
constexpr bool kEntryRequired = true;
constexpr const char* kRequiredSymbols = "ModuleEntry, ModuleExit or GetPluginFactory";

// uname's machine name plus "-linux", e.g. "x86_64" gives "x86_64-linux", the folder BinaryPath
// looks in.
std::string MachineFolder() {
  utsname machine{};
  uname(&machine);
  return std::string(machine.machine) + "-linux";
}

void* OpenLibrary(const std::string& path, std::string& why) {
  // RTLD_NOW resolves every symbol at load, so an unresolved one fails here rather than during a
  // later call; RTLD_LOCAL keeps the module's symbols away from later loads.
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* text = dlerror();
    why = text != nullptr ? text : "unknown error";
  }
  return library;
}
void* LibrarySymbol(void* library, const char* name) { return dlsym(library, name); }
void CloseLibrary(void* library) { dlclose(library); }
// ModuleEntry takes the dlopen handle.
bool CallEntry(void* entry, void* library) { return reinterpret_cast<bool (*)(void*)>(entry)(library); }
// On Linux only the name decides: a path not ending in .so is taken as a bundle folder.
bool IsBinaryFile(const std::string& path) { return EndsWith(path, ".so"); }
#endif

}  // namespace

std::string PluginModule::BinaryPath(const std::string& bundlePath) {
  std::string bundle = bundlePath;
  while (bundle.size() > 1 && (bundle.back() == '/' || bundle.back() == '\\')) bundle.pop_back();
  // Trailing separators are already stripped (a lone "/" is kept), so the last part is the
  // bundle's own name.
  const size_t slash = bundle.find_last_of("/\\");
  std::string name = slash == std::string::npos ? bundle : bundle.substr(slash + 1);
  if (EndsWith(name, ".vst3")) name.resize(name.size() - 5);
  // "build/VeskNimbo.vst3/" on an x86_64 Linux machine gives
  // "build/VeskNimbo.vst3/Contents/x86_64-linux/VeskNimbo.so".
  return bundle + "/Contents/" + MachineFolder() + "/" + name + kBinaryExtension;
}

std::unique_ptr<PluginModule> PluginModule::Load(const std::string& path, std::string& error) {
  const std::string binary = IsBinaryFile(path) ? path : BinaryPath(path);
  // The unique_ptr owns the module from here, so each early return runs the destructor and closes
  // any opened library.
  std::unique_ptr<PluginModule> module(new PluginModule());
  std::string why;
  module->mLibrary = OpenLibrary(binary, why);
  if (module->mLibrary == nullptr) {
    error = "cannot load " + binary + ": " + why;
    return nullptr;
  }
  void* entry = module->Symbol(kEntryName);
  module->mModuleExit = reinterpret_cast<bool (*)()>(module->Symbol(kExitName));
  auto getFactory = reinterpret_cast<void* (*)()>(module->Symbol("GetPluginFactory"));
  if (getFactory == nullptr || (kEntryRequired && (entry == nullptr || module->mModuleExit == nullptr))) {
    error = binary + " lacks " + kRequiredSymbols;
    // Cleared so the destructor does not call the exit point of a module whose entry never ran or
    // failed; the library is still closed.
    module->mModuleExit = nullptr;
    return nullptr;
  }
  if (!CallEntry(entry, module->mLibrary)) {
    error = std::string(kEntryName) + " of " + binary + " failed";
    module->mModuleExit = nullptr;
    return nullptr;
  }
  module->mFactory = getFactory();
  if (module->mFactory == nullptr) {
    error = "GetPluginFactory of " + binary + " returned no factory";
    // The entry succeeded here, so mModuleExit stays set and the destructor calls it before
    // unloading.
    return nullptr;
  }
  return module;
}

// No library and no exit point: the destructor only releases the factory reference taken over
// here.
std::unique_ptr<PluginModule> PluginModule::FromFactory(void* factory) {
  if (factory == nullptr) return nullptr;
  std::unique_ptr<PluginModule> module(new PluginModule());
  module->mFactory = factory;
  return module;
}

// The factory is released before the exit point runs and the code is unloaded, since its release
// function lives in the library.
PluginModule::~PluginModule() {
  if (mFactory != nullptr) ReleaseOf(mFactory);
  if (mModuleExit != nullptr) mModuleExit();
  if (mLibrary != nullptr) CloseLibrary(mLibrary);
}

void* PluginModule::Symbol(const char* name) const {
  return mLibrary != nullptr ? LibrarySymbol(mLibrary, name) : nullptr;
}

// Calls straight through mFactory's table with no query, so the module must hold a factory.
int32 PluginModule::CountClasses() const { return Vtbl<IPluginFactory3Vtbl>(mFactory).countClasses(mFactory); }

bool PluginModule::ClassInfo2(int32 index, PClassInfo2& info) const {
  // IPluginFactory2 is queried on every call and released before returning; a factory without it
  // yields false for every index.
  void* factory2 = Query(mFactory, kIPluginFactory2IID);
  if (factory2 == nullptr) return false;
  const bool ok = Vtbl<IPluginFactory3Vtbl>(factory2).getClassInfo2(factory2, index, &info) == kResultOk;
  ReleaseOf(factory2);
  return ok;
}

int32 PluginModule::FindAudioModuleClass() const {
  for (int32 i = 0; i < CountClasses(); ++i) {
    PClassInfo2 info{};
    // strncmp stops at the field's size, so a category filling the whole field without a
    // terminator is still compared.
    if (ClassInfo2(i, info) && std::strncmp(info.category, kVstAudioEffectClass, sizeof(info.category)) == 0) return i;
  }
  return -1;
}

// ---- Instance ----

std::unique_ptr<Vst3Instance> Vst3Instance::Create(PluginModule& module, int32 classIndex, std::string& error) {
  PClassInfo2 info{};
  if (!module.ClassInfo2(classIndex, info)) {
    error = "no class " + std::to_string(classIndex) + " in the module";
    return nullptr;
  }
  // From here the destructor undoes any partial work; mInitialized is set only once initialize
  // succeeds, so terminate runs only then.
  std::unique_ptr<Vst3Instance> instance(new Vst3Instance());
  void* factory = module.Factory();
  const IPluginFactory3Vtbl& f = Vtbl<IPluginFactory3Vtbl>(factory);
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
  instance->mInitialized = true;
  instance->mProcessor = Query(instance->mComponent, kIAudioProcessorIID);
  if (instance->mProcessor == nullptr) {
    error = "the component has no IAudioProcessor";
    return nullptr;
  }
  // A component that is also its own controller answers this query; otherwise the controller class
  // it names is created. If neither works the instance is returned with no controller and an empty
  // parameter list.
  instance->mController = Query(instance->mComponent, kIEditControllerIID);
  if (instance->mController == nullptr) {
    uint8 cid[16] = {};
    void* controller = nullptr;
    if (c.getControllerClassId(instance->mComponent, cid) == kResultOk &&
        f.createInstance(factory, reinterpret_cast<const char*>(cid),
                         reinterpret_cast<const char*>(kIEditControllerIID.bytes), &controller) == kResultOk &&
        controller != nullptr) {
      instance->mController = controller;
      // Marks the controller as separately initialised so the destructor terminates it; the result
      // of initialize is not checked.
      instance->mSeparateController = true;
      Vtbl<IEditControllerVtbl>(controller).initialize(controller, instance->mHost.Interface());
    }
  }
  if (instance->mController != nullptr) {
    void* ctrl = instance->mController;
    const IEditControllerVtbl& e = Vtbl<IEditControllerVtbl>(ctrl);
    e.setComponentHandler(ctrl, instance->mHandler.Interface());
    for (int32 i = 0; i < e.getParameterCount(ctrl); ++i) {
      ParameterInfo p{};
      // Parameters whose info cannot be read are skipped, so Parameters() can be shorter than
      // getParameterCount.
      if (e.getParameterInfo(ctrl, i, &p) != kResultOk) continue;
      instance->mParameters.push_back({p.id, ToUtf8(p.title), p.stepCount, p.defaultNormalizedValue, p.flags});
    }
  }
  return instance;
}

// Reverse of Create: stop, unhook the handler, terminate a separate controller, terminate the
// component, then release the three references, which are separate even when they name the same
// object.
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

tresult Vst3Instance::Setup(double sampleRate, int32 maxBlock, int32 symbolicSampleSize) {
  // Stopping first lets a second Setup start again from an inactive plug-in.
  Stop();
  const IComponentVtbl& c = Vtbl<IComponentVtbl>(mComponent);
  const IAudioProcessorVtbl& p = Vtbl<IAudioProcessorVtbl>(mProcessor);
  // Event input bus 0 and audio output bus 0 only, stereo output and no audio inputs; these three
  // results are not checked.
  c.activateBus(mComponent, kEvent, kInput, 0, 1);
  c.activateBus(mComponent, kAudio, kOutput, 0, 1);
  SpeakerArrangement stereo = kSpeakerArrStereo;
  p.setBusArrangements(mProcessor, nullptr, 0, &stereo, 1);
  // An unsupported sample size returns kNotImplemented before setupProcessing, leaving the plug-in
  // inactive.
  if (p.canProcessSampleSize(mProcessor, symbolicSampleSize) != kResultTrue) return kNotImplemented;
  ProcessSetup setup{kRealtime, symbolicSampleSize, maxBlock, sampleRate};
  tresult result = p.setupProcessing(mProcessor, &setup);
  if (result != kResultOk) return result;
  // Both sizes get maxBlock samples per channel; the pointer arrays are refreshed after each
  // assign, since assign may move the data.
  for (int ch = 0; ch < 2; ++ch) {
    mOut32[ch].assign(static_cast<size_t>(maxBlock), 0.f);
    mOut64[ch].assign(static_cast<size_t>(maxBlock), 0.0);
    mOut32Pointers[ch] = mOut32[ch].data();
    mOut64Pointers[ch] = mOut64[ch].data();
  }
  mOutputBus = AudioBusBuffers{};
  mOutputBus.numChannels = 2;
  // Only the pointer array of the chosen size is handed in; the other output buffers stay zero.
  if (symbolicSampleSize == kSample64) mOutputBus.channelBuffers64 = mOut64Pointers;
  else mOutputBus.channelBuffers32 = mOut32Pointers;
  mData = ProcessData{};
  mData.processMode = kRealtime;
  mData.symbolicSampleSize = symbolicSampleSize;
  mData.numOutputs = 1;
  mData.outputs = &mOutputBus;
  mData.inputParameterChanges = mChanges.Interface();
  mData.inputEvents = mEvents.Interface();

  result = c.setActive(mComponent, 1);
  if (result != kResultOk) return result;
  result = p.setProcessing(mProcessor, 1);
  // Set once setActive has succeeded, whatever setProcessing returns, so Stop still deactivates.
  mRunning = true;
  return result;
}

void Vst3Instance::Stop() {
  if (!mRunning) return;
  // Reverse of Setup's order; the results are ignored and a second call does nothing.
  Vtbl<IAudioProcessorVtbl>(mProcessor).setProcessing(mProcessor, 0);
  Vtbl<IComponentVtbl>(mComponent).setActive(mComponent, 0);
  mRunning = false;
}

tresult Vst3Instance::ProcessBlock(int32 numSamples) {
  mData.numSamples = numSamples;
  const tresult result = Vtbl<IAudioProcessorVtbl>(mProcessor).process(mProcessor, &mData);
  // Cleared whatever the result, so each queued event and change reaches exactly one block.
  mEvents.Clear();
  mChanges.Clear();
  return result;
}

tresult Vst3Instance::GetState(std::vector<uint8_t>& bytes) {
  MemoryStream stream;
  const tresult result = Vtbl<IComponentVtbl>(mComponent).getState(mComponent, stream.Interface());
  // bytes takes whatever the stream holds, even when getState fails.
  bytes = stream.Bytes();
  return result;
}

// As hosts restore: the component, then the controller from the same bytes.
tresult Vst3Instance::SetState(const std::vector<uint8_t>& bytes) {
  MemoryStream stream(bytes);
  const tresult result = Vtbl<IComponentVtbl>(mComponent).setState(mComponent, stream.Interface());
  if (result == kResultOk && mController != nullptr) {
    // Rewound so the controller reads the same bytes from the start; its result is not returned.
    stream.Rewind();
    Vtbl<IEditControllerVtbl>(mController).setComponentState(mController, stream.Interface());
  }
  return result;
}

ParamID Vst3Instance::FindParameter(const std::string& title) const {
  // Exact title match, first in list order, so with duplicate titles the earlier parameter wins.
  for (const Parameter& p : mParameters)
    if (p.title == title) return p.id;
  return kNoParamId;
}

}  // namespace vst3::host
