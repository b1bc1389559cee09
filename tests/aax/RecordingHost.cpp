// RecordingHost.cpp — the recording test doubles.
#include "RecordingHost.h"

#include <cstdio>

#include "IPlugAAX.h"
#include "VeskNimboAAX.h"

namespace {
// Turns a null name into the text "(null)", so log lines and stored names never build a
// std::string from a null pointer.
std::string Text(const char* text) { return text != nullptr ? text : "(null)"; }

// Gives each of the four MIDI node types a fixed word for the log; any other value falls out of
// the switch and logs as "?".
const char* NodeTypeName(AAX_EMIDINodeType type) {
  switch (type) {
    case AAX_eMIDINodeType_LocalInput: return "LocalInput";
    case AAX_eMIDINodeType_LocalOutput: return "LocalOutput";
    case AAX_eMIDINodeType_Global: return "Global";
    case AAX_eMIDINodeType_Transport: return "Transport";
  }
  return "?";
}

// Names a procedure by comparing its address with the two factory functions; any other pointer,
// null included, logs as "unknown".
std::string ProcName(void* proc) {
  if (proc == reinterpret_cast<void*>(&CreateEffectParameters)) return "CreateEffectParameters";
  if (proc == reinterpret_cast<void*>(&CreateEffectGUI)) return "CreateEffectGUI";
  return "unknown";
}
}  // namespace

// Writes "0x" and eight upper-case hex digits, so 255 becomes "0x000000FF"; the ten characters and
// the terminator fit in sixteen bytes.
std::string Hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof(text), "0x%08X", value);
  return text;
}

// ---------------------------------------------------------------------------------------------

AAX_Result CallLog::Record(const std::string& line) {
  // The line is logged before any rule is checked, so calls that a rule makes fail still show in
  // the log.
  mLines.push_back(line);
  AAX_Result result = AAX_SUCCESS;
  // Every rule is tried and the last one whose prefix starts the line wins: with rules
  // "component." → A and then "component.AddAudioIn" → B, the line "component.AddAudioIn 2"
  // returns B. With no match the call succeeds.
  for (const Rule& rule : mRules)
    if (line.compare(0, rule.prefix.size(), rule.prefix) == 0) result = rule.code;
  return result;
}

// Tells whether a line would match a rule, without logging it; any prefix match counts, whatever
// code that rule holds.
bool CallLog::Fails(const std::string& line) const {
  for (const Rule& rule : mRules)
    if (line.compare(0, rule.prefix.size(), rule.prefix) == 0) return true;
  return false;
}

bool CallLog::Contains(const std::string& prefix) const { return Count(prefix) > 0; }

// Counts log lines that start with the prefix, so an empty prefix counts every line.
int CallLog::Count(const std::string& prefix) const {
  int count = 0;
  for (const std::string& line : mLines)
    if (line.compare(0, prefix.size(), prefix) == 0) ++count;
  return count;
}

// Returns the first matching line and everything logged after it; with no match the result is
// empty.
std::vector<std::string> CallLog::From(const std::string& prefix) const {
  for (size_t i = 0; i < mLines.size(); ++i)
    if (mLines[i].compare(0, prefix.size(), prefix) == 0) return {mLines.begin() + static_cast<long>(i), mLines.end()};
  return {};
}

// ---------------------------------------------------------------------------------------------

AAX_Result RecordingPropertyMap::AddProperty(AAX_EProperty property, AAX_CPropertyValue value) {
  // The property is kept only if the recorded call succeeds, so a failing rule leaves it out of
  // the map.
  const AAX_Result result =
    mLog.Record("properties.AddProperty " + std::to_string(property) + " " + Hex(static_cast<uint32_t>(value)));
  if (result == AAX_SUCCESS) mProperties.emplace_back(property, value);
  return result;
}

// Returns the first entry added for the property, so a later duplicate is never seen; a null value
// pointer only tests whether the property is there.
bool RecordingPropertyMap::GetProperty(AAX_EProperty property, AAX_CPropertyValue* value) const {
  for (const auto& entry : mProperties) {
    if (entry.first == property) {
      if (value != nullptr) *value = entry.second;
      return true;
    }
  }
  return false;
}

// ---------------------------------------------------------------------------------------------

AAX_Result RecordingComponent::AddAudioIn(AAX_CFieldIndex field) {
  return mLog.Record("component.AddAudioIn " + std::to_string(field));
}

AAX_Result RecordingComponent::AddAudioOut(AAX_CFieldIndex field) {
  return mLog.Record("component.AddAudioOut " + std::to_string(field));
}

AAX_Result RecordingComponent::AddAudioBufferLength(AAX_CFieldIndex field) {
  return mLog.Record("component.AddAudioBufferLength " + std::to_string(field));
}

AAX_Result RecordingComponent::AddAuxOutputStem(AAX_CFieldIndex field, int32_t stemFormat, const char* name) {
  const AAX_Result result = mLog.Record("component.AddAuxOutputStem " + std::to_string(field) + " " +
                                        Hex(static_cast<uint32_t>(stemFormat)) + " " + Text(name));
  // Stems, like the MIDI nodes below, are stored only when the recorded call succeeds.
  if (result == AAX_SUCCESS) auxStems.push_back({stemFormat, Text(name)});
  return result;
}

AAX_Result RecordingComponent::AddMIDINode(AAX_CFieldIndex field, AAX_EMIDINodeType type, const char* name,
                                           uint32_t channelMask) {
  const AAX_Result result = mLog.Record("component.AddMIDINode " + std::to_string(field) + " " + NodeTypeName(type) +
                                        " " + Text(name) + " " + Hex(channelMask));
  if (result == AAX_SUCCESS) midiNodes.push_back({field, type, Text(name), channelMask});
  return result;
}

