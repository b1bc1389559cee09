// IPlugVST3Glue.cpp — one static function per interface slot of IPlugVST3: unpack self, check
// what the host handed in, forward in framework terms. Nothing else happens here; no exception
// leaves a slot.
#include <exception>

#include "IPlugVST3.h"

namespace vst3 {
namespace {

// Turns the interface pointer the host called through back into its owning IPlugVST3; every slot
// below treats a null result as a bad argument and never dereferences it.
IPlugVST3* Self(void* self) { return IPlugVST3::FromInterface(self); }

// FUnknown, the same three slots in every interface of the object.
using Unknown = UnknownGlue<IPlugVST3>;
// The same three FUnknown functions sit at the head of all five tables below, so QueryInterface,
// AddRef and Release reach the one object and its single reference count through any of its
// interfaces.
constexpr auto QueryInterface = Unknown::QueryInterface;
constexpr auto AddRef = Unknown::AddRef;
constexpr auto Release = Unknown::Release;

// ---- IPluginBase (shared by IComponent and IEditController: called once per object) ----

tresult Initialize(void* self, void* context) {
  // Initialize sits in both the component and the controller tables, so this one function serves
  // both interfaces.
  IPlugVST3* plug = Self(self);
  if (plug == nullptr) return kInvalidArgument;
  try {
    return plug->Initialize(context);
  } catch (const std::exception&) {
    // A std::exception thrown while initializing becomes kInternalError. The state, setup and
    // string slots report kOutOfMemory for the same case.
    return kInternalError;
  }
}
// Unlike Initialize, Terminate has no try block and forwards directly.
tresult Terminate(void* self) {
  IPlugVST3* plug = Self(self);
  return plug != nullptr ? plug->Terminate() : kInvalidArgument;
}

// ---- IComponent ----

tresult GetControllerClassId(void* self, uint8* /*classId*/) {
  // For a valid object this answers kNotImplemented, because processor and controller are one
  // object and there is no separate controller class to name; classId is left untouched.
  return Self(self) != nullptr ? kNotImplemented : kInvalidArgument;  // single component
}
tresult SetIoMode(void* self, int32 /*mode*/) {
  return Self(self) != nullptr ? kNotImplemented : kInvalidArgument;
}
// This slot returns a count, not a result code, so a null object is reported as zero buses.
int32 GetBusCount(void* self, int32 type, int32 dir) {
  IPlugVST3* plug = Self(self);
  return plug != nullptr ? plug->GetBusCount(type, dir) : 0;
}
// The output record is checked here because the member takes it by reference.
tresult GetBusInfo(void* self, int32 type, int32 dir, int32 index, BusInfo* bus) {
  IPlugVST3* plug = Self(self);
  if (plug == nullptr || bus == nullptr) return kInvalidArgument;
  return plug->GetBusInfo(type, dir, index, *bus);
}
tresult GetRoutingInfo(void* self, RoutingInfo* /*inInfo*/, RoutingInfo* /*outInfo*/) {
  return Self(self) != nullptr ? kNotImplemented : kInvalidArgument;
}
tresult ActivateBus(void* self, int32 type, int32 dir, int32 index, TBool state) {
  IPlugVST3* plug = Self(self);
  // Any nonzero TBool counts as true, so a host passing 1 or 0xFF activates the bus alike.
  return plug != nullptr ? plug->ActivateBus(type, dir, index, state != 0) : kInvalidArgument;
}
tresult SetActive(void* self, TBool state) {
  IPlugVST3* plug = Self(self);
  return plug != nullptr ? plug->SetActive(state != 0) : kInvalidArgument;
}
tresult ComponentSetState(void* self, void* stream) {
  IPlugVST3* plug = Self(self);
  if (plug == nullptr || stream == nullptr) return kInvalidArgument;
  try {
    return plug->SetState(stream);
  } catch (const std::exception&) {
    // Reading or writing state may allocate, so a std::exception from it is reported as
    // kOutOfMemory rather than leaving the slot.
    return kOutOfMemory;
  }
}
tresult ComponentGetState(void* self, void* stream) {
  IPlugVST3* plug = Self(self);
  if (plug == nullptr || stream == nullptr) return kInvalidArgument;
  try {
    return plug->GetState(stream);
  } catch (const std::exception&) {
    return kOutOfMemory;
  }
}

// ---- IAudioProcessor ----

tresult SetBusArrangements(void* self, SpeakerArrangement* inputs, int32 numIns, SpeakerArrangement* outputs,
                           int32 numOuts) {
  IPlugVST3* plug = Self(self);
  // Negative counts are refused. A null array passes only when its count is zero; for example,
  // numIns 0 with inputs null is accepted for an instrument with no audio input.
  if (plug == nullptr || numIns < 0 || numOuts < 0 || (numIns > 0 && inputs == nullptr) ||
      (numOuts > 0 && outputs == nullptr))
    return kInvalidArgument;
  return plug->SetBusArrangements(inputs, numIns, outputs, numOuts);
}
tresult GetBusArrangement(void* self, int32 dir, int32 index, SpeakerArrangement* arr) {
  IPlugVST3* plug = Self(self);
  if (plug == nullptr || arr == nullptr) return kInvalidArgument;
  return plug->GetBusArrangement(dir, index, *arr);
}
tresult CanProcessSampleSize(void* self, int32 symbolicSampleSize) {
  if (Self(self) == nullptr) return kInvalidArgument;
  // Both 32-bit and 64-bit sample buffers are accepted; any other symbolic size answers
  // kResultFalse.
  return symbolicSampleSize == kSample32 || symbolicSampleSize == kSample64 ? kResultTrue : kResultFalse;
}
// This needs no object, so self is not checked; the answer is always zero samples.
uint32 GetLatencySamples(void* /*self*/) { return 0; }
tresult SetupProcessing(void* self, ProcessSetup* setup) {
  IPlugVST3* plug = Self(self);
  if (plug == nullptr || setup == nullptr) return kInvalidArgument;
  try {
    return plug->SetupProcessing(*setup);
  } catch (const std::exception&) {
    return kOutOfMemory;
  }
}
tresult SetProcessing(void* self, TBool state) {  // main or audio thread
  IPlugVST3* plug = Self(self);
  // This may arrive on the audio thread, and it forwards without a try block.
  return plug != nullptr ? plug->SetProcessing(state != 0) : kInvalidArgument;
}
tresult Process(void* self, ProcessData* data) {  // audio thread
  IPlugVST3* plug = Self(self);
  if (plug == nullptr || data == nullptr) return kInvalidArgument;
  // This is the audio-thread hot path: it checks only the two pointers and forwards with no
  // exception handling.
  return plug->Process(*data);
}
// Answers kNoTail without looking at self.
uint32 GetTailSamples(void* /*self*/) { return kNoTail; }

// ---- IProcessContextRequirements ----

uint32 GetProcessContextRequirements(void* /*self*/) { return 0; }  // no transport information needed

// ---- IEditController ----

tresult SetComponentState(void* self, void* stream) {
  // Processor and controller are one object: reading the component's bytes again keeps the
  // controller's values equal to the processor's.
  return ComponentSetState(self, stream);
}
// The controller's state is the same bytes as the component's, so both controller state calls
// reuse the component's reader and writer, including their exception handling.
tresult ControllerSetState(void* self, void* stream) { return ComponentSetState(self, stream); }
tresult ControllerGetState(void* self, void* stream) { return ComponentGetState(self, stream); }
int32 GetParameterCount(void* self) {
  IPlugVST3* plug = Self(self);
  // A null object reports zero parameters rather than an error code.
  return plug != nullptr ? plug->GetParameterCount() : 0;
}
tresult GetParameterInfo(void* self, int32 paramIndex, ParameterInfo* info) {
  IPlugVST3* plug = Self(self);
  if (plug == nullptr || info == nullptr) return kInvalidArgument;
  return plug->GetParameterInfo(paramIndex, *info);
}
tresult GetParamStringByValue(void* self, ParamID id, ParamValue valueNormalized, char16* string) {
  IPlugVST3* plug = Self(self);
  // The text buffer is the host's and is written by the member, so it must be non-null.
  if (plug == nullptr || string == nullptr) return kInvalidArgument;
  try {
    return plug->GetParamStringByValue(id, valueNormalized, string);
  } catch (const std::exception&) {
    return kOutOfMemory;
  }
}
tresult GetParamValueByString(void* self, ParamID id, char16* string, ParamValue* valueNormalized) {
  IPlugVST3* plug = Self(self);
  // Both the input text and the output value are checked because the member reads one and writes
  // the other by reference.
  if (plug == nullptr || string == nullptr || valueNormalized == nullptr) return kInvalidArgument;
  try {
    return plug->GetParamValueByString(id, string, *valueNormalized);
  } catch (const std::exception&) {
    return kOutOfMemory;
  }
}
ParamValue NormalizedParamToPlain(void* self, ParamID id, ParamValue valueNormalized) {
  IPlugVST3* plug = Self(self);
  // On a null object, this and the next two conversions return 0.0, which the caller cannot tell
  // apart from a real value of 0.
  return plug != nullptr ? plug->NormalizedParamToPlain(id, valueNormalized) : 0.0;
}
ParamValue PlainParamToNormalized(void* self, ParamID id, ParamValue plainValue) {
  IPlugVST3* plug = Self(self);
  return plug != nullptr ? plug->PlainParamToNormalized(id, plainValue) : 0.0;
}
ParamValue GetParamNormalized(void* self, ParamID id) {
  IPlugVST3* plug = Self(self);
  return plug != nullptr ? plug->GetParamNormalized(id) : 0.0;
}
tresult SetParamNormalized(void* self, ParamID id, ParamValue value) {
  IPlugVST3* plug = Self(self);
  // SetParamNormalized only changes what the controller shows; the processor's values come through
  // Process and the state calls.
  return plug != nullptr ? plug->SetParamNormalized(id, value) : kInvalidArgument;
}
tresult SetComponentHandler(void* self, void* handler) {
  IPlugVST3* plug = Self(self);
  return plug != nullptr ? plug->SetComponentHandler(handler) : kInvalidArgument;
}
void* CreateView(void* self, FIDString name) {
  IPlugVST3* plug = Self(self);
  if (plug == nullptr) return nullptr;
  try {
    return plug->CreateView(name);
  } catch (const std::exception&) {
    // If the view cannot be built because of an exception, the host gets null, the same as when no
    // view exists.
    return nullptr;
  }
}

// ---- IMidiMapping ----

tresult GetMidiControllerAssignment(void* self, int32 busIndex, int16 channel, int16 controller, ParamID* id) {
  IPlugVST3* plug = Self(self);
  if (plug == nullptr || id == nullptr) return kInvalidArgument;
  // The result goes through the reference into the host's id only after the pointer check.
  return plug->GetMidiControllerAssignment(busIndex, channel, controller, *id);
}

}  // namespace

// The entries must follow the interface's slot order exactly; the host calls by position, and one
// entry out of place sends a call to the wrong function.
extern const IComponentVtbl kComponentVtbl = {
  QueryInterface, AddRef, Release,
  Initialize, Terminate,
  GetControllerClassId, SetIoMode, GetBusCount, GetBusInfo, GetRoutingInfo, ActivateBus, SetActive,
  ComponentSetState, ComponentGetState,
};

// The slot order is the same here: inherited FUnknown first, then the audio processor's own
// methods in declaration order.
extern const IAudioProcessorVtbl kAudioProcessorVtbl = {
  QueryInterface, AddRef, Release,
  SetBusArrangements, GetBusArrangement, CanProcessSampleSize, GetLatencySamples, SetupProcessing,
  SetProcessing, Process, GetTailSamples,
};

// Initialize and Terminate are the same functions as in the component table, since IPluginBase is
// shared by both interfaces.
extern const IEditControllerVtbl kEditControllerVtbl = {
  QueryInterface, AddRef, Release,
  Initialize, Terminate,
  SetComponentState, ControllerSetState, ControllerGetState, GetParameterCount, GetParameterInfo,
  GetParamStringByValue, GetParamValueByString, NormalizedParamToPlain, PlainParamToNormalized,
  GetParamNormalized, SetParamNormalized, SetComponentHandler, CreateView,
};

// This table adds just one slot after FUnknown.
extern const IMidiMappingVtbl kMidiMappingVtbl = {
  QueryInterface, AddRef, Release,
  GetMidiControllerAssignment,
};

// This table also adds one slot after FUnknown, and it reports no process-context needs.
extern const IProcessContextRequirementsVtbl kContextRequirementsVtbl = {
  QueryInterface, AddRef, Release,
  GetProcessContextRequirements,
};

}  // namespace vst3
