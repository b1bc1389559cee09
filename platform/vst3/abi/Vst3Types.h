// Vst3Types.h — data-only declarations of the VST 3 binary interface: scalar types, identifiers,
// constants and structures with their exact sizes (x86_64, natural alignment). No behaviour.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Vst3PlatformAbi.h"  // result codes and identifier byte order of the platform

namespace vst3 {

using int8 = int8_t;
using uint8 = uint8_t;
using int16 = int16_t;
using uint16 = uint16_t;
using int32 = int32_t;
using uint32 = uint32_t;
using int64 = int64_t;
using uint64 = uint64_t;
using tresult = int32_t;
using TBool = uint8_t;
using char8 = char;
using char16 = char16_t;
using ParamID = uint32_t;
using ParamValue = double;
using SpeakerArrangement = uint64_t;
using FIDString = const char8*;

// ---- Identifiers -----------------------------------------------------------------------------

// 16 bytes of a class or interface identifier. Compare with memcmp over all 16 bytes.
struct TUID {
  // Raw bytes in the order MakeTUID produced them. Two identifiers are equal only if all 16 bytes
  // are equal.
  uint8 bytes[16];
};
// With no padding, a TUID inside PClassInfo or PClassInfo2 occupies exactly 16 bytes, and memcmp
// over 16 bytes covers the whole value.
static_assert(sizeof(TUID) == 16);

// The 16 bytes of the identifier (l1, l2, l3, l4) in the given order. Non-COM: every word
// big-endian, words in order. COM (GUID layout): l1 little-endian, then the two 16-bit halves of
// l2 (high first), each little-endian, then l3 and l4 big-endian.
constexpr TUID MakeTUID(uint32 l1, uint32 l2, uint32 l3, uint32 l4, ByteOrder order) {
  // Example with l1 = 0x11223344 and l2 = 0xAABBCCDD. Non-COM gives bytes 11 22 33 44 AA BB CC DD.
  // COM rewrites them to 44 33 22 11 BB AA DD CC, while bytes 8 to 15 stay as written.
  TUID id{};
  const uint32 words[4] = {l1, l2, l3, l4};
  for (int w = 0; w < 4; ++w)
    for (int b = 0; b < 4; ++b) id.bytes[w * 4 + b] = static_cast<uint8>(words[w] >> (24 - 8 * b));
  // Only bytes 0 to 7 are overwritten, so l3 and l4 keep the big-endian form from the loop above.
  if (order == ByteOrder::kCom) {
    for (int b = 0; b < 4; ++b) id.bytes[b] = static_cast<uint8>(l1 >> (8 * b));
    id.bytes[4] = static_cast<uint8>(l2 >> 16);
    id.bytes[5] = static_cast<uint8>(l2 >> 24);
    id.bytes[6] = static_cast<uint8>(l2);
    id.bytes[7] = static_cast<uint8>(l2 >> 8);
  }
  return id;
}
// Chooses the order from Vst3PlatformAbi.h. The same four words therefore give the bytes that
// modules on this platform compare against. Being constexpr, it lets the identifier constants be
// built at compile time.
constexpr TUID MakeIID(uint32 l1, uint32 l2, uint32 l3, uint32 l4) {
  return MakeTUID(l1, l2, l3, l4, kPlatformByteOrder);
}

// ---- Constants -------------------------------------------------------------------------------

enum MediaTypes : int32 { kAudio = 0, kEvent = 1 };
// Used with MediaTypes as the type and dir arguments of getBusCount, getBusInfo and activateBus.
// Setup activates event input 0 and audio output 0.
enum BusDirections : int32 { kInput = 0, kOutput = 1 };
enum BusTypes : int32 { kMain = 0, kAux = 1 };
// Bits in BusInfo::flags, which may be combined.
enum BusFlags : uint32 { kDefaultActive = 1, kIsControlVoltage = 2 };
enum IoModes : int32 { kSimple = 0, kAdvanced = 1, kOfflineProcessing = 2 };
enum ProcessModes : int32 { kRealtime = 0, kPrefetch = 1, kOffline = 2 };
enum SymbolicSampleSizes : int32 { kSample32 = 0, kSample64 = 1 };
enum FactoryFlags : int32 {
  kNoFlags = 0, kClassesDiscardable = 1, kLicenseCheck = 2, kComponentNonDiscardable = 8, kUnicode = 16
};
enum ComponentFlags : uint32 { kDistributable = 1, kSimpleModeSupported = 2 };
// Bits combined in ParameterInfo::flags, which the host copies into each Parameter it records.
enum ParameterFlags : int32 {
  kNoParameterFlags = 0, kCanAutomate = 1 << 0, kIsReadOnly = 1 << 1, kIsWrapAround = 1 << 2,
  kIsList = 1 << 3, kIsHidden = 1 << 4, kIsProgramChange = 1 << 15, kIsBypass = 1 << 16
};
// Bits the plugin ORs together in its restartComponent call.
enum RestartFlags : int32 {
  kReloadComponent = 1, kIoChanged = 2, kParamValuesChanged = 4, kLatencyChanged = 8,
  kParamTitlesChanged = 0x10, kMidiCCAssignmentChanged = 0x20
};
// Stored in Event::type, and selects which union member of the event is valid.
enum EventTypes : uint16 {
  kNoteOnEvent = 0, kNoteOffEvent = 1, kDataEvent = 2, kPolyPressureEvent = 3,
  kNoteExpressionValueEvent = 4, kNoteExpressionTextEvent = 5, kChordEvent = 6, kScaleEvent = 7,
  kLegacyMIDICCOutEvent = 65535
};
// The mode argument of IBStream::seek: the position is measured from the start, the current
// position or the end.
enum SeekModes : int32 { kIBSeekSet = 0, kIBSeekCur = 1, kIBSeekEnd = 2 };
// Bits combined in the modifiers argument of the view's key callbacks.
enum KeyModifiers : int16 { kShiftKey = 1, kAlternateKey = 2, kCommandKey = 4, kControlKey = 8 };

// Bitmask values of a SpeakerArrangement. Setup passes kSpeakerArrStereo as the single output bus
// arrangement, to match its two output channels.
inline constexpr SpeakerArrangement kSpeakerArrEmpty = 0;
inline constexpr SpeakerArrangement kSpeakerArrMono = 1ull << 19;
inline constexpr SpeakerArrangement kSpeakerArrStereo = 3;
// A cardinality value meaning no fixed limit on instances of a class.
inline constexpr int32 kManyInstances = 0x7FFFFFFF;
// Return values of getTailSamples. kInfiniteTail is the largest uint32.
inline constexpr uint32 kNoTail = 0;
inline constexpr uint32 kInfiniteTail = 0xFFFFFFFFu;
// The all-ones id, above kMaxParamId, so it never names a real parameter. FindParameter returns it
// when no title matches.
inline constexpr ParamID kNoParamId = 0xFFFFFFFFu;
inline constexpr ParamID kMaxParamId = 0x7FFFFFFFu;
inline constexpr int32 kRootUnitId = 0;
inline constexpr int32 kNoParentUnitId = -1;
inline constexpr int32 kNoProgramListId = -1;
inline constexpr int16 kAfterTouch = 128;   // MIDI controller numbers beyond 0...127
inline constexpr int16 kPitchBend = 129;
inline constexpr int16 kCountCtrlNumber = 130;

// Compared by FindAudioModuleClass against PClassInfo2::category with strncmp bounded by the
// 32-byte field.
inline constexpr const char* kVstAudioEffectClass = "Audio Module Class";
inline constexpr const char* kVstComponentControllerClass = "Component Controller Class";
// The name passed to createView to ask for the editor view.
inline constexpr const char* kEditorViewType = "editor";
inline constexpr const char* kPlatformTypeX11EmbedWindowID = "X11EmbedWindowID";

// ---- Structures ------------------------------------------------------------------------------

struct PFactoryInfo {
  // Fixed text fields. Writers fill them through CopyText, which truncates and always terminates.
  char8 vendor[64];
  char8 url[256];
  char8 email[128];
  // Sits at offset 448 = 64 + 256 + 128, right after the three text fields.
  int32 flags;
};

struct PClassInfo {
  // cid at 0, cardinality at 16, category at 20, name at 52, ending at 116.
  TUID cid;
  int32 cardinality;
  char8 category[32];
  char8 name[64];
};

// Starts with the same fields as PClassInfo, so classFlags follows name at offset 116. The four
// text fields then run from 120 to 440.
struct PClassInfo2 {
  TUID cid;
  int32 cardinality;
  char8 category[32];
  char8 name[64];
  uint32 classFlags;
  char8 subCategories[128];
  char8 vendor[64];
  char8 version[64];
  char8 sdkVersion[64];
};

// Like PClassInfo2, but name is 64 char16 units (128 bytes), so classFlags moves to 180. The
// UTF-16 fields after subCategories double in size.
struct PClassInfoW {
  TUID cid;
  int32 cardinality;
  char8 category[32];
  char16 name[64];
  uint32 classFlags;
  char8 subCategories[128];
  char16 vendor[64];
  char16 version[64];
  char16 sdkVersion[64];
};

// name holds 128 char16 units, taking bytes 12 to 268, so busType lands at 268.
struct BusInfo {
  int32 mediaType;
  int32 direction;
  int32 channelCount;
  char16 name[128];
  int32 busType;
  uint32 flags;
};

struct RoutingInfo {
  int32 mediaType;
  int32 busIndex;
  int32 channel;
};

// Four bytes of padding after maxSamplesPerBlock align sampleRate to offset 16, giving 24 bytes in
// all.
struct ProcessSetup {
  int32 processMode;
  int32 symbolicSampleSize;
  int32 maxSamplesPerBlock;
  double sampleRate;
};

// numChannels is followed by padding to 8 so silenceFlags sits at 8. The union at 16 holds one
// pointer array, chosen by the process data's symbolicSampleSize; Setup sets only the matching
// member.
struct AudioBusBuffers {
  int32 numChannels;
  uint64 silenceFlags;
  union {
    float** channelBuffers32;
    double** channelBuffers64;
  };
};

struct ProcessContext;

// Five int32 fields take 20 bytes. Padding moves inputs to 24, and the seven pointers after it end
// at 80.
struct ProcessData {
  int32 processMode;
  int32 symbolicSampleSize;
  int32 numSamples;
  int32 numInputs;
  int32 numOutputs;
  AudioBusBuffers* inputs;
  AudioBusBuffers* outputs;
  void* inputParameterChanges;   // IParameterChanges
  void* outputParameterChanges;  // IParameterChanges
  void* inputEvents;             // IEventList
  void* outputEvents;            // IEventList
  ProcessContext* processContext;
};

struct Chord {
  uint8 keyNote;
  uint8 rootNote;
  int16 chordMask;
};

struct FrameRate {
  uint32 framesPerSecond;
  uint32 flags;
};

// state at 0, padded so sampleRate sits at 8. The eight 8-byte fields end at 80, the time
// signature fills 80 to 88, then come chord at 88, smpteOffsetSubframes at 92, frameRate at 96 and
// samplesToNextClock at 104. Trailing padding makes 112.
struct ProcessContext {
  uint32 state;
  double sampleRate;
  int64 projectTimeSamples;
  int64 systemTime;
  int64 continousTimeSamples;
  double projectTimeMusic;
  double barPositionMusic;
  double cycleStartMusic;
  double cycleEndMusic;
  double tempo;
  int32 timeSigNumerator;
  int32 timeSigDenominator;
  Chord chord;
  int32 smpteOffsetSubframes;
  FrameRate frameRate;
  int32 samplesToNextClock;
};

// 2 + 2 + 4 + 4 + 4 + 4 = 20 bytes, with no padding.
struct NoteOnEvent {
  int16 channel;
  int16 pitch;
  float tuning;
  float velocity;
  int32 length;
  int32 noteId;
};

struct NoteOffEvent {
  int16 channel;
  int16 pitch;
  float velocity;
  int32 noteId;
  float tuning;
};

// size counts the bytes at the bytes pointer, which the event does not own. The two uint32 fields
// put the pointer at offset 8.
struct DataEvent {
  uint32 size;
  uint32 type;
  const uint8* bytes;
};

struct PolyPressureEvent {
  int16 channel;
  int16 pitch;
  float pressure;
  int32 noteId;
};

struct NoteExpressionValueEvent {
  uint32 typeId;
  int32 noteId;
  double value;
};

// Three 4-byte fields plus 4 bytes of padding put text at 16, for 24 bytes. textLen counts the
// char16 units at text.
struct NoteExpressionTextEvent {
  uint32 typeId;
  int32 noteId;
  uint32 textLen;
  const char16* text;
};

struct ChordEvent {
  int16 root;
  int16 bassNote;
  int16 mask;
  uint16 textLen;
  const char16* text;
};

// 2 + 2 + 2 bytes, then 2 bytes of padding so text sits at 8, for 16 bytes.
struct ScaleEvent {
  int16 root;
  int16 mask;
  uint16 textLen;
  const char16* text;
};

struct LegacyMIDICCOutEvent {
  uint8 controlNumber;
  int8 channel;
  int8 value;
  int8 value2;
};

// flags at 16, type at 18. The union is 8-aligned by its pointer and double members, so it starts
// at 24. Its largest member, NoteExpressionTextEvent, is 24 bytes, which gives 48. type names the
// valid member.
struct Event {
  int32 busIndex;
  int32 sampleOffset;
  double ppqPosition;
  uint16 flags;
  uint16 type;
  union {
    NoteOnEvent noteOn;
    NoteOffEvent noteOff;
    DataEvent data;
    PolyPressureEvent polyPressure;
    NoteExpressionValueEvent noteExpressionValue;
    NoteExpressionTextEvent noteExpressionText;
    ChordEvent chord;
    ScaleEvent scale;
    LegacyMIDICCOutEvent midiCCOut;
  };
};

// Three 128-unit char16 fields take 768 bytes after id, so stepCount is at 772.
// defaultNormalizedValue sits at 776 and flags at 788, giving 792 bytes.
struct ParameterInfo {
  ParamID id;
  char16 title[128];
  char16 shortTitle[128];
  char16 units[128];
  int32 stepCount;
  double defaultNormalizedValue;
  int32 unitId;
  int32 flags;
};

struct ViewRect {
  int32 left;
  int32 top;
  int32 right;
  int32 bottom;
};

// 4 + 4 + 256 + 4 = 268 bytes. ProgramListInfo below is the same without parentUnitId, 264 bytes.
struct UnitInfo {
  int32 id;
  int32 parentUnitId;
  char16 name[128];
  int32 programListId;
};

struct ProgramListInfo {
  int32 id;
  char16 name[128];
  int32 programCount;
};

// Sizes and key offsets of the x86_64 layout.
static_assert(sizeof(PFactoryInfo) == 452 && offsetof(PFactoryInfo, flags) == 448);
// These pin the x86_64 layout. A failing assertion means a field change that would make this side
// read a structure at different offsets than the other side writes it.
static_assert(sizeof(PClassInfo) == 116 && offsetof(PClassInfo, name) == 52);
static_assert(sizeof(PClassInfo2) == 440 && offsetof(PClassInfo2, classFlags) == 116);
static_assert(offsetof(PClassInfo2, subCategories) == 120 && offsetof(PClassInfo2, vendor) == 248);
static_assert(offsetof(PClassInfo2, version) == 312 && offsetof(PClassInfo2, sdkVersion) == 376);
static_assert(sizeof(PClassInfoW) == 696 && offsetof(PClassInfoW, classFlags) == 180);
static_assert(offsetof(PClassInfoW, subCategories) == 184 && offsetof(PClassInfoW, vendor) == 312);
static_assert(offsetof(PClassInfoW, version) == 440 && offsetof(PClassInfoW, sdkVersion) == 568);
static_assert(sizeof(BusInfo) == 276 && offsetof(BusInfo, busType) == 268);
static_assert(sizeof(RoutingInfo) == 12);
static_assert(sizeof(ProcessSetup) == 24 && offsetof(ProcessSetup, sampleRate) == 16);
static_assert(sizeof(AudioBusBuffers) == 24 && offsetof(AudioBusBuffers, channelBuffers32) == 16);
static_assert(sizeof(ProcessData) == 80 && offsetof(ProcessData, inputs) == 24);
static_assert(offsetof(ProcessData, inputParameterChanges) == 40 && offsetof(ProcessData, processContext) == 72);
static_assert(sizeof(ProcessContext) == 112 && offsetof(ProcessContext, tempo) == 72);
static_assert(offsetof(ProcessContext, chord) == 88 && offsetof(ProcessContext, frameRate) == 96);
static_assert(offsetof(ProcessContext, samplesToNextClock) == 104);
static_assert(sizeof(NoteOnEvent) == 20 && sizeof(NoteOffEvent) == 16 && sizeof(DataEvent) == 16);
static_assert(sizeof(PolyPressureEvent) == 12 && sizeof(NoteExpressionValueEvent) == 16);
static_assert(sizeof(NoteExpressionTextEvent) == 24 && sizeof(ChordEvent) == 16 && sizeof(ScaleEvent) == 16);
static_assert(sizeof(LegacyMIDICCOutEvent) == 4);
static_assert(sizeof(Event) == 48 && offsetof(Event, type) == 18 && offsetof(Event, noteOn) == 24);
static_assert(sizeof(ParameterInfo) == 792 && offsetof(ParameterInfo, stepCount) == 772);
static_assert(offsetof(ParameterInfo, defaultNormalizedValue) == 776 && offsetof(ParameterInfo, flags) == 788);
static_assert(sizeof(ViewRect) == 16 && sizeof(UnitInfo) == 268 && sizeof(ProgramListInfo) == 264);

}  // namespace vst3
