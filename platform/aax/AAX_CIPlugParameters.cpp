// AAX_CIPlugParameters.cpp — the component describe and the render procedure.
#include "AAX_CIPlugParameters.h"

#include "AAX_IComponentDescriptor.h"
#include "AAX_IEffectDescriptor.h"
#include "AAX_IPropertyMap.h"
#include "AAX_ResultError.h"

// Builds one native component and adds it to the effect. Bad input and null descriptors are thrown
// as ResultError rather than returned, so the registration routine turns them into its result.
AAX_Result AAX_CIPlugParameters::StaticDescribe(AAX_IEffectDescriptor* effect, const AAX_SIPlugDescribeSetup& setup) {
  if (effect == nullptr) throw AAX::ResultError(AAX_ERROR_NULL_OBJECT);
  // Only setups this describe supports pass: 0 to kMaxAuxOutputStems aux stems, no extra input
  // MIDI nodes and no hybrid stems; anything else throws before a component is created.
  if (setup.mNumAuxOutputStems < 0 || setup.mNumAuxOutputStems > AAX_SIPlugDescribeSetup::kMaxAuxOutputStems ||
      setup.mNumAdditionalInputMIDINodes != 0 || setup.mHybridInputStemFormat != AAX_eStemFormat_None ||
      setup.mHybridOutputStemFormat != AAX_eStemFormat_None)
    throw AAX::ResultError(AAX_ERROR_INVALID_ARGUMENT);

  AAX_CheckedResult err;
  AAX_IComponentDescriptor* component = effect->NewComponentDescriptor();
  if (component == nullptr) throw AAX::ResultError(AAX_ERROR_NULL_OBJECT);

  // Render-context fields.
  err = component->AddAudioIn(AAX_FIELD_INDEX(AAX_SIPlugRenderInfo, mAudioInputs));
  // AAX_FIELD_INDEX counts a member's offset in pointers, so each field of AAX_SIPlugRenderInfo
  // must start on a pointer boundary; a member at byte 16 on a 64-bit build is slot 2.
  err = component->AddAudioOut(AAX_FIELD_INDEX(AAX_SIPlugRenderInfo, mAudioOutputs));
  err = component->AddAudioBufferLength(AAX_FIELD_INDEX(AAX_SIPlugRenderInfo, mNumSamples));

  // MIDI nodes; the transport comes as a node of its own kind with every channel.
  if (setup.mNeedsGlobalMIDI)
    err = component->AddMIDINode(AAX_FIELD_INDEX(AAX_SIPlugRenderInfo, mGlobalNode), AAX_eMIDINodeType_Global,
                                 setup.mGlobalMIDINodeName, setup.mGlobalMIDIEventMask);
  // Each node is registered only when the setup asks for it; the global node takes an event mask,
  // while the local nodes take channel masks.
  if (setup.mNeedsInputMIDI)
    err = component->AddMIDINode(AAX_FIELD_INDEX(AAX_SIPlugRenderInfo, mInputNode), AAX_eMIDINodeType_LocalInput,
                                 setup.mInputMIDINodeName, setup.mInputMIDIChannelMask);
  if (setup.mNeedsOutputMIDI)
    err = component->AddMIDINode(AAX_FIELD_INDEX(AAX_SIPlugRenderInfo, mOutputNode), AAX_eMIDINodeType_LocalOutput,
                                 setup.mOutputMIDINodeName, setup.mOutputMIDIChannelMask);
  // The transport's mask is fixed here rather than taken from the setup.
  if (setup.mNeedsTransport)
    err = component->AddMIDINode(AAX_FIELD_INDEX(AAX_SIPlugRenderInfo, mTransportNode), AAX_eMIDINodeType_Transport,
                                 setup.mTransportMIDINodeName, 0x0000FFFF);

  // Aux output stems follow the main output's channels in the output buffers.
  for (int k = 0; k < setup.mNumAuxOutputStems; ++k)
    err = component->AddAuxOutputStem(AAX_FIELD_INDEX(AAX_SIPlugRenderInfo, mAudioOutputs),
                                      static_cast<int32_t>(setup.mAuxOutputStemFormats[k]), setup.mAuxOutputStemNames[k]);

  // Room for one pointer to the parameters object; StaticRenderAudio reads it through mPrivateData
  // and skips any instance where it is still null.
  err = component->AddPrivateData(AAX_FIELD_INDEX(AAX_SIPlugRenderInfo, mPrivateData),
                                  static_cast<int32_t>(sizeof(AAX_CIPlugParameters*)));

  // Properties.
  AAX_IPropertyMap* properties = component->NewPropertyMap();
  if (properties == nullptr) throw AAX::ResultError(AAX_ERROR_NULL_OBJECT);
  err = properties->AddProperty(AAX_eProperty_ManufacturerID, static_cast<AAX_CPropertyValue>(setup.mManufacturerID));
  err = properties->AddProperty(AAX_eProperty_ProductID, static_cast<AAX_CPropertyValue>(setup.mProductID));
  err = properties->AddProperty(AAX_eProperty_PlugInID_Native, static_cast<AAX_CPropertyValue>(setup.mPluginID));
  err = properties->AddProperty(AAX_eProperty_InputStemFormat, static_cast<AAX_CPropertyValue>(setup.mInputStemFormat));
  err = properties->AddProperty(AAX_eProperty_OutputStemFormat, static_cast<AAX_CPropertyValue>(setup.mOutputStemFormat));
  err = properties->AddProperty(AAX_eProperty_LatencyContribution, setup.mLatency);
  err = properties->AddProperty(AAX_eProperty_CanBypass, setup.mCanBypass ? 1 : 0);
  err = properties->AddProperty(AAX_eProperty_StandardComponent, 1);
  // UsesTransport is set only together with the transport node, so the property and the node
  // always agree.
  if (setup.mNeedsTransport) err = properties->AddProperty(AAX_eProperty_UsesTransport, 1);

  // The finished property map is attached with the render procedure, and only then is the
  // component handed to the effect.
  err = component->AddProcessProc_Native(&AAX_CIPlugParameters::StaticRenderAudio, properties);
  err = effect->AddComponent(component);
  // Reaching this line means no check threw.
  return AAX_SUCCESS;
}

// The host passes an array of render-context pointers, one per instance, with its end pointer; the
// instances are rendered one after another.
void AAX_CIPlugParameters::StaticRenderAudio(void* const instancesBegin[], const void* instancesEnd) {
  if (instancesBegin == nullptr) return;
  for (void* const* walk = instancesBegin; walk < instancesEnd; ++walk) {
    auto* info = static_cast<AAX_SIPlugRenderInfo*>(*walk);
    // An instance with no context, no private-data slot or no parameters object yet is skipped
    // rather than rendered.
    if (info == nullptr || info->mPrivateData == nullptr || *info->mPrivateData == nullptr) continue;
    (*info->mPrivateData)->RenderAudio(info);
  }
}
