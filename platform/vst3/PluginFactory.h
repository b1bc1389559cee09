// PluginFactory.h — the module's plug-in factory: the factory record, the classes registered with
// it, the class identifier type, and the process-wide factory pointer.
//
// Lifetime: a factory starts with one reference; the last Release deletes it, and if it was the
// process-wide one, gPluginFactory becomes null again. A later GetPluginFactory makes a new one.
// The factory's references are counted under one process-wide lock, so a Release racing with a
// GetPluginFactory never hands out a factory that is being deleted.
#pragma once

#include <atomic>
#include <vector>

#include "Vst3Util.h"

namespace vst3 {

// A class identifier from four 32-bit words, as written in source.
class FUID {
public:
  constexpr FUID(uint32 l1, uint32 l2, uint32 l3, uint32 l4) : mWords{l1, l2, l3, l4} {}
  constexpr uint32 getLong1() const { return mWords[0]; }
  constexpr uint32 getLong2() const { return mWords[1]; }
  constexpr uint32 getLong3() const { return mWords[2]; }
  constexpr uint32 getLong4() const { return mWords[3]; }
  // The 16 bytes in the given order (the platform's by default).
  constexpr TUID ToTUID(ByteOrder order = kPlatformByteOrder) const {
    return MakeTUID(mWords[0], mWords[1], mWords[2], mWords[3], order);
  }

private:
  uint32 mWords[4];
};

// A factory record from its values (texts cut to their fields).
PFactoryInfo MakePFactoryInfo(const char* vendor, const char* url, const char* email, int32 flags);
// A class record from its values; a null text leaves its field empty.
PClassInfo2 MakePClassInfo2(const TUID& cid, int32 cardinality, const char* category, const char* name,
                            uint32 classFlags, const char* subCategories, const char* vendor,
                            const char* version, const char* sdkVersion);

// Builds one object of a class for createInstance: returns its FUnknown with one reference, or
// null. Must not throw.
using CreateFunction = void* (*)(void* context);

class CPluginFactory {
public:
  explicit CPluginFactory(const PFactoryInfo& info);
  ~CPluginFactory();
  CPluginFactory(const CPluginFactory&) = delete;
  CPluginFactory& operator=(const CPluginFactory&) = delete;

  // Appends a class; false when the class list could not grow (the factory then lists fewer classes).
  bool registerClass(const PClassInfo2* info, CreateFunction create, void* context);

  // The IPluginFactory3 interface (also answers IPluginFactory, IPluginFactory2 and FUnknown).
  void* Interface() { return &mInterface; }
  static CPluginFactory* FromInterface(void* self) { return OwnerOf<CPluginFactory>(self); }

  // The factory's interface methods, in factory terms; any thread.
  tresult QueryInterface(const void* iid, void** obj);
  uint32 AddRef();
  uint32 Release();
  tresult GetFactoryInfo(PFactoryInfo* info) const;
  int32 CountClasses() const { return static_cast<int32>(mClasses.size()); }
  tresult GetClassInfo(int32 index, PClassInfo* info) const;
  tresult GetClassInfo2(int32 index, PClassInfo2* info) const;
  tresult GetClassInfoUnicode(int32 index, PClassInfoW* info) const;
  tresult CreateInstance(const void* cid, const void* iid, void** obj);
  tresult SetHostContext(void* context);

private:
  friend CPluginFactory* AcquirePluginFactory(const PFactoryInfo&, void (*)(CPluginFactory&));

  struct ClassEntry {
    PClassInfo2 info;
    PClassInfoW infoW;
    CreateFunction create;
    void* context;
  };

  InterfaceSlot<CPluginFactory> mInterface;
  uint32 mRefCount = 1;  // under the factory lock
  PFactoryInfo mInfo;
  std::vector<ClassEntry> mClasses;
  void* mHostContext = nullptr;  // FUnknown from setHostContext, with our reference
};

CPluginFactory* AcquirePluginFactory(const PFactoryInfo& info, void (*registerClasses)(CPluginFactory&));

// The process-wide factory, or null. Read and written under the factory lock.
extern CPluginFactory* gPluginFactory;

// GetPluginFactory's work: under the factory lock, adds a reference to gPluginFactory and returns
// it; if there is none, makes one from info, lets registerClasses fill it, stores it in
// gPluginFactory and returns it with its first reference. Simultaneous first calls make one factory.
CPluginFactory* AcquirePluginFactory(const PFactoryInfo& info, void (*registerClasses)(CPluginFactory&));

}  // namespace vst3
