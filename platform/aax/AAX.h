// AAX.h — the basic types and values that the AAX description and processing interfaces share:
// result codes, four-character type identifiers, stem formats, component properties, MIDI node
// kinds and the identifiers of the create procedures.
#pragma once

#include <cstddef>
#include <cstdint>

using AAX_Result = int32_t;
using AAX_CTypeID = uint32_t;        // four-character code, first character in the top byte
using AAX_CPropertyValue = int32_t;
using AAX_CProcPtrID = uint32_t;
using AAX_CFieldIndex = int32_t;     // slot of a field in a component's render context
using AAX_CParamID = const char*;    // parameter identifier, a text
using AAX_CSampleRate = double;

// Results. Only AAX_SUCCESS means success; descriptions combine codes with bitwise OR, so only
// whether a result is zero carries meaning there.
constexpr AAX_Result AAX_SUCCESS = 0;
constexpr AAX_Result AAX_ERROR_INVALID_PARAMETER_ID = -20001;
constexpr AAX_Result AAX_ERROR_NULL_OBJECT = -20004;
constexpr AAX_Result AAX_ERROR_INVALID_CHUNK_ID = -20007;
constexpr AAX_Result AAX_ERROR_INCORRECT_CHUNK_SIZE = -20008;
constexpr AAX_Result AAX_ERROR_UNIMPLEMENTED = -20009;
constexpr AAX_Result AAX_ERROR_NOT_INITIALIZED = -20011;
constexpr AAX_Result AAX_ERROR_MALFORMED_CHUNK = -20026;
constexpr AAX_Result AAX_ERROR_NO_COMPONENTS = -20034;
constexpr AAX_Result AAX_ERROR_UNKNOWN_EXCEPTION = -20042;
constexpr AAX_Result AAX_ERROR_INVALID_ARGUMENT = -20043;

// Plug-in categories (bits).
constexpr uint32_t AAX_ePlugInCategory_SWGenerators = 0x00000800;  // software instruments

// A stem format: the format index in the upper 16 bits, the channel count in the lower 16.
enum AAX_EStemFormat : uint32_t {
  AAX_eStemFormat_Mono = 0x00000001,
  AAX_eStemFormat_Stereo = 0x00010002,
  AAX_eStemFormat_LCR = 0x00020003,
  AAX_eStemFormat_Ambi_1_ACN = 0x000E0004,
  AAX_eStemFormat_5_0 = 0x00050005,
  AAX_eStemFormat_5_1 = 0x00060006,
  AAX_eStemFormat_7_0_DTS = 0x000B0007,
  AAX_eStemFormat_7_1_DTS = 0x000C0008,
  AAX_eStemFormat_Ambi_2_ACN = 0x00120009,
  AAX_eStemFormat_7_1_2 = 0x000D000A,
  AAX_eStemFormat_Ambi_3_ACN = 0x00130010,
  AAX_eStemFormat_None = 0xFF9C0000,
};

// Properties of a component.
enum AAX_EProperty : int32_t {
  AAX_eProperty_ManufacturerID = 11,
  AAX_eProperty_ProductID = 12,
  AAX_eProperty_PlugInID_Native = 13,
  AAX_eProperty_InputStemFormat = 51,
  AAX_eProperty_OutputStemFormat = 52,
  AAX_eProperty_LatencyContribution = 56,
  AAX_eProperty_CanBypass = 60,
  AAX_eProperty_StandardComponent = 300,  // 1 on every component the framework describes
  AAX_eProperty_UsesTransport = 306,
};

enum AAX_EMIDINodeType : int32_t {
  AAX_eMIDINodeType_LocalInput = 0,
  AAX_eMIDINodeType_LocalOutput = 1,
  AAX_eMIDINodeType_Global = 2,
  AAX_eMIDINodeType_Transport = 3,
};

// Identifiers of the create procedures an effect registers.
constexpr AAX_CProcPtrID kAAX_ProcPtrID_Create_EffectParameters = 0;  // the data model
constexpr AAX_CProcPtrID kAAX_ProcPtrID_Create_EffectGUI = 1;         // the editor

// Where a parameter update comes from.
enum AAX_EUpdateSource : int32_t {
  AAX_eUpdateSource_Unspecified = 0,
  AAX_eUpdateSource_Parameter = 1,
  AAX_eUpdateSource_Chunk = 2,
  AAX_eUpdateSource_Delay = 3,
};

// The slot of a member of a render-context record, counted in pointers.
#define AAX_FIELD_INDEX(Type, member) static_cast<AAX_CFieldIndex>(offsetof(Type, member) / sizeof(void*))
