// AAX_IComponentDescriptor.h — one processing component of an effect: the fields of its render
// context, its MIDI nodes and output stems, its properties and its render procedure. The host
// owns the descriptor and every property map it hands out.
#pragma once

#include "AAX.h"

class AAX_IPropertyMap;

// The render procedure of a native component. The host passes the render contexts of all
// instances it renders now, from begin up to (not including) end.
using AAX_CProcessProc = void (*)(void* const instancesBegin[], const void* instancesEnd);

class AAX_IComponentDescriptor {
public:
  virtual ~AAX_IComponentDescriptor() = default;
  virtual AAX_Result AddAudioIn(AAX_CFieldIndex field) = 0;
  virtual AAX_Result AddAudioOut(AAX_CFieldIndex field) = 0;
  virtual AAX_Result AddAudioBufferLength(AAX_CFieldIndex field) = 0;
  virtual AAX_Result AddAuxOutputStem(AAX_CFieldIndex field, int32_t stemFormat, const char* name) = 0;
  virtual AAX_Result AddMIDINode(AAX_CFieldIndex field, AAX_EMIDINodeType type, const char* name,
                                 uint32_t channelMask) = 0;
  virtual AAX_Result AddPrivateData(AAX_CFieldIndex field, int32_t sizeInBytes) = 0;
  // A new, empty property map owned by the descriptor, or nullptr.
  virtual AAX_IPropertyMap* NewPropertyMap() = 0;
  virtual AAX_Result AddProcessProc_Native(AAX_CProcessProc proc, AAX_IPropertyMap* properties) = 0;
};
