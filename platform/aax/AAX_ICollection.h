// AAX_ICollection.h — what the registration routine hands to a plug-in's description: the
// package's effects, names, maker and version. It owns every descriptor it hands out, also those
// that are never added.
#pragma once

#include "AAX.h"

class AAX_IEffectDescriptor;

class AAX_ICollection {
public:
  virtual ~AAX_ICollection() = default;
  virtual AAX_IEffectDescriptor* NewDescriptor() = 0;  // nullptr when none can be made
  virtual AAX_Result AddEffect(const char* effectID, AAX_IEffectDescriptor* descriptor) = 0;
  virtual AAX_Result SetManufacturerName(const char* name) = 0;
  virtual AAX_Result AddPackageName(const char* name) = 0;
  virtual AAX_Result SetPackageVersion(uint32_t version) = 0;
};
