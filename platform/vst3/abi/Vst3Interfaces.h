// Vst3Interfaces.h — the VST 3 interfaces as C tables of function pointers, in exact slot order,
// with their identifiers. An interface pointer points at an object whose first word is the address
// of its table; every entry takes that interface pointer as its first argument. No destructors:
// slot numbers (checked below) are the vtable's.
#pragma once

#include <cstddef>

#include "Vst3Types.h"

namespace vst3 {

// The table of the object an interface pointer points at.
template <class Table>
const Table& Vtbl(void* object) {
  // Casts the interface pointer to a pointer to a table pointer and dereferences it twice: once to
  // read the object's first word, the table address, and once more to reach the table. The object
  // must not be null, and Table must be the table of an interface the object was actually obtained
  // as, or later slots are read from the wrong table.
  return **static_cast<const Table* const*>(object);
}

using IID = const uint8*;  // 16 bytes

// Every table below starts with these three entries, so queryInterface, addRef and release sit at
// slots 0, 1 and 2 of any interface. This is why FUnknownVtbl can be used on any interface
// pointer.
#define VST3_FUNKNOWN_SLOTS                                   \
  tresult (*queryInterface)(void* self, IID iid, void** obj); \
  uint32 (*addRef)(void* self);                               \
  uint32 (*release)(void* self)

// Lets code that only needs reference counting or interface lookup work on an interface pointer of
// any type, as ReleaseOf and Query in the host do.
struct FUnknownVtbl {
  VST3_FUNKNOWN_SLOTS;
};

// IPluginFactory, IPluginFactory2 and IPluginFactory3 share one table: each extends the last.
struct IPluginFactory3Vtbl {
  VST3_FUNKNOWN_SLOTS;
  tresult (*getFactoryInfo)(void* self, PFactoryInfo* info);
  int32 (*countClasses)(void* self);
  tresult (*getClassInfo)(void* self, int32 index, PClassInfo* info);
  tresult (*createInstance)(void* self, FIDString cid, FIDString iid, void** obj);
  tresult (*getClassInfo2)(void* self, int32 index, PClassInfo2* info);
  tresult (*getClassInfoUnicode)(void* self, int32 index, PClassInfoW* info);
  tresult (*setHostContext)(void* self, void* context);
};

// The initialize/terminate prefix that IComponent and IEditController repeat at slots 3 and 4. The
// context passed to initialize is the host's interface pointer.
struct IPluginBaseVtbl {
  VST3_FUNKNOWN_SLOTS;
  tresult (*initialize)(void* self, void* context);
  tresult (*terminate)(void* self);
};

// getControllerClassId writes 16 identifier bytes into classId. The host uses those bytes to
// create a separate controller when the component does not answer IEditController itself.
struct IComponentVtbl {
  VST3_FUNKNOWN_SLOTS;
  tresult (*initialize)(void* self, void* context);
  tresult (*terminate)(void* self);
  tresult (*getControllerClassId)(void* self, uint8* classId);
  tresult (*setIoMode)(void* self, int32 mode);
  int32 (*getBusCount)(void* self, int32 type, int32 dir);
  tresult (*getBusInfo)(void* self, int32 type, int32 dir, int32 index, BusInfo* bus);
  tresult (*getRoutingInfo)(void* self, RoutingInfo* inInfo, RoutingInfo* outInfo);
  tresult (*activateBus)(void* self, int32 type, int32 dir, int32 index, TBool state);
  tresult (*setActive)(void* self, TBool state);
  tresult (*setState)(void* self, void* stream);
  tresult (*getState)(void* self, void* stream);
};

// setBusArrangements takes one array per direction with its length. canProcessSampleSize answers
// kResultTrue for a supported SymbolicSampleSizes value, and the host refuses setup otherwise.
struct IAudioProcessorVtbl {
  VST3_FUNKNOWN_SLOTS;
  tresult (*setBusArrangements)(void* self, SpeakerArrangement* inputs, int32 numIns,
                                SpeakerArrangement* outputs, int32 numOuts);
  tresult (*getBusArrangement)(void* self, int32 dir, int32 index, SpeakerArrangement* arr);
  tresult (*canProcessSampleSize)(void* self, int32 symbolicSampleSize);
  uint32 (*getLatencySamples)(void* self);
  tresult (*setupProcessing)(void* self, ProcessSetup* setup);
  tresult (*setProcessing)(void* self, TBool state);
  tresult (*process)(void* self, ProcessData* data);
  uint32 (*getTailSamples)(void* self);
};

struct IProcessContextRequirementsVtbl {
  VST3_FUNKNOWN_SLOTS;
  uint32 (*getProcessContextRequirements)(void* self);
};

// Parameter ids are ParamID values, and values crossing this table are normalized unless the name
// says plain. setComponentHandler receives the host's IComponentHandler pointer, or null to detach
// it.
struct IEditControllerVtbl {
  VST3_FUNKNOWN_SLOTS;
  tresult (*initialize)(void* self, void* context);
  tresult (*terminate)(void* self);
  tresult (*setComponentState)(void* self, void* stream);
  tresult (*setState)(void* self, void* stream);
  tresult (*getState)(void* self, void* stream);
  int32 (*getParameterCount)(void* self);
  tresult (*getParameterInfo)(void* self, int32 paramIndex, ParameterInfo* info);
  tresult (*getParamStringByValue)(void* self, ParamID id, ParamValue valueNormalized, char16* string);
  tresult (*getParamValueByString)(void* self, ParamID id, char16* string, ParamValue* valueNormalized);
  ParamValue (*normalizedParamToPlain)(void* self, ParamID id, ParamValue valueNormalized);
  ParamValue (*plainParamToNormalized)(void* self, ParamID id, ParamValue plainValue);
  ParamValue (*getParamNormalized)(void* self, ParamID id);
  tresult (*setParamNormalized)(void* self, ParamID id, ParamValue value);
  tresult (*setComponentHandler)(void* self, void* handler);
  void* (*createView)(void* self, FIDString name);
};

struct IMidiMappingVtbl {
  VST3_FUNKNOWN_SLOTS;
  tresult (*getMidiControllerAssignment)(void* self, int32 busIndex, int16 channel,
                                         int16 midiControllerNumber, ParamID* id);
};

// The plugin calls these into the host. beginEdit, performEdit and endEdit carry one edit gesture,
// and restartComponent takes a RestartFlags bitmask.
struct IComponentHandlerVtbl {
  VST3_FUNKNOWN_SLOTS;
  tresult (*beginEdit)(void* self, ParamID id);
  tresult (*performEdit)(void* self, ParamID id, ParamValue valueNormalized);
  tresult (*endEdit)(void* self, ParamID id);
  tresult (*restartComponent)(void* self, int32 flags);
};

struct IHostApplicationVtbl {
  VST3_FUNKNOWN_SLOTS;
  tresult (*getName)(void* self, char16* name);
  tresult (*createInstance)(void* self, uint8* cid, uint8* iid, void** obj);
};

// read and write report the bytes actually moved through their last argument. seek takes a
// SeekModes value and reports the new position.
struct IBStreamVtbl {
  VST3_FUNKNOWN_SLOTS;
  tresult (*read)(void* self, void* buffer, int32 numBytes, int32* numBytesRead);
  tresult (*write)(void* self, void* buffer, int32 numBytes, int32* numBytesWritten);
  tresult (*seek)(void* self, int64 pos, int32 mode, int64* result);
  tresult (*tell)(void* self, int64* pos);
};

// addParameterData returns the queue for *id and writes its position to *index.
struct IParameterChangesVtbl {
  VST3_FUNKNOWN_SLOTS;
  int32 (*getParameterCount)(void* self);
  void* (*getParameterData)(void* self, int32 index);  // IParamValueQueue, borrowed
  void* (*addParameterData)(void* self, const ParamID* id, int32* index);
};

struct IParamValueQueueVtbl {
  VST3_FUNKNOWN_SLOTS;
  ParamID (*getParameterId)(void* self);
  int32 (*getPointCount)(void* self);
  tresult (*getPoint)(void* self, int32 index, int32* sampleOffset, ParamValue* value);
  tresult (*addPoint)(void* self, int32 sampleOffset, ParamValue value, int32* index);
};

// getEvent copies the event at index into *e. addEvent appends a copy of *e.
struct IEventListVtbl {
  VST3_FUNKNOWN_SLOTS;
  int32 (*getEventCount)(void* self);
  tresult (*getEvent)(void* self, int32 index, Event* e);
  tresult (*addEvent)(void* self, Event* e);
};

// attached receives the parent window in the form named by type, such as
// kPlatformTypeX11EmbedWindowID. Sizes pass through ViewRect.
struct IPlugViewVtbl {
  VST3_FUNKNOWN_SLOTS;
  tresult (*isPlatformTypeSupported)(void* self, FIDString type);
  tresult (*attached)(void* self, void* parent, FIDString type);
  tresult (*removed)(void* self);
  tresult (*onWheel)(void* self, float distance);
  tresult (*onKeyDown)(void* self, char16 key, int16 keyCode, int16 modifiers);
  tresult (*onKeyUp)(void* self, char16 key, int16 keyCode, int16 modifiers);
  tresult (*getSize)(void* self, ViewRect* size);
  tresult (*onSize)(void* self, ViewRect* newSize);
  tresult (*onFocus)(void* self, TBool state);
  tresult (*setFrame)(void* self, void* frame);
  tresult (*canResize)(void* self);
  tresult (*checkSizeConstraint)(void* self, ViewRect* rect);
};

struct IPlugFrameVtbl {
  VST3_FUNKNOWN_SLOTS;
  tresult (*resizeView)(void* self, void* view, ViewRect* newSize);
};

struct IPlugViewContentScaleSupportVtbl {
  VST3_FUNKNOWN_SLOTS;
  tresult (*setContentScaleFactor)(void* self, float factor);
};

// The handler pointers are IEventHandler or ITimerHandler interfaces, whose tables follow. fd is
// the file descriptor to watch, and the timer period is in milliseconds.
struct IRunLoopVtbl {
  VST3_FUNKNOWN_SLOTS;
  tresult (*registerEventHandler)(void* self, void* handler, int fd);
  tresult (*unregisterEventHandler)(void* self, void* handler);
  tresult (*registerTimer)(void* self, void* handler, uint64 milliseconds);
  tresult (*unregisterTimer)(void* self, void* handler);
};

struct IEventHandlerVtbl {
  VST3_FUNKNOWN_SLOTS;
  void (*onFDIsSet)(void* self, int fd);
};

struct ITimerHandlerVtbl {
  VST3_FUNKNOWN_SLOTS;
  void (*onTimer)(void* self);
};

#undef VST3_FUNKNOWN_SLOTS

// Slot numbers: the table's offset of a method divided by the pointer size.
#define VST3_SLOT(Table, method) (offsetof(Table, method) / sizeof(void*))
// Example on x86_64: release sits at byte offset 16 in FUnknownVtbl, and 16 / 8 gives slot 2. A
// failing assertion means an entry was added, dropped or moved, which would shift every later call
// onto the wrong function.
static_assert(VST3_SLOT(FUnknownVtbl, release) == 2);
// Counting from queryInterface at 0: getFactoryInfo is 3, countClasses 4, getClassInfo 5,
// createInstance 6, getClassInfo2 7, getClassInfoUnicode 8 and setHostContext 9.
static_assert(VST3_SLOT(IPluginFactory3Vtbl, createInstance) == 6);
static_assert(VST3_SLOT(IPluginFactory3Vtbl, setHostContext) == 9);
// initialize 3, terminate 4, getControllerClassId 5, then setIoMode through getState at 6 to 13.
static_assert(VST3_SLOT(IComponentVtbl, getControllerClassId) == 5 && VST3_SLOT(IComponentVtbl, getState) == 13);
static_assert(VST3_SLOT(IAudioProcessorVtbl, setupProcessing) == 7 && VST3_SLOT(IAudioProcessorVtbl, getTailSamples) == 10);
// setComponentState 5 comes right after the IPluginBase prefix. The twelve parameter and handler
// entries that follow end with createView at 17.
static_assert(VST3_SLOT(IEditControllerVtbl, setComponentState) == 5 && VST3_SLOT(IEditControllerVtbl, createView) == 17);
static_assert(VST3_SLOT(IEditControllerVtbl, getParamNormalized) == 14);
static_assert(VST3_SLOT(IMidiMappingVtbl, getMidiControllerAssignment) == 3);
static_assert(VST3_SLOT(IComponentHandlerVtbl, restartComponent) == 6);
static_assert(VST3_SLOT(IBStreamVtbl, tell) == 6);
static_assert(VST3_SLOT(IParamValueQueueVtbl, addPoint) == 6);
static_assert(VST3_SLOT(IEventListVtbl, addEvent) == 5);
// The view's twelve methods run from isPlatformTypeSupported at 3 to checkSizeConstraint at 14,
// with setFrame at 12.
static_assert(VST3_SLOT(IPlugViewVtbl, setFrame) == 12 && VST3_SLOT(IPlugViewVtbl, checkSizeConstraint) == 14);
static_assert(VST3_SLOT(IRunLoopVtbl, unregisterTimer) == 6);
#undef VST3_SLOT

// ---- Interface identifiers (platform byte order) ------------------------------------------

inline constexpr TUID kFUnknownIID = MakeIID(0x00000000, 0x00000000, 0xC0000000, 0x00000046);
// Each identifier is built at compile time by MakeIID in the platform's byte order. It is compared
// through SameIID or memcmp over all 16 bytes, never as four words.
inline constexpr TUID kIPluginFactoryIID = MakeIID(0x7A4D811C, 0x52114A1F, 0xAED9D2EE, 0x0B43BF9F);
// The host queries this identifier before calling getClassInfo2, because that slot exists only in
// the newer factory tables.
inline constexpr TUID kIPluginFactory2IID = MakeIID(0x0007B650, 0xF24B4C0B, 0xA464EDB9, 0xF00B2ABB);
inline constexpr TUID kIPluginFactory3IID = MakeIID(0x4555A2AB, 0xC1234E57, 0x9B122910, 0x36878931);
inline constexpr TUID kIPluginBaseIID = MakeIID(0x22888DDB, 0x156E45AE, 0x8358B348, 0x08190625);
// Passed to createInstance when the host makes the component. Its controller is then reached
// through kIEditControllerIID.
inline constexpr TUID kIComponentIID = MakeIID(0xE831FF31, 0xF2D54301, 0x928EBBEE, 0x25697802);
inline constexpr TUID kIAudioProcessorIID = MakeIID(0x42043F99, 0xB7DA453C, 0xA569E79D, 0x9AAEC33D);
inline constexpr TUID kIProcessContextRequirementsIID = MakeIID(0x2A654303, 0xEF764E3D, 0x95B5FE83, 0x730EF6D0);
inline constexpr TUID kIEditControllerIID = MakeIID(0xDCD7BBE3, 0x7742448D, 0xA874AACC, 0x979C759E);
inline constexpr TUID kIEditController2IID = MakeIID(0x7F4EFE59, 0xF3204967, 0xAC27A3AE, 0xAFB63038);
inline constexpr TUID kIMidiMappingIID = MakeIID(0xDF0FF9F7, 0x49B74669, 0xB63AB732, 0x7ADBF5E5);
inline constexpr TUID kIUnitInfoIID = MakeIID(0x3D4BD6B5, 0x913A4FD2, 0xA886E768, 0xA5EB92C1);
inline constexpr TUID kIConnectionPointIID = MakeIID(0x70A4156F, 0x6E6E4026, 0x989148BF, 0xAA60D8D1);
inline constexpr TUID kIComponentHandlerIID = MakeIID(0x93A0BEA3, 0x0BD045DB, 0x8E890B0C, 0xC1E46AC6);
inline constexpr TUID kIComponentHandler2IID = MakeIID(0xF040B4B3, 0xA36045EC, 0xABCDC045, 0xB4D5A2CC);
inline constexpr TUID kIHostApplicationIID = MakeIID(0x58E595CC, 0xDB2D4969, 0x8B6AAF8C, 0x36A664E5);
inline constexpr TUID kIBStreamIID = MakeIID(0xC3BF6EA2, 0x30994752, 0x9B6BF990, 0x1EE33E9B);
inline constexpr TUID kIParameterChangesIID = MakeIID(0xA4779663, 0x0BB64A56, 0xB44384A8, 0x466FEB9D);
inline constexpr TUID kIParamValueQueueIID = MakeIID(0x01263A18, 0xED074F6F, 0x98C9D356, 0x4686F9BA);
inline constexpr TUID kIEventListIID = MakeIID(0x3A2C4214, 0x346349FE, 0xB2C4F397, 0xB9695A44);
inline constexpr TUID kIPlugViewIID = MakeIID(0x5BC32507, 0xD06049EA, 0xA6151B52, 0x2B755B29);
inline constexpr TUID kIPlugFrameIID = MakeIID(0x367FAF01, 0xAFA94693, 0x8D4DA2A0, 0xED0882A3);
inline constexpr TUID kIPlugViewContentScaleSupportIID = MakeIID(0x65ED9690, 0x8AC44525, 0x8AADEF7A, 0x72EA703F);
inline constexpr TUID kIRunLoopIID = MakeIID(0x18C35366, 0x97764F1A, 0x9C5B8385, 0x7A871389);
inline constexpr TUID kIEventHandlerIID = MakeIID(0x561E65C9, 0x13A0496F, 0x813A2C35, 0x654D7983);
inline constexpr TUID kITimerHandlerIID = MakeIID(0x10BDD94F, 0x41424774, 0x821FAD8F, 0xECA72CA9);

}  // namespace vst3