AAX_Result RecordingComponent::AddPrivateData(AAX_CFieldIndex field, int32_t sizeInBytes) {
  return mLog.Record("component.AddPrivateData " + std::to_string(field) + " " + std::to_string(sizeInBytes));
}

AAX_IPropertyMap* RecordingComponent::NewPropertyMap() {
  // The name is chosen before the call is recorded, but a failed call adds no map, so the next
  // successful map reuses the number. If the first call fails, the next map is still
  // "properties#1".
  const std::string name = "properties#" + std::to_string(mPropertyMaps.size() + 1);
  if (mLog.Record("component.NewPropertyMap") != AAX_SUCCESS) return nullptr;
  mPropertyMaps.push_back(std::make_unique<RecordingPropertyMap>(mLog, name));
  return mPropertyMaps.back().get();
}

AAX_Result RecordingComponent::AddProcessProc_Native(AAX_CProcessProc proc, AAX_IPropertyMap* properties) {
  std::string mapName = "unknown";
  const RecordingPropertyMap* known = nullptr;
  // A map this component did not make logs as "unknown" and is stored as a null processProperties.
  for (const auto& map : mPropertyMaps)
    if (map.get() == properties) { known = map.get(); mapName = map->Name(); }
  // Only the wrapper's static render procedure gets a name; any other procedure logs as "unknown".
  const std::string procName = proc == &AAX_CIPlugParameters::StaticRenderAudio ? "StaticRenderAudio" : "unknown";
  const AAX_Result result = mLog.Record("component.AddProcessProc_Native " + procName + " " + mapName);
  if (result == AAX_SUCCESS) {
    processProc = proc;
    processProperties = known;
  }
  return result;
}

// ---------------------------------------------------------------------------------------------

AAX_IComponentDescriptor* RecordingEffect::NewComponentDescriptor() {
  // The counter goes up only after a successful record, so component numbers have no gaps when a
  // rule refuses a call.
  if (mLog.Record("effect.NewComponentDescriptor") != AAX_SUCCESS) return nullptr;
  mComponents.push_back(std::make_unique<RecordingComponent>(mLog, "component#" + std::to_string(++mNumComponentsMade)));
  return mComponents.back().get();
}

AAX_Result RecordingEffect::AddComponent(AAX_IComponentDescriptor* component) {
  const RecordingComponent* known = nullptr;
  for (const auto& made : mComponents)
    if (made.get() == component) known = made.get();
  const AAX_Result result = mLog.Record("effect.AddComponent " + (known ? known->Name() : std::string("unknown")));
  // A descriptor this effect did not make is still logged, but it is never added to components.
  if (result == AAX_SUCCESS && known != nullptr) components.push_back(known);
  return result;
}

AAX_Result RecordingEffect::AddName(const char* name) {
  const AAX_Result result = mLog.Record("effect.AddName " + Text(name));
  // The name is stored whatever the recorded result, unlike components and stems, so a refused
  // call still shows in names.
  names.push_back(Text(name));
  return result;
}

AAX_Result RecordingEffect::AddCategory(uint32_t category) { return mLog.Record("effect.AddCategory " + Hex(category)); }

AAX_Result RecordingEffect::AddProcPtr(void* proc, AAX_CProcPtrID id) {
  const AAX_Result result = mLog.Record("effect.AddProcPtr " + ProcName(proc) + " " + std::to_string(id));
  // As with names, the procedure is kept even when a rule makes the call fail.
  procs.emplace_back(proc, id);
  return result;
}

// ---------------------------------------------------------------------------------------------

AAX_IEffectDescriptor* RecordingCollection::NewDescriptor() {
  if (mLog.Record("collection.NewDescriptor") != AAX_SUCCESS) return nullptr;
  // Effects are numbered from the list size, so "effect#2" is the second descriptor made after
  // successful records.
  mDescriptors.push_back(std::make_unique<RecordingEffect>(mLog, "effect#" + std::to_string(mDescriptors.size() + 1)));
  return mDescriptors.back().get();
}

AAX_Result RecordingCollection::AddEffect(const char* effectID, AAX_IEffectDescriptor* descriptor) {
  const RecordingEffect* known = nullptr;
  for (const auto& made : mDescriptors)
    if (made.get() == descriptor) known = made.get();
  const AAX_Result result =
    mLog.Record("collection.AddEffect " + Text(effectID) + " " + (known ? known->Name() : std::string("unknown")));
  // On success addedEffect is set even for an unknown descriptor, in which case it becomes null.
  if (result == AAX_SUCCESS) addedEffect = known;
  return result;
}

AAX_Result RecordingCollection::SetManufacturerName(const char* name) {
  return mLog.Record("collection.SetManufacturerName " + Text(name));
}

AAX_Result RecordingCollection::AddPackageName(const char* name) {
  // The package name is stored before the call is logged and whatever its result.
  packageNames.push_back(Text(name));
  return mLog.Record("collection.AddPackageName " + Text(name));
}

AAX_Result RecordingCollection::SetPackageVersion(uint32_t version) {
  return mLog.Record("collection.SetPackageVersion " + Hex(version));
}

// ---------------------------------------------------------------------------------------------

AAX_Result RecordingHostServices::HandleAssertFailure(const char* file, int32_t line, const char* note, int32_t flags) {
  // The assertion is kept first; the returned code then follows the log's rules for the
  // "host.HandleAssertFailure" line.
  assertions.push_back({Text(file), line, Text(note), flags});
  return mLog.Record("host.HandleAssertFailure " + Text(file) + " " + Text(note) + " " + std::to_string(flags));
}
