// AAX_IEffectDescriptor.h — the description of one effect: names, categories, components and
// create procedures. The collection that handed it out owns it.
#pragma once

#include "AAX.h"

class AAX_IComponentDescriptor;

class AAX_IEffectDescriptor {
public:
  virtual ~AAX_IEffectDescriptor() = default;
  // A new component descriptor owned by this descriptor, or nullptr.
  virtual AAX_IComponentDescriptor* NewComponentDescriptor() = 0;
  virtual AAX_Result AddComponent(AAX_IComponentDescriptor* component) = 0;
  virtual AAX_Result AddName(const char* name) = 0;
  virtual AAX_Result AddCategory(uint32_t category) = 0;
  // A create procedure, registered by address (see kAAX_ProcPtrID_*).
  virtual AAX_Result AddProcPtr(void* proc, AAX_CProcPtrID id) = 0;
};
