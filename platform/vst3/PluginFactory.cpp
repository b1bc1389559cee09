// PluginFactory.cpp — the plug-in factory, its glue (one static function per table slot) and
// the process-wide factory pointer.
#include "PluginFactory.h"

#include <mutex>
#include <new>

namespace vst3 {

// This is set only by AcquirePluginFactory and cleared only by the destructor, both under
// FactoryLock.
CPluginFactory* gPluginFactory = nullptr;

namespace {

// Guards gPluginFactory and every factory's reference count.
std::mutex& FactoryLock() {
  // A function-local static is built on first use with thread-safe initialisation, so the lock
  // exists before any caller needs it, whatever the order of static construction.
  static std::mutex lock;
  return lock;
}

// ---- Glue: unpack self, check, forward ----

tresult FactoryGetFactoryInfo(void* self, PFactoryInfo* info) {
  CPluginFactory* factory = CPluginFactory::FromInterface(self);
  if (factory == nullptr || info == nullptr) return kInvalidArgument;
  return factory->GetFactoryInfo(info);
}
int32 FactoryCountClasses(void* self) {
  CPluginFactory* factory = CPluginFactory::FromInterface(self);
  return factory != nullptr ? factory->CountClasses() : 0;
}
tresult FactoryGetClassInfo(void* self, int32 index, PClassInfo* info) {
  CPluginFactory* factory = CPluginFactory::FromInterface(self);
  if (factory == nullptr || info == nullptr) return kInvalidArgument;
  return factory->GetClassInfo(index, info);
}
tresult FactoryCreateInstance(void* self, FIDString cid, FIDString iid, void** obj) {
  CPluginFactory* factory = CPluginFactory::FromInterface(self);
  // The out-pointer is cleared before the other checks, so the caller sees null on every failure,
  // including a bad class id.
  if (obj != nullptr) *obj = nullptr;
  if (factory == nullptr || cid == nullptr || iid == nullptr || obj == nullptr) return kInvalidArgument;
  return factory->CreateInstance(cid, iid, obj);
}
tresult FactoryGetClassInfo2(void* self, int32 index, PClassInfo2* info) {
  CPluginFactory* factory = CPluginFactory::FromInterface(self);
  if (factory == nullptr || info == nullptr) return kInvalidArgument;
  return factory->GetClassInfo2(index, info);
}
tresult FactoryGetClassInfoUnicode(void* self, int32 index, PClassInfoW* info) {
  CPluginFactory* factory = CPluginFactory::FromInterface(self);
  if (factory == nullptr || info == nullptr) return kInvalidArgument;
  return factory->GetClassInfoUnicode(index, info);
}
tresult FactorySetHostContext(void* self, void* context) {
  CPluginFactory* factory = CPluginFactory::FromInterface(self);
  if (factory == nullptr) return kInvalidArgument;
  return factory->SetHostContext(context);
}

using FactoryUnknown = UnknownGlue<CPluginFactory>;

// The entries must follow IPluginFactory3's slot order: FUnknown first, then IPluginFactory,
// IPluginFactory2 and IPluginFactory3 in turn.
constexpr IPluginFactory3Vtbl kFactoryVtbl = {
  FactoryUnknown::QueryInterface, FactoryUnknown::AddRef, FactoryUnknown::Release,
  FactoryGetFactoryInfo, FactoryCountClasses, FactoryGetClassInfo, FactoryCreateInstance,
  FactoryGetClassInfo2,
  FactoryGetClassInfoUnicode, FactorySetHostContext,
};

}  // namespace

PFactoryInfo MakePFactoryInfo(const char* vendor, const char* url, const char* email, int32 flags) {
  // Value-initialising zeroes every field, so any text that CopyText leaves short is followed by
  // zero bytes.
  PFactoryInfo info{};
  CopyText(info.vendor, sizeof(info.vendor), vendor);
  CopyText(info.url, sizeof(info.url), url);
  CopyText(info.email, sizeof(info.email), email);
  info.flags = flags;
  return info;
}

PClassInfo2 MakePClassInfo2(const TUID& cid, int32 cardinality, const char* category, const char* name,
                            uint32 classFlags, const char* subCategories, const char* vendor,
                            const char* version, const char* sdkVersion) {
  PClassInfo2 info{};
  info.cid = cid;
  info.cardinality = cardinality;
  CopyText(info.category, sizeof(info.category), category);
  CopyText(info.name, sizeof(info.name), name);
  info.classFlags = classFlags;
  CopyText(info.subCategories, sizeof(info.subCategories), subCategories);
  CopyText(info.vendor, sizeof(info.vendor), vendor);
  CopyText(info.version, sizeof(info.version), version);
  CopyText(info.sdkVersion, sizeof(info.sdkVersion), sdkVersion);
  return info;
}

// mInterface pairs the table with this, which is how FromInterface finds the factory again from
// the pointer a host calls through.
CPluginFactory::CPluginFactory(const PFactoryInfo& info) : mInterface{&kFactoryVtbl, this}, mInfo(info) {}

// Runs under the factory lock when it comes from Release.
CPluginFactory::~CPluginFactory() {
  // Clearing the global lets the next AcquirePluginFactory build a fresh factory instead of
  // returning a deleted one.
  if (gPluginFactory == this) gPluginFactory = nullptr;
  if (mHostContext != nullptr) Vtbl<FUnknownVtbl>(mHostContext).release(mHostContext);
}

bool CPluginFactory::registerClass(const PClassInfo2* info, CreateFunction create, void* context) {
  // A null record or creation function is refused without appending anything.
  if (info == nullptr || create == nullptr) return false;
  ClassEntry entry{*info, {}, create, context};
  PClassInfoW& w = entry.infoW;
  w.cid = info->cid;
  w.cardinality = info->cardinality;
  // Category and subCategories are copied byte for byte, sized by the wide record's fields.
  std::memcpy(w.category, info->category, sizeof(w.category));
  w.classFlags = info->classFlags;
  std::memcpy(w.subCategories, info->subCategories, sizeof(w.subCategories));
  // The 8-bit fields are terminated (CopyText); copy them as terminated texts.
  CopyText(w.name, 64, std::string(info->name, strnlen(info->name, sizeof(info->name))).c_str());
  CopyText(w.vendor, 64, std::string(info->vendor, strnlen(info->vendor, sizeof(info->vendor))).c_str());
  CopyText(w.version, 64, std::string(info->version, strnlen(info->version, sizeof(info->version))).c_str());
  CopyText(w.sdkVersion, 64, std::string(info->sdkVersion, strnlen(info->sdkVersion, sizeof(info->sdkVersion))).c_str());
  try {
    // push_back may throw bad_alloc; that is reported as false and leaves the class list as it
    // was.
    mClasses.push_back(entry);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

tresult CPluginFactory::QueryInterface(const void* iid, void** obj) {
  if (obj == nullptr) return kInvalidArgument;
  if (SameIID(iid, kFUnknownIID) || SameIID(iid, kIPluginFactoryIID) || SameIID(iid, kIPluginFactory2IID) ||
      SameIID(iid, kIPluginFactory3IID)) {
    // The reference is added before the pointer is handed out, so the caller owns one and must
    // release it.
    AddRef();
    *obj = Interface();
    return kResultOk;
  }
  *obj = nullptr;
  return kNoInterface;
}

uint32 CPluginFactory::AddRef() {
  // This takes the same lock as AcquirePluginFactory, so no count can be raised on a factory whose
  // Release has already reached zero.
  std::lock_guard<std::mutex> guard(FactoryLock());
  return ++mRefCount;
}

uint32 CPluginFactory::Release() {
  std::lock_guard<std::mutex> guard(FactoryLock());
  if (mRefCount == 0) return 0;  // released more often than referenced: ignore
  const uint32 count = --mRefCount;
  // The delete happens while the lock is still held, so the destructor's clearing of
  // gPluginFactory cannot race with AcquirePluginFactory.
  if (count == 0) delete this;
  return count;
}

tresult CPluginFactory::GetFactoryInfo(PFactoryInfo* info) const {
  *info = mInfo;
  return kResultOk;
}

tresult CPluginFactory::GetClassInfo(int32 index, PClassInfo* info) const {
  // Indices run from 0 to CountClasses() - 1; with two classes, index 2 returns kInvalidArgument.
  if (index < 0 || index >= CountClasses()) return kInvalidArgument;
  const PClassInfo2& c = mClasses[static_cast<size_t>(index)].info;
  // The old record takes only cid, cardinality, category and name from the stored class record.
  info->cid = c.cid;
  info->cardinality = c.cardinality;
  std::memcpy(info->category, c.category, sizeof(info->category));
  std::memcpy(info->name, c.name, sizeof(info->name));
  return kResultOk;
}

tresult CPluginFactory::GetClassInfo2(int32 index, PClassInfo2* info) const {
  if (index < 0 || index >= CountClasses()) return kInvalidArgument;
  *info = mClasses[static_cast<size_t>(index)].info;
  return kResultOk;
}

tresult CPluginFactory::GetClassInfoUnicode(int32 index, PClassInfoW* info) const {
  if (index < 0 || index >= CountClasses()) return kInvalidArgument;
  *info = mClasses[static_cast<size_t>(index)].infoW;
  return kResultOk;
}

// Finds the class by its 16 bytes, has it built, and hands out the requested interface: the
// caller ends up with exactly one reference, the creation reference is dropped.
tresult CPluginFactory::CreateInstance(const void* cid, const void* iid, void** obj) {
  // This is a linear search, and the first entry with a matching cid wins.
  for (const ClassEntry& entry : mClasses) {
    if (!SameIID(cid, entry.info.cid)) continue;
    void* instance = entry.create(entry.context);
    if (instance == nullptr) return kOutOfMemory;
    const tresult result = Vtbl<FUnknownVtbl>(instance).queryInterface(instance, static_cast<IID>(iid), obj);
    // create hands over one reference and a successful queryInterface adds one. Releasing the
    // creation reference leaves the caller with exactly one; on failure this drops the object's
    // only reference from here.
    Vtbl<FUnknownVtbl>(instance).release(instance);
    if (result != kResultOk) *obj = nullptr;
    // Every failure from queryInterface is reported as kNoInterface.
    return result == kResultOk ? kResultOk : kNoInterface;
  }
  return kNoInterface;
}

tresult CPluginFactory::SetHostContext(void* context) {
  // The new context gets its reference before the old one is released, so passing the same context
  // again never drops its count to zero in between.
  if (context != nullptr) Vtbl<FUnknownVtbl>(context).addRef(context);
  if (mHostContext != nullptr) Vtbl<FUnknownVtbl>(mHostContext).release(mHostContext);
  mHostContext = context;
  return kResultOk;
}

CPluginFactory* AcquirePluginFactory(const PFactoryInfo& info, void (*registerClasses)(CPluginFactory&)) {
  // The lock is held through creation, so simultaneous first calls produce one factory.
  std::lock_guard<std::mutex> guard(FactoryLock());
  if (gPluginFactory != nullptr) {
    // The count is raised directly because AddRef would try to take this non-recursive mutex a
    // second time.
    ++gPluginFactory->mRefCount;
    return gPluginFactory;
  }
  // The nothrow form of new returns null on failure instead of throwing, so the caller gets null.
  CPluginFactory* factory = new (std::nothrow) CPluginFactory(info);
  if (factory == nullptr) return nullptr;
  try {
    if (registerClasses != nullptr) registerClasses(*factory);
  } catch (...) {
    // registerClass reports failure instead of throwing; anything else leaves the list as it is
  }
  // The factory is stored only after registration, and callers waiting on the lock see its full
  // class list.
  gPluginFactory = factory;
  return factory;
}

}  // namespace vst3
