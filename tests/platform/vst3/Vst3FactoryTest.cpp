// Vst3FactoryTest.cpp — the VeskNimbo module seen by a host: exports, factory and class records,
// reference counts, the factory's death and rebirth, instance creation and its interfaces.
#include <cstring>
#include <set>

#include "NimboFactoryRecords.h"
#include "Vst3TestSupport.h"

namespace vst3test {
namespace {

// The class identifier is built from four 32-bit words in the non-COM byte order; the refusal test
// shows the same words in COM order name a different class.
const TUID kNimboCid = MakeTUID(0xF2AEE70D, 0x00DE4F4E, 0x5665734B, 0x4E6D3478, ByteOrder::kNonCom);

// F reads the object's vtable as an IPluginFactory3Vtbl, so each call passes the factory pointer
// again as its first argument, as the C binary interface requires.
const IPluginFactory3Vtbl& F(void* factory) { return Vtbl<IPluginFactory3Vtbl>(factory); }

TEST(Vst3Factory, ReportsTheFactoryAndClassRecords) {
  RawModule module(kNimboBundle);
  ASSERT_NE(module.getFactory, nullptr);
  // Each getFactory call hands out one reference, and the Release at the end of the test must
  // bring the count to 0.
  void* factory = module.getFactory();
  ASSERT_NE(factory, nullptr);

  ASSERT_NO_FATAL_FAILURE(ExpectNimboFactoryRecords(factory, kNimboCid.bytes));
  // c is used only by the out-of-range getClassInfo2 checks below.
  PClassInfo2 c{};

  PClassInfo c1{};
  ASSERT_EQ(F(factory).getClassInfo(factory, 0, &c1), kResultOk);
  EXPECT_EQ(std::memcmp(c1.cid.bytes, kNimboCid.bytes, 16), 0);
  EXPECT_STREQ(c1.name, "VeskNimbo");

  PClassInfoW w{};
  ASSERT_EQ(F(factory).getClassInfoUnicode(factory, 0, &w), kResultOk);
  EXPECT_EQ(ToUtf8(w.name, 64), "VeskNimbo");
  EXPECT_EQ(ToUtf8(w.version, 64), "3.0.0");
  EXPECT_EQ(ToUtf8(w.sdkVersion, 64), "VST 3.7.4");
  // The class record carries an empty vendor string.
  EXPECT_EQ(ToUtf8(w.vendor, 64), "");
  EXPECT_STREQ(w.subCategories, "Instrument|Synth");
  EXPECT_EQ(w.classFlags, 2u);

  // Only index 0 exists. Index 1 is the first past the single class, and all three class-info
  // calls must refuse each of these indices the same way.
  for (int32 bad : {-1, 1, 1000}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(F(factory).getClassInfo(factory, bad, &c1), kInvalidArgument);
    EXPECT_EQ(F(factory).getClassInfo2(factory, bad, &c), kInvalidArgument);
    EXPECT_EQ(F(factory).getClassInfoUnicode(factory, bad, &w), kInvalidArgument);
  }
  // A null info pointer is refused rather than written through.
  EXPECT_EQ(F(factory).getFactoryInfo(factory, nullptr), kInvalidArgument);
  // Release returns the remaining count, so 0 shows this test held the factory's only reference.
  EXPECT_EQ(Release(factory), 0u);
}

TEST(Vst3Factory, EveryCallHandsOutOneReferenceAndTheLastReleaseEndsTheFactory) {
  RawModule module(kNimboBundle);
  void* first = module.getFactory();
  EXPECT_EQ(RefCount(first), 1u);
  // A second getFactory call returns the same object with its count raised to 2, not a fresh
  // factory.
  void* second = module.getFactory();
  EXPECT_EQ(second, first);
  EXPECT_EQ(RefCount(first), 2u);

  tresult result = kResultFalse;
  // Each successful query adds a reference to the one shared count, raising it to 3. The Release
  // that follows must bring it back to 2, which shows that every interface counts the same object.
  for (const TUID* iid : {&kFUnknownIID, &kIPluginFactoryIID, &kIPluginFactory2IID, &kIPluginFactory3IID}) {
    void* obj = Query(first, *iid, &result);
    EXPECT_EQ(result, kResultOk);
    EXPECT_EQ(obj, first);
    EXPECT_EQ(Release(obj), 2u);
  }
  // A refused query writes nullptr and adds no reference, so the count stays at 2.
  void* none = Query(first, kIComponentIID, &result);
  EXPECT_EQ(result, kNoInterface);
  EXPECT_EQ(none, nullptr);

  EXPECT_EQ(Release(second), 1u);
  // This release ends the factory, so the next getFactory call must build a new one.
  EXPECT_EQ(Release(first), 0u);

  // Rebirth: a new factory with one reference and the same single class.
  void* reborn = module.getFactory();
  ASSERT_NE(reborn, nullptr);
  // A count of 1 rather than 3 shows the counting started afresh with the new factory.
  EXPECT_EQ(RefCount(reborn), 1u);
  ASSERT_EQ(F(reborn).countClasses(reborn), 1);
  PClassInfo2 c{};
  ASSERT_EQ(F(reborn).getClassInfo2(reborn, 0, &c), kResultOk);
  EXPECT_EQ(std::memcmp(c.cid.bytes, kNimboCid.bytes, 16), 0);
  EXPECT_STREQ(c.name, "VeskNimbo");
  EXPECT_EQ(Release(reborn), 0u);
}

TEST(Vst3Factory, CreatesANewInstanceWithOneReferencePerCall) {
  RawModule module(kNimboBundle);
  void* factory = module.getFactory();
  const char* cid = reinterpret_cast<const char*>(kNimboCid.bytes);
  std::set<void*> seen;
  std::vector<void*> alive;  // all kept alive, so no address is reused
  // Whichever of these four interfaces a host asks for, each createInstance call must build a
  // separate instance with a count of its own.
  for (const TUID* iid : {&kIAudioProcessorIID, &kIComponentIID, &kFUnknownIID, &kIEditControllerIID}) {
    void* obj = nullptr;
    ASSERT_EQ(F(factory).createInstance(factory, cid, reinterpret_cast<const char*>(iid->bytes), &obj), kResultOk);
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(RefCount(obj), 1u);
    // Querying IComponent gives each instance one comparable identity, whichever interface created
    // it. The extra reference is released at once.
    void* component = Query(obj, kIComponentIID);
    EXPECT_TRUE(seen.insert(component).second) << "instances must differ";
    Release(component);
    alive.push_back(obj);
  }
  // Only the creating reference is left on each instance, so each single release must end it.
  for (void* obj : alive) EXPECT_EQ(Release(obj), 0u);
  Release(factory);
}

TEST(Vst3Factory, RefusesUnknownClassesInterfacesAndNullArguments) {
  RawModule module(kNimboBundle);
  void* factory = module.getFactory();
  const char* cid = reinterpret_cast<const char*>(kNimboCid.bytes);
  const char* component = reinterpret_cast<const char*>(kIComponentIID.bytes);
  // otherCid differs from kNimboCid only in its last word.
  const TUID otherCid = MakeTUID(0xF2AEE70D, 0x00DE4F4E, 0x5665734B, 0x4E6D3479, ByteOrder::kNonCom);
  // The class identifier in the GUID order is another identifier on Linux.
  const TUID comOrderCid = MakeTUID(0xF2AEE70D, 0x00DE4F4E, 0x5665734B, 0x4E6D3478, ByteOrder::kCom);
  struct Case {
    const char* name;
    const char* cid;
    const char* iid;
    tresult result;
  };
  const Case cases[] = {
    {"unknown class", reinterpret_cast<const char*>(otherCid.bytes), component, kNoInterface},
    {"class id in GUID order", reinterpret_cast<const char*>(comOrderCid.bytes), component, kNoInterface},
    {"interface the instance lacks", cid, reinterpret_cast<const char*>(kIPlugViewIID.bytes), kNoInterface},
    {"null class", nullptr, component, kInvalidArgument},
    {"null interface", cid, nullptr, kInvalidArgument},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // obj starts as a non-null sentinel, so the check below proves that the factory writes nullptr
    // on failure instead of leaving the slot untouched.
    void* obj = reinterpret_cast<void*>(1);
    EXPECT_EQ(F(factory).createInstance(factory, c.cid, c.iid, &obj), c.result);
    EXPECT_EQ(obj, nullptr);
  }
  // A null output slot is refused, since the factory would have nowhere to put the instance.
  EXPECT_EQ(F(factory).createInstance(factory, cid, component, nullptr), kInvalidArgument);
  EXPECT_EQ(Release(factory), 0u);
}

TEST(Vst3Factory, InstanceAnswersItsInterfacesWithOneSharedCount) {
  auto module = LoadModule(kNimboBundle);
  void* factory = module->Factory();
  void* processor = nullptr;
  ASSERT_EQ(F(factory).createInstance(factory, reinterpret_cast<const char*>(kNimboCid.bytes),
                                      reinterpret_cast<const char*>(kIAudioProcessorIID.bytes), &processor),
            kResultOk);
  struct Answer {
    const TUID* iid;
    bool present;
  };
  const Answer answers[] = {
    {&kFUnknownIID, true}, {&kIPluginBaseIID, true}, {&kIComponentIID, true}, {&kIAudioProcessorIID, true},
    {&kIEditControllerIID, true}, {&kIMidiMappingIID, true}, {&kIProcessContextRequirementsIID, true},
    {&kIConnectionPointIID, false}, {&kIPlugViewIID, false}, {&kIBStreamIID, false},
  };
  // The count starts at 1 for the creating reference, and each present interface adds one; after
  // the seven present rows it is 8.
  uint32 expected = 1;
  std::vector<void*> held;
  for (const Answer& a : answers) {
    tresult result = kResultFalse;
    void* obj = Query(processor, *a.iid, &result);
    EXPECT_EQ(result, a.present ? kResultOk : kNoInterface);
    EXPECT_EQ(obj != nullptr, a.present);
    if (obj != nullptr) {
      held.push_back(obj);
      ++expected;
    }
    // The count is read through the processor pointer, yet it reflects references taken through
    // every other interface.
    EXPECT_EQ(RefCount(processor), expected) << "one count for the whole object";
  }
  // FUnknown and IPluginBase are the component's own pointer; the controller is another sub-object.
  EXPECT_EQ(held[0], held[2]);
  EXPECT_EQ(held[1], held[2]);
  EXPECT_NE(held[2], held[4]);
  // Releasing through any interface counts down the same object, as Ardour's scanner does when
  // it drops the component while holding the processor.
  for (void* obj : held) Release(obj);
  // After the held references go, the creating reference is the last one, and its release must end
  // the instance.
  EXPECT_EQ(Release(processor), 0u);
}

// Entries and exits are counted: two entries need two exits, a third exit fails, and once the two
// balance a new entry succeeds again.
TEST(Vst3Factory, ModuleEntryAndExitCountAndBalance) {
  RawModule module(kNimboBundle);
  ASSERT_NE(module.entry, nullptr);
  ASSERT_NE(module.exit, nullptr);
  EXPECT_TRUE(module.entry(module.handle));
  EXPECT_TRUE(module.entry(module.handle));
  EXPECT_TRUE(module.exit());
  EXPECT_TRUE(module.exit());
  EXPECT_FALSE(module.exit()) << "an exit without an entry";
  EXPECT_TRUE(module.entry(module.handle)) << "entering again after the last exit";
  EXPECT_TRUE(module.exit());
}

TEST(Vst3Factory, ExportsOnlyTheEntryPoints) {
  RawModule module(kNimboBundle);
  // dlsym must find the three entry points in the loaded module, while internal functions and
  // mangled C++ symbols must stay hidden.
  for (const char* name : {"GetPluginFactory", "ModuleEntry", "ModuleExit"}) EXPECT_NE(dlsym(module.handle, name), nullptr) << name;
  for (const char* name : {"MakePlug", "InitModule", "_Z9MakePlugRK12InstanceInfo", "_ZN4vst314gPluginFactoryE",
                           "bundleEntry", "InitDll"})
    EXPECT_EQ(dlsym(module.handle, name), nullptr) << name;
}

}  // namespace
}  // namespace vst3test
