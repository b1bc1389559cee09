// RecordingHost.h — test doubles of the AAX description interfaces: a collection, effect and
// component descriptors and property maps that log every call with its arguments, in one log,
// and fail any call on demand; and host services that log the assertions they receive.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "AAX_CHostServices.h"
#include "AAX_ICollection.h"
#include "AAX_IComponentDescriptor.h"
#include "AAX_IEffectDescriptor.h"
#include "AAX_IPropertyMap.h"

// Every call, as one line of text: "<object>.<method> <arguments>", e.g.
// "effect.AddName Nimbo" or "properties.AddProperty 13 0x51784E31". Objects handed out are named
// by kind and number ("effect#1", "component#1", "properties#1").
class CallLog {
public:
  // Calls whose line starts with prefix return code (the New… calls return nullptr). Each rule
  // fails every matching call.
  void FailWhen(const std::string& prefix, AAX_Result code) { mRules.push_back({prefix, code}); }

  // Logs the line and returns the result the rules give it.
  AAX_Result Record(const std::string& line);
  bool Fails(const std::string& line) const;

  const std::vector<std::string>& Lines() const { return mLines; }
  bool Contains(const std::string& prefix) const;
  int Count(const std::string& prefix) const;
  // The lines from the first that starts with prefix on (empty when there is none).
  std::vector<std::string> From(const std::string& prefix) const;

private:
  struct Rule { std::string prefix; AAX_Result code; };
  std::vector<Rule> mRules;
  std::vector<std::string> mLines;
};

std::string Hex(uint32_t value);  // "0x0000ABCD"

class RecordingPropertyMap : public AAX_IPropertyMap {
public:
  RecordingPropertyMap(CallLog& log, std::string name) : mLog(log), mName(std::move(name)) {}
  AAX_Result AddProperty(AAX_EProperty property, AAX_CPropertyValue value) override;
  bool GetProperty(AAX_EProperty property, AAX_CPropertyValue* value) const override;
  const std::string& Name() const { return mName; }

private:
  CallLog& mLog;
  std::string mName;
  std::vector<std::pair<AAX_EProperty, AAX_CPropertyValue>> mProperties;
};

struct RecordedMIDINode {
  AAX_CFieldIndex field;
  AAX_EMIDINodeType type;
  std::string name;
  uint32_t channelMask;
};

struct RecordedStem {
  int32_t format;
  std::string name;
};

class RecordingComponent : public AAX_IComponentDescriptor {
public:
  RecordingComponent(CallLog& log, std::string name) : mLog(log), mName(std::move(name)) {}
  AAX_Result AddAudioIn(AAX_CFieldIndex field) override;
  AAX_Result AddAudioOut(AAX_CFieldIndex field) override;
  AAX_Result AddAudioBufferLength(AAX_CFieldIndex field) override;
  AAX_Result AddAuxOutputStem(AAX_CFieldIndex field, int32_t stemFormat, const char* name) override;
  AAX_Result AddMIDINode(AAX_CFieldIndex field, AAX_EMIDINodeType type, const char* name, uint32_t channelMask) override;
  AAX_Result AddPrivateData(AAX_CFieldIndex field, int32_t sizeInBytes) override;
  AAX_IPropertyMap* NewPropertyMap() override;
  AAX_Result AddProcessProc_Native(AAX_CProcessProc proc, AAX_IPropertyMap* properties) override;

  const std::string& Name() const { return mName; }
  std::vector<RecordedMIDINode> midiNodes;
  std::vector<RecordedStem> auxStems;       // names copied: the texts need not outlive the describe
  AAX_CProcessProc processProc = nullptr;
  const RecordingPropertyMap* processProperties = nullptr;

private:
  CallLog& mLog;
  std::string mName;
  std::vector<std::unique_ptr<RecordingPropertyMap>> mPropertyMaps;
};

class RecordingEffect : public AAX_IEffectDescriptor {
public:
  RecordingEffect(CallLog& log, std::string name) : mLog(log), mName(std::move(name)) {}
  AAX_IComponentDescriptor* NewComponentDescriptor() override;
  AAX_Result AddComponent(AAX_IComponentDescriptor* component) override;
  AAX_Result AddName(const char* name) override;
  AAX_Result AddCategory(uint32_t category) override;
  AAX_Result AddProcPtr(void* proc, AAX_CProcPtrID id) override;

  const std::string& Name() const { return mName; }
  std::vector<std::string> names;
  std::vector<const RecordingComponent*> components;  // added, in order
  std::vector<std::pair<void*, AAX_CProcPtrID>> procs;

private:
  CallLog& mLog;
  std::string mName;
  int mNumComponentsMade = 0;
  std::vector<std::unique_ptr<RecordingComponent>> mComponents;
};

class RecordingCollection : public AAX_ICollection {
public:
  explicit RecordingCollection(CallLog& log) : mLog(log) {}
  AAX_IEffectDescriptor* NewDescriptor() override;
  AAX_Result AddEffect(const char* effectID, AAX_IEffectDescriptor* descriptor) override;
  AAX_Result SetManufacturerName(const char* name) override;
  AAX_Result AddPackageName(const char* name) override;
  AAX_Result SetPackageVersion(uint32_t version) override;

  std::vector<std::string> packageNames;
  const RecordingEffect* addedEffect = nullptr;  // the descriptor of the last successful AddEffect

private:
  CallLog& mLog;
  std::vector<std::unique_ptr<RecordingEffect>> mDescriptors;
};

struct RecordedAssertion {
  std::string file;
  int32_t line;
  std::string note;
  int32_t flags;
};

// Installs itself as the process's host services for its lifetime; each assertion is also logged
// as "host.HandleAssertFailure <file> <note> <flags>".
class RecordingHostServices : public AAX_IHostServices {
public:
  explicit RecordingHostServices(CallLog& log) : mLog(log) { AAX_CHostServices::Set(this); }
  ~RecordingHostServices() override { AAX_CHostServices::Set(nullptr); }
  AAX_Result HandleAssertFailure(const char* file, int32_t line, const char* note, int32_t flags) override;

  std::vector<RecordedAssertion> assertions;

private:
  CallLog& mLog;
};
