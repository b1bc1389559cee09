// AAXRegisterPlugin.h — the registration routine that the module's registration export runs,
// and the entry name under which it finds the plug-in's description.
#pragma once

#include "AAX.h"

class AAX_ICollection;

// Defined by the plug-in's AAX description: describes its effects to the collection.
AAX_Result GetEffectDescriptions(AAX_ICollection* collection);

// Runs GetEffectDescriptions. A result error (or any other exception) raised inside does not
// reach the host: it is traced as "AAXRegisterPlugin exception caught: <what>" and its code is
// returned. Any result other than AAX_SUCCESS fails the whole registration.
AAX_Result AAXRegisterPlugin(AAX_ICollection* collection);
