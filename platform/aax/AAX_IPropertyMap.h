// AAX_IPropertyMap.h — a component's property map, as the host's description interface offers it.
#pragma once

#include "AAX.h"

class AAX_IPropertyMap {
public:
  virtual ~AAX_IPropertyMap() = default;
  virtual AAX_Result AddProperty(AAX_EProperty property, AAX_CPropertyValue value) = 0;
  // False when the property is not set.
  virtual bool GetProperty(AAX_EProperty property, AAX_CPropertyValue* value) const = 0;
};
