// Vst3Util.h — small helpers shared by the VST 3 layer and its host side: identifier comparison,
// fixed-size text fields (8-bit and UTF-16) and reference-counted interface handles.
#pragma once

#include <cstring>
#include <string>

#include "abi/Vst3Interfaces.h"

namespace vst3 {

// True when the 16 bytes at iid equal id. A null iid matches nothing.
inline bool SameIID(const void* iid, const TUID& id) {
  return iid != nullptr && std::memcmp(iid, id.bytes, 16) == 0;
}

// Copies text into a fixed field of n units, cut to n - 1 units and always terminated.
void CopyText(char8* dest, int n, const char* text);
void CopyText(char16* dest, int n, const char* text);  // ASCII/UTF-8 to UTF-16
void CopyText(char16* dest, int n, const char16* text);
// UTF-16 text of at most n units (or up to its terminator) as UTF-8.
std::string ToUtf8(const char16* text, int n = 128);
// A UTF-8 text as UTF-16.
std::u16string ToUtf16(const char* text);

}  // namespace vst3

namespace vst3 {

// One interface of a C++ object: the table pointer that the host sees, then the object that
// answers. A glue function receives the address of such a slot as `self`.
template <class Owner>
struct InterfaceSlot {
  const void* vtbl;
  Owner* owner;
};

template <class Owner>
Owner* OwnerOf(void* self) {
  return self != nullptr ? static_cast<InterfaceSlot<Owner>*>(self)->owner : nullptr;
}

// The three FUnknown slots that begin every interface table of an object reached through
// InterfaceSlot<Owner>: unpack self, check, forward to the owner's QueryInterface(iid, obj),
// AddRef() and Release(). A null self or obj is refused here; the owner answers the rest.
template <class Owner>
struct UnknownGlue {
  static tresult QueryInterface(void* self, IID iid, void** obj) {
    Owner* owner = OwnerOf<Owner>(self);
    if (owner == nullptr || obj == nullptr) return kInvalidArgument;
    return owner->QueryInterface(iid, obj);
  }
  static uint32 AddRef(void* self) {
    Owner* owner = OwnerOf<Owner>(self);
    return owner != nullptr ? owner->AddRef() : 0;
  }
  static uint32 Release(void* self) {
    Owner* owner = OwnerOf<Owner>(self);
    return owner != nullptr ? owner->Release() : 0;
  }
};

}  // namespace vst3
