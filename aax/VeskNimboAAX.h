// VeskNimboAAX.h — how VeskNimbo presents itself to AAX hosts: the identity values, the
// description that the registration routine runs, and the data-model create procedure.
#pragma once

#include "AAX.h"
#include "AAX_CIPlugParameters.h"
#include "IPlugBase.h"

class AAX_ICollection;

// What the description registers. The project's own values (version, codes, layout) come from the
// plug-in's configuration record; the rest exist only for AAX.
struct AAXEffectIdentity {
  const char* nameText;          // names joined by '\n', longest first; they double as package names
  uint32_t category;
  const AAX_CTypeID* typeIDs;    // native plug-in identifier of each described configuration, in order
  int numTypeIDs;
  const char* channelIOStr;
  AAX_CTypeID manufacturerID;
  AAX_CTypeID productID;
  const char* midiNodeName;      // the MIDI input node
  uint32_t midiChannelMask;
  const char* effectID;
  const char* makerName;
  uint32_t packageVersion;       // 0xVVVVRRMM
};

extern const AAXEffectIdentity kVeskNimboAAX;

// Describes the one effect to the collection and returns the combined result: the codes of the
// registration calls OR-ed together (only zero means success). The effect is added only when no
// call failed; the maker name and package version are set in any case once a descriptor exists.
// No descriptor: AAX_ERROR_NULL_OBJECT and nothing else happens. A result error raised while a
// component is described passes through (nothing after it runs; the temporaries are released).
AAX_Result DescribeAAXEffect(AAX_ICollection* collection);
AAX_Result DescribeAAXEffect(AAX_ICollection* collection, const AAXEffectIdentity& identity);

// The setup record of one configuration: stems from its buses, VeskNimbo's identifiers with the
// given type identifier, MIDI input and transport. The configuration index is not used.
void FillSetupInfoForIOConfig(int configIdx, const IOConfig& config, AAX_CTypeID typeID, AAX_SIPlugDescribeSetup& setup);
void FillSetupInfoForIOConfig(int configIdx, const IOConfig& config, AAX_CTypeID typeID, AAX_SIPlugDescribeSetup& setup,
                              const AAXEffectIdentity& identity);

// The stem format of one bus's channel count; AAX_eStemFormat_None for a count without a format
// and for a bus the configuration lacks.
AAX_EStemFormat StemFormatForChannelCount(const IOConfig& config, ERoute direction, int busIdx);

// The data-model create procedure: a new VeskNimbo from MakePlug inside its AAX wrapper, owned by
// the host; nullptr when no instance could be made.
AAX_CEffectParameters* CreateEffectParameters();
